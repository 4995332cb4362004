/*
 * Checks the voice kernels' arithmetic helpers against the standard library, and each kernel path
 * against a scalar loop, bit for bit. The wrap and floor helpers are compared with std::floor, and
 * hubSine with std::sin over a dense grid. The parameterised tests fetch voiceKernelsFor each
 * path, then compare advancePhases with advancePhaseLanesScalar and block table reads with
 * TableReader::read. All comparisons go through memcmp, so signed zeros must match too.
 */
#include "tests/unit/engine/EngineTestSupport.h"

#include "core/dsp/EngineMath.h"
#include "core/engine/HubSine.h"
#include "core/engine/PhaseLanes.h"
#include "core/engine/VoiceKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace kx;

namespace
{
using kx::sameBits; // floats
// A double overload beside kx's float one; comparing bytes means 0.0 and -0.0 count as different.
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

class VoiceKernelPathTest : public enginetest::VoicePathTest {};
} // namespace

TEST (VoiceKernelTest, PhaseWrapEqualsSubtractingTheFloor)
{
    // Whole numbers, values just below one, and large magnitudes where few fraction bits remain.
    for (const double phase : { 0.0, 0.25, 0.999999999, 1.0, 1.5, 2.0000001, 7.75, 123456.125, 4503599627370495.5, 9007199254740992.0 })
        EXPECT_TRUE (sameBits (wrapPhase (phase), phase - std::floor (phase))) << phase;

    for (const float x : { -2.5f, -1.0f, -1.0e-9f, 0.0f, 0.3f, 1.0f, 7.999f, 1.0e6f + 0.5f, 16777216.0f, -16777215.0f })
    {
        EXPECT_TRUE (sameBits (floorFloat (x), std::floor (x))) << x;
        EXPECT_TRUE (sameBits (fracFloat (x), x - std::floor (x))) << x;
    }

    // NaN has a fixed result: wrapPhase turns it into zero.
    EXPECT_EQ (wrapPhase (std::nan ("")), 0.0);
}

TEST (VoiceKernelTest, HubSineStaysWithinABillionthOfFullScale)
{
    double worst = 0.0;
    // 2^20 + 1 grid points, so phase 1.0 is covered as well as 0.
    for (int i = 0; i <= 1 << 20; ++i)
    {
        const auto phase = (double) i / (double) (1 << 20);
        worst = std::max (worst, std::abs (hubSine (phase) - std::sin (2.0 * 3.14159265358979323846 * phase)));
    }
    EXPECT_LT (worst, 1.0e-9);
}

// Every path must give exactly what one lane and one sample at a time gives.
TEST_P (VoiceKernelPathTest, PhaseLanesMatchTheScalarLoopBitForBit)
{
    const auto& kernels = voiceKernelsFor (GetParam());
    std::mt19937 random (3);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    // Lane counts below, at and between vector widths, so partial final groups are exercised.
    for (const int lanes : { 1, 3, 4, 7, 8, 15 })
        for (const double largest : { 0.01, 0.9999, 2.7, 40.0 }) // below one cycle per sample, and above
            for (const int len : { 1, 5, 32 })
            {
                // Lanes past the count stay zero, and the scalar side gets copies of all sixteen,
                // so both runs start from identical arrays.
                double phase[16] = {}, increment[16] = {}, expectedPhase[16], expectedIncrement[16];
                for (int l = 0; l < lanes; ++l)
                {
                    phase[l] = unit (random);
                    increment[l] = unit (random) * largest;
                }
                std::copy (phase, phase + 16, expectedPhase);
                std::copy (increment, increment + 16, expectedIncrement);

                float rows[16][32] = {}, expectedRows[16][32] = {};
                double hub[32] = {}, expectedHub[32] = {};
                kernels.advancePhases (phase, increment, lanes, rows, hub, len);
                advancePhaseLanesScalar (expectedPhase, expectedIncrement, lanes, expectedRows, expectedHub, len);

                for (int l = 0; l < lanes; ++l)
                {
                    // Final phases, every row sample and every hub sample must match, over the
                    // first len entries only.
                    ASSERT_TRUE (sameBits (phase[l], expectedPhase[l])) << lanes << " " << largest << " " << len;
                    for (int i = 0; i < len; ++i)
                        ASSERT_TRUE (sameBits (rows[l][i], expectedRows[l][i])) << l << " " << i;
                }
                for (int i = 0; i < len; ++i)
                    ASSERT_TRUE (sameBits (hub[i], expectedHub[i]));
            }
}

TEST_P (VoiceKernelPathTest, BlockTableReadsMatchSingleReadsBitForBit)
{
    const auto& kernels = voiceKernelsFor (GetParam());
    TableBank::Table table;
    table.samples.resize ((size_t) kTableSize);
    std::mt19937 random (5);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    for (auto& s : table.samples)
        s = value (random);
    // Frame f at level k starts at kFrameSize * f plus that level's offset; both readers share
    // this random table.
    for (int f = 0; f < kFramesPerTable; ++f)
        for (int k = 0; k < kLevels; ++k)
            table.frameOffset[f][k] = kFrameSize * f + kLevelOffset[k];

    // Phases on and near every cycle edge, where the last sample pairs with the first.
    std::vector<float> u;
    // 96 random phases in [0, 1), followed by the edge values.
    for (int i = 0; i < 96; ++i)
        u.push_back (value (random) * 0.5f + 0.5f);
    for (const float edge : { 0.0f, 1.0f, 0.999999f, 1.0f - 1.0f / 64.0f, 1.0f - 0.5f / 64.0f, 1.0f - 1.0f / 2048.0f })
        u.push_back (edge);

    for (const int level : { 0, 3, 9 })
        for (const float position : { 0.0f, 0.3f, 1.0f })
        {
            // Block and single reads share one reader per level and position, so only the read
            // path differs.
            const auto reader = TableReader::make (table, level, position);
            std::vector<float> block (u.size()), single (u.size());
            kernels.readTable (reader, u.data(), block.data(), (int) u.size());
            for (size_t i = 0; i < u.size(); ++i)
                single[i] = reader.read (u[i]);

            for (size_t i = 0; i < u.size(); ++i)
                ASSERT_TRUE (sameBits (block[i], single[i])) << level << " " << position << " " << u[i];
        }
}

// Runs each TEST_P above once for every path KX_EVERY_VOICE_PATH lists.
INSTANTIATE_TEST_SUITE_P (EveryPath, VoiceKernelPathTest, KX_EVERY_VOICE_PATH);
