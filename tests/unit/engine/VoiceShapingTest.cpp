/*
 * Checks the voice's shaping stages against hand-worked numbers: unison detune and panning, phase
 * warping, table level choice, wavetable reads and the four drive curves. Each test builds its own
 * objects, so no test depends on another's state. Drive shapes and the reused unison layout are
 * compared with EXPECT_EQ, so they must match the written formula or a fresh object bit for bit.
 */
#include "tests/unit/engine/EngineTestSupport.h"

#include "core/engine/Drive.h"
#include "core/dsp/FastTanh.h"
#include "core/engine/PhaseWarp.h"
#include "core/engine/TableReader.h"
#include "core/engine/UnisonLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kx;

TEST (VoiceShapingTest, UnisonCopiesSpreadTheirDetuneAcrossOneToSevenCopies)
{
    // Cents of each copy at full detune, copy 0 first.
    const std::vector<std::vector<double>> cents {
        { 0.0 },
        { -60.0, 65.82 },
        { -60.0, 0.0, 52.25 },
        { -60.0, -21.94, 17.42, 64.51 },
        { -60.0, -32.91, 0.0, 32.26, 61.74 },
        { -60.0, -39.49, -10.45, 12.90, 37.04, 53.17 },
        { -60.0, -43.88, -17.42, 0.0, 20.58, 35.45, 67.36 },
    };

    for (int m = 1; m <= 7; ++m)
    {
        UnisonLayout layout;
        // Note 69 with both amounts at 1 puts the centre at 440 Hz, so each copy's frequency
        // follows from its cents alone.
        layout.update (69.0f, m, 1.0f, 1.0f, 96000.0f);
        for (int k = 0; k < m; ++k)
        {
            EXPECT_NEAR (unisonCents (k, m, 1.0f), cents[(size_t) m - 1][(size_t) k], 0.005) << m << " copies, copy " << k;
            // increment is in cycles per sample, so times the rate it gives Hz; copy 0 at -60
            // cents should land at 440 × 2^-0.05 ≈ 425.0 Hz.
            EXPECT_NEAR (layout.increment[k] * 96000.0, 440.0 * std::pow (2.0, cents[(size_t) m - 1][(size_t) k] / 1200.0), 0.01);
            // Each copy's pan gains have length 1/sqrt(m), so the m copies together keep unit
            // power; four copies give 0.5 each.
            EXPECT_NEAR (std::hypot (layout.gainLeft[k], layout.gainRight[k]), 1.0 / std::sqrt (m), 1.0e-6);
        }

        // Full spread puts the outer copies at the edges.
        if (m > 1)
        {
            EXPECT_NEAR (layout.gainRight[0], 0.0f, 1.0e-6f);
            EXPECT_NEAR (layout.gainLeft[m - 1], 0.0f, 1.0e-6f);
        }
    }

    // A single copy sits in the middle, undetuned; the detune goes with the square of the amount.
    UnisonLayout single;
    single.update (60.0f, 1, 1.0f, 1.0f, 96000.0f);
    EXPECT_NEAR (single.gainLeft[0], 0.7071f, 1.0e-4f);
    EXPECT_NEAR (single.gainRight[0], 0.7071f, 1.0e-4f);
    // Copy 0 of seven is -60 cents at full amount, so half the amount gives -60 × 0.25 = -15.
    EXPECT_FLOAT_EQ (unisonCents (0, 7, 0.5f), -15.0f);
}

TEST (VoiceShapingTest, UnisonLayoutReusedAcrossStepsEqualsAFreshOne)
{
    UnisonLayout reused, fresh;
    reused.update (60.0f, 7, 0.3f, 0.6f, 96000.0f);
    reused.update (62.5f, 7, 0.3f, 0.6f, 96000.0f); // only the pitch moved
    fresh.update (62.5f, 7, 0.3f, 0.6f, 96000.0f);

    for (int k = 0; k < 7; ++k)
    {
        // Exact equality: whatever update keeps from the earlier call must not change the result.
        EXPECT_EQ (reused.increment[k], fresh.increment[k]);
        EXPECT_EQ (reused.gainLeft[k], fresh.gainLeft[k]);
    }
    EXPECT_EQ (reused.highestFrequency, fresh.highestFrequency);
}

