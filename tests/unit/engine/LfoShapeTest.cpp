/*
 * Tests the LFO shape function against fixed outputs at the quarter phases, and checks the random
 * memory it updates. In the random shapes, lfoShape reads and writes held, previous and the hash
 * state by reference. It draws only when newCycle is set. The sample-and-hold shape holds one draw
 * for the whole cycle. The smooth shape glides from previous to held, so each cycle starts where
 * the last one ended.
 */
#include "core/engine/LfoShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Gathers the three values lfoShape updates by reference, so each case starts from known memory
// and can check what changed.
struct RandomMemory
{
    float held = 0.0f;
    float previous = 0.0f;
    uint32_t state = 11;
};

float shapeAt (int shape, float phase, RandomMemory& m, bool newCycle = false)
{
    return kx::lfoShape (shape, phase, m.held, m.previous, m.state, newCycle);
}

// The random stream as the shapes must draw it: one hash step per draw, top 24 bits to [-1, 1).
float expectedDraw (uint32_t& state)
{
    state = kx::hashMix (state + 0x9E37u);
    // Shifting by 8 keeps 24 bits, 0 to 16777215; dividing by 2^24 gives [0, 1), then doubling and
    // subtracting one gives [-1, 1), e.g. 8388608 maps to 0.
    return (float) (state >> 8) / 16777216.0f * 2.0f - 1.0f;
}
} // namespace

TEST (LfoShapeTest, ShapesTakeTheirValuesAtTheQuarterPhases)
{
    // Random shapes with held 0.5 and previous -0.5, no new cycle.
    const float halfCosineStep = 0.5f - 0.5f * std::cos (3.14159265f * 0.25f);
    struct Case
    {
        int shape;
        float values[4];
    };
    // With previous -0.5 and held 0.5, the half-cosine glide sits at the midpoint 0 at phase 0.5.
    const Case cases[] = {
        { 0, { 0.0f, 1.0f, 0.0f, -1.0f } },
        { 1, { -1.0f, 0.0f, 1.0f, 0.0f } },
        { 2, { -1.0f, -0.5f, 0.0f, 0.5f } },
        { 3, { 1.0f, 0.5f, 0.0f, -0.5f } },
        { 4, { 1.0f, 1.0f, -1.0f, -1.0f } },
        { 5, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { 6, { -0.5f, -0.5f + halfCosineStep, 0.0f, 0.5f - halfCosineStep } },
        { 7, { -0.5f, -0.5f + halfCosineStep, 0.0f, 0.5f - halfCosineStep } },
        { -1, { -0.5f, -0.5f + halfCosineStep, 0.0f, 0.5f - halfCosineStep } },
    };

    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i)
        {
            // Rebuilt for every phase, so any change made in one case cannot carry over into the
            // next.
            RandomMemory m { 0.5f, -0.5f, 11 };
            EXPECT_NEAR (shapeAt (c.shape, 0.25f * (float) i, m), c.values[i], 1.0e-6f) << "shape " << c.shape << " phase " << 0.25f * (float) i;
            EXPECT_EQ (m.state, 11u) << "no draw without a new cycle";
            EXPECT_EQ (m.held, 0.5f);
            EXPECT_EQ (m.previous, -0.5f);
        }
}

TEST (LfoShapeTest, SampleAndHoldDrawsOncePerCycleAndHoldsIt)
{
    RandomMemory m { 0.25f, 0.0f, 11 };
    EXPECT_EQ (shapeAt (5, 0.7f, m), 0.25f) << "without a new cycle the initial value holds";

    // Replays the hash stream from the same seed 11, so each cycle must take the next draw in
    // order and leave state equal to it.
    uint32_t reference = 11;
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        const auto drawn = expectedDraw (reference);
        EXPECT_EQ (shapeAt (5, 0.01f, m, true), drawn);
        for (auto phase : { 0.2f, 0.5f, 0.99f })
            EXPECT_EQ (shapeAt (5, phase, m), drawn);
        EXPECT_EQ (m.state, reference);
        EXPECT_GE (drawn, -1.0f);
        EXPECT_LT (drawn, 1.0f);
    }
}

TEST (LfoShapeTest, SmoothRandomGlidesFromThePreviousValueAndIsContinuousAtTheBoundary)
{
    RandomMemory m { 0.3f, -0.2f, 22 };
    uint32_t reference = 22;
    float lastOfCycle = shapeAt (6, 0.999f, m);

    for (int cycle = 0; cycle < 5; ++cycle)
    {
        const auto oldHeld = m.held;
        const auto drawn = expectedDraw (reference);
        EXPECT_EQ (shapeAt (6, 0.0f, m, true), oldHeld) << "a new cycle starts where the last one ended";
        EXPECT_NEAR (lastOfCycle, oldHeld, 1.0e-5f);
        EXPECT_EQ (m.previous, oldHeld);
        EXPECT_EQ (m.held, drawn);

        float last = oldHeld;
        // Steps of 0.001 with changes of at most 0.01 show the glide has no jumps within the
        // cycle.
        for (float phase = 0.001f; phase < 1.0f; phase += 0.001f)
        {
            const auto value = shapeAt (6, phase, m);
            EXPECT_LE (std::abs (value - last), 0.01f);
            last = value;
        }
        lastOfCycle = last;
    }
}
