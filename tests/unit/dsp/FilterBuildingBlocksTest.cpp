/*
 * Tests the small filter building blocks: the state-variable filter's coefficient setter and
 * outputs, the clamped tanh approximation, the three-pole coefficient setter and the power-of-two
 * comb delay line. Each test sets a block up through its free setter or prepare call and then
 * reads its public fields directly. That lets the checks pin both the numbers and the rule that
 * setters leave filter states untouched.
 */
#include "core/dsp/CombLine.h"
#include "core/dsp/FastTanh.h"
#include "core/dsp/OnePoleTriple.h"
#include "core/dsp/Svf.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SvfTest, CoefficientsClampCutoffAndQAndLeaveTheStatesAlone)
{
    const kx::Svf fresh;
    EXPECT_EQ (fresh.k, 1.4f);
    EXPECT_EQ (fresh.ic1eq, 0.0f);

    // Each case pairs an out-of-range cutoff or Q with the value the table expects it to clamp to:
    // cutoff held between 10 Hz and 0.45 × rate (21600 Hz at 48 kHz), Q between 0.3 and 30.
    const struct
    {
        float cutoff, q, limitCutoff, limitQ;
    } cases[] = {
        { 1.0f, 0.7f, 10.0f, 0.7f },
        { -50.0f, 0.7f, 10.0f, 0.7f },
        { 1.0e6f, 0.7f, 0.45f * 48000.0f, 0.7f },
        { 1000.0f, 0.0f, 1000.0f, 0.3f },
        { 1000.0f, 100.0f, 1000.0f, 30.0f },
    };

    for (const auto& c : cases)
    {
        kx::Svf outside, limit;
        // Only the out-of-range filter gets nonzero states, so the last two checks show that
        // computing coefficients leaves the integrator states as they were.
        outside.ic1eq = 0.5f;
        outside.ic2eq = -0.25f;
        kx::setSvfCoefficients (outside, c.cutoff, c.q, 48000.0f);
        kx::setSvfCoefficients (limit, c.limitCutoff, c.limitQ, 48000.0f);
        SCOPED_TRACE (testing::Message() << "cutoff " << c.cutoff << ", q " << c.q);
        EXPECT_EQ (outside.g, limit.g);
        EXPECT_EQ (outside.k, limit.k);
        EXPECT_EQ (outside.a1, limit.a1);
        EXPECT_EQ (outside.a2, limit.a2);
        EXPECT_EQ (outside.a3, limit.a3);
        EXPECT_EQ (outside.ic1eq, 0.5f);
        EXPECT_EQ (outside.ic2eq, -0.25f);
    }
}

TEST (SvfTest, OutputsSplitTheInputIntoLowBandAndHigh)
{
    // low + k band + high = x at every step, for any coefficients.
    kx::Svf a, b;
    kx::setSvfCoefficients (a, 700.0f, 2.0f, 48000.0f);
    // b copies a's coefficients and zero state, so both run from the same start on the same input.
    b = a;
    for (int n = 0; n < 200; ++n)
    {
        // A sine plus a one-sample impulse at n = 10 gives the filter both a smooth and a sharp
        // input.
        const auto x = std::sin (0.05f * (float) n) + (n == 10 ? 1.0f : 0.0f);
        const auto parts = kx::svfStep (a, x);
        const auto high = kx::svfHighPass (b, x);
        EXPECT_NEAR (parts.low + a.k * parts.band + high, x, 1.0e-5f);
    }
}