TEST (VoiceShapingTest, WarpModesBendThePhase)
{
    struct Case
    {
        int mode;
        float phase, amount, expected;
    };

    // Bend maps 0..knee onto 0..0.5 and the rest onto 0.5..1, so with the knee at 0.02 phase 0.51
    // gives 0.5 + 0.49 / 0.98 × 0.5 = 0.75. Sync takes the fraction of 0.3 × 8 = 2.4; quantise
    // floors 0.3 × 1024 = 307.2. An amount of 7 acts as 1, NaN as 0.
    const Case cases[] {
        { 0, 0.3f, 1.0f, 0.3f }, // off
        { 1, 0.25f, 0.0f, 0.25f }, // bend at 0: the knee sits in the middle
        { 1, 0.01f, 1.0f, 0.25f }, // bend at 1: the knee at 0.02
        { 1, 0.51f, 1.0f, 0.75f },
        { 2, 0.25f, 1.0f, 0.4995f }, // mirror: up to 0.5, back down
        { 2, 0.75f, 1.0f, 0.4995f },
        { 2, 0.75f, 0.0f, 0.75f },
        { 3, 0.3f, 1.0f, 0.4f }, // sync: eight cycles per cycle
        { 3, 0.3f, 0.0f, 0.3f },
        { 4, 0.3f, 0.0f, 307.0f / 1024.0f }, // quantise to 1024 steps ...
        { 4, 0.3f, 1.0f, 0.0f }, // ... down to 2
        { 4, 0.7f, 1.0f, 0.5f },
        { 9, 0.3f, 1.0f, 0.3f }, // unknown mode: off
        { 3, 0.3f, 7.0f, 0.4f }, // amounts are kept in 0..1
        { 3, 0.3f, std::numeric_limits<float>::quiet_NaN(), 0.3f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (warpPhase (c.mode, c.phase, c.amount), c.expected, 1.0e-6f) << "mode " << c.mode << " phase " << c.phase << " amount " << c.amount;
}

TEST (VoiceShapingTest, TableLevelKeepsTheHighestHarmonicBelowTheLimit)
{
    // Level 0 keeps the whole table for a 1 Hz tone; the level tops out at 9, even for 30 kHz or
    // an infinite frequency.
    EXPECT_EQ (tableLevelFor (1.0f, 96000.0f), 0);
    EXPECT_EQ (tableLevelFor (440.0f, 96000.0f), 3); // 0.45 x 96 kHz / 440 Hz = 98 harmonics
    EXPECT_EQ (tableLevelFor (8.0f * 440.0f, 96000.0f), 6); // hard sync at full amount: 8 x as high
    EXPECT_EQ (tableLevelFor (30000.0f, 96000.0f), 9);
    EXPECT_EQ (tableLevelFor (std::numeric_limits<float>::infinity(), 96000.0f), 9);
}

TEST (VoiceShapingTest, FrameAndLevelIndicesStayInsideTheTable)
{
    TableBank::Table table;
    table.samples.assign ((size_t) kTableSize, 0.0f);
    // Offsets are laid out frame by frame with the per-level offset added, so every reader pointer
    // can be checked against this one buffer.
    for (int f = 0; f < kFramesPerTable; ++f)
        for (int k = 0; k < kLevels; ++k)
            table.frameOffset[f][k] = kFrameSize * f + kLevelOffset[k];

    const auto* first = table.samples.data();
    const auto* end = first + table.samples.size();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    for (const int level : { -3, 0, 9, 12 })
        for (const float position : { -1.0f, 0.0f, 0.999999f, 1.0f, 1.5f, nan, inf, -inf })
        {
            const auto reader = TableReader::make (table, level, position);
            // frame1 + mask is the furthest sample a read can touch, so it has to lie before end.
            EXPECT_TRUE (reader.frame0 >= first && reader.frame1 + reader.mask < end) << level << " " << position;
            EXPECT_TRUE (reader.frameWeight >= 0.0f && reader.frameWeight < 1.0f);
            EXPECT_EQ (reader.read (1.0f), reader.read (0.0f)); // the end of a cycle wraps
        }
}

TEST (VoiceShapingTest, DriveShapesFollowTheirFormulas)
{
    for (const float d : { 0.05f, 0.5f, 1.0f })
    {
        const auto tube = DriveShape::make (DriveType::tube, d);
        const auto fold = DriveShape::make (DriveType::fold, d);
        const auto crush = DriveShape::make (DriveType::crush, d);
        const auto rectify = DriveShape::make (DriveType::rectify, d);
        const auto q = std::exp2 (12.0f - 9.0f * d);
        for (const float x : { -3.0f, -1.2f, -0.5f, 0.0f, 0.3f, 0.77f, 1.0f, 2.5f, 40.0f })
        {
            // Tube gain runs 1 + 9d with a bias of 0.15d, scaled back by sqrt(1 + 9d) and 1.3; at
            // d = 1 that is fastTanh(10x + 0.15) / sqrt(10) × 1.3.
            EXPECT_EQ (tube.apply<DriveType::tube> (x), fastTanh ((1.0f + 9.0f * d) * x + 0.15f * d) / std::sqrt (1.0f + 9.0f * d) * 1.3f) << d << " " << x;
            EXPECT_EQ (fold.apply<DriveType::fold> (x), enginetest::plainFold (x, d)) << d << " " << x;
            EXPECT_EQ (crush.apply<DriveType::crush> (x), std::round (fastTanh ((1.0f + 2.0f * d) * x) * q) / q) << d << " " << x;
            // Rectify blends x toward 2|x| - 0.5; at d = 1, x = -0.5 gives 0.5.
            EXPECT_EQ (rectify.apply<DriveType::rectify> (x), x + (2.0f * std::abs (x) - 0.5f - x) * d) << d << " " << x;
        }
    }

    // Halves round away from zero.
    for (const float y : { 2.5f, -2.5f, 0.5f, -0.5f, 2.4999998f, 3.0f })
        EXPECT_EQ (roundHalfAway (y), std::round (y)) << y;
}