TEST (FastTanhTest, IsOddExactAtThreeAndFlatBeyondTheClamp)
{
    EXPECT_EQ (kx::fastTanh (3.0f), 1.0f);
    // Inputs past the clamp all give the value at 4.5, slightly above 1, so 10 and −1e30 match it.
    EXPECT_EQ (kx::fastTanh (10.0f), kx::fastTanh (4.5f));
    EXPECT_EQ (kx::fastTanh (-1.0e30f), kx::fastTanh (-4.5f));
    EXPECT_NEAR (kx::fastTanh (4.5f), 1.016f, 0.001f);
    EXPECT_EQ (kx::fastTanh (0.0f), 0.0f);

    // Steps of 0.1 up to 6 cover points both inside and beyond the clamp; oddness must be exact,
    // and the distance from std::tanh within 0.03.
    for (float x = 0.1f; x < 6.0f; x += 0.1f)
    {
        EXPECT_EQ (kx::fastTanh (-x), -kx::fastTanh (x));
        EXPECT_NEAR (kx::fastTanh (x), std::tanh (x), 0.03f) << x;
    }
}

TEST (OnePoleTripleTest, CoefficientsFollowTheRateAndStayBelowNyquist)
{
    // One-pole coefficient 1 − exp(−2π f / rate), in double; for example, 3000 Hz at 48 kHz gives
    // 1 − exp(−0.3927) ≈ 0.325.
    const auto expected = [] (double hz, double rate) { return (float) (1.0 - std::exp (-2.0 * 3.14159265358979 * hz / rate)); };

    kx::OnePoleTriple t;
    t.state1 = 0.5f;
    kx::setOnePoleTriple (t, 48000.0f);
    EXPECT_NEAR (t.coefficient0, expected (3000.0, 48000.0), 1.0e-6f);
    EXPECT_EQ (t.coefficient1, t.coefficient0);
    EXPECT_NEAR (t.coefficient2, expected (15000.0, 48000.0), 1.0e-6f);
    EXPECT_EQ (t.state1, 0.5f);

    kx::setOnePoleTriple (t, 22050.0f); // 15 kHz is above 0.49 x 22050 Hz
    // At 22050 Hz the third coefficient is computed from the 10804.5 Hz limit and not from 15 kHz.
    EXPECT_NEAR (t.coefficient2, expected (0.49 * 22050.0, 22050.0), 1.0e-6f);
}

TEST (CombLineTest, LengthIsTheNextPowerOfTwo)
{
    // Pairs of requested and expected length: anything up to 1 gives 1, and 4422 rounds up to
    // 8192. The mask is length − 1, so indices wrap with a bitwise and.
    const int cases[][2] = { { -5, 1 }, { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 4422, 8192 }, { 8192, 8192 }, { 8193, 16384 } };
    for (const auto& c : cases)
    {
        kx::CombLine line;
        line.prepare (c[0]);
        EXPECT_EQ ((int) line.buffer.size(), c[1]) << c[0];
        EXPECT_EQ (line.mask, c[1] - 1);
        EXPECT_EQ (line.writeIndex, 0);
    }
}

TEST (CombLineTest, ReadsInterpolateAndWrapNegativePositions)
{
    kx::CombLine line;
    line.prepare (8);
    for (int i = 0; i < 10; ++i)
        line.write ((float) i); // wraps: the buffer holds 8 9 2 3 4 5 6 7

    // Ten writes into eight slots leave the write index at 10 & 7 = 2.
    EXPECT_EQ (line.writeIndex, 2);
    // readDelayed counts back from the write index: delay 1 reads slot 1 (9), and 1.5 blends slots
    // 1 and 0 into 8.5.
    EXPECT_EQ (line.readDelayed (1.0f), 9.0f);
    EXPECT_EQ (line.readDelayed (1.5f), 8.5f);
    // read takes a slot position wrapped by the mask: −1 lands on slot 7, and −25 lands there too
    // after three more wraps.
    EXPECT_EQ (line.read (-1.0f), 7.0f);
    EXPECT_EQ (line.read (-0.25f), 7.75f); // slot 7 towards slot 0
    EXPECT_EQ (line.read (-1.0f - 8.0f * 3.0f), 7.0f);
    EXPECT_EQ (line.read (7.5f), 7.5f); // between the last slot and the first: 7 and 8
}
