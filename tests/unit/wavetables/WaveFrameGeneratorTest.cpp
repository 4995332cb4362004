/*
 * Unit tests for kx::generateWaveFrame, which fills either a time-domain cycle or a harmonic
 * amplitude-and-phase array for a table type and position, returns true when it wrote the
 * spectrum, and may advance a caller-owned random state. Frame bundles both zeroed buffers, a
 * seeded state and that flag. generate builds a fresh Frame for each call, so two results can be
 * compared whole with operator==. A parameterised suite checks each shape's structure at positions
 * 0, 0.5 and 1. The other tests cover which buffer gets written, finiteness, random-stream use,
 * determinism, out-of-range types and position clamping.
 */
#include "core/wavetables/WaveFrameGenerator.h"

#include "core/dsp/HashRandom.h"
#include "core/wavetables/TableNames.h"
#include "core/wavetables/WaveConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace
{

// Bit-exact comparison, stated on purpose (the tables must not drift by a rounding).
bool exactly (float a, float b) { return std::equal_to<float>() (a, b); }

struct Frame
{
    bool isSpectrum = false;
    // Both buffers start all zero, so the tests can tell which one the generator wrote.
    std::vector<float> cycle = std::vector<float> (kx::kCycleLength, 0.0f);
    std::vector<float> harmonics = std::vector<float> (kx::kHarmonicArraySize, 0.0f);
    // Every Frame starts from the same seed, so a default Frame().state is the reference for a
    // stream that was not drawn from.
    uint32_t state = kx::makeSeed (16u);

    float amp (int h) const { return harmonics[(size_t) h]; }
    // Phases share the amplitude array, stored from offset kPhaseIndex onward.
    float phase (int h) const { return harmonics[(size_t) (kx::kPhaseIndex + h)]; }

    // Harmonics 1 to kMaxHarmonic are checked and index 0 is skipped. A zero amplitude passes
    // anywhere; the first nonzero amplitude the predicate rejects makes this return false.
    bool onlyHarmonics (bool (*allowed) (int h)) const
    {
        for (int h = 1; h <= kx::kMaxHarmonic; ++h)
            if (! exactly (amp (h), 0.0f) && ! allowed (h))
                return false;

        return true;
    }

    bool operator== (const Frame& other) const
    {
        // state is compared too, so equal frames must also have made the same random draws.
        return isSpectrum == other.isSpectrum && cycle == other.cycle && harmonics == other.harmonics
               && state == other.state;
    }
};

Frame generate (int type, float position)
{
    Frame frame;
    frame.isSpectrum = kx::generateWaveFrame (type, position, frame.cycle.data(), frame.harmonics.data(), &frame.state);
    return frame;
}

template <typename Container, typename Value>
bool contains (const Container& values, Value v)
{
    return std::find (std::begin (values), std::end (values), v) != std::end (values);
}

//==============================================================================
struct StructureCase
{
    const char* what;
    int type;
    // Captureless lambdas in the table below convert to this plain function pointer.
    bool (*holds) (const Frame&, int stage); // stage 0, 1, 2: position 0, 0.5, 1
};

// GoogleTest calls this to print the case when a parameterised test fails.
void PrintTo (const StructureCase& c, std::ostream* os) { *os << c.what; }

const StructureCase structureCases[] = {
    { "SawBladeEvenHarmonicsFadeToSquare", 1, [] (const Frame& f, int stage) {
         const float p = 0.5f * (float) stage;

         for (int h = 1; h <= kx::kMaxHarmonic; ++h)
         {
             // Odd harmonics stay at 1/h while even ones are scaled by 1 - p. At p = 0.5, h = 2
             // expects 0.5 / 2 = 0.25; at p = 1 the even harmonics vanish and only the square
             // series is left.
             const float expected = (h % 2 == 1 ? 1.0f : 1.0f - p) / (float) h;

             if (std::abs (f.amp (h) - expected) > 1.0e-7f)
                 return false;
         }

         return true;
     } },
    { "GlassHoldsOnlyItsTwelvePartials", 11, [] (const Frame& f, int) {
         for (int h : kx::glassPartials)
             if (! (f.amp (h) > 0.0f))
                 return false;

         return f.onlyHarmonics ([] (int h) { return contains (kx::glassPartials, h); });
     } },
    { "OrganHoldsOnlyDrawbarHarmonics", 5, [] (const Frame& f, int stage) {
         // The outer registrations are reached exactly: 8-8-8 at the start, 8-0-0-8-0-8-0-0-8 at the end.
         if (stage == 0 && ! (exactly (f.amp (1), 1.0f) && exactly (f.amp (3), 1.0f) && exactly (f.amp (2), 1.0f) && exactly (f.amp (4), 0.0f)))
             return false;

         if (stage == 2 && ! (exactly (f.amp (1), 1.0f) && exactly (f.amp (4), 1.0f) && exactly (f.amp (8), 1.0f) && exactly (f.amp (16), 1.0f) && exactly (f.amp (2), 0.0f)))
             return false;

         return f.onlyHarmonics ([] (int h) { return contains (kx::drawbarHarmonics, h); });
     } },
    { "FormantStopsBelow9kHzWithSinePhases", 4, [] (const Frame& f, int stage) {
         for (int h = 1; h <= kx::kMaxHarmonic; ++h)
             if ((f.amp (h) > 0.0f) != (h < 129) || ! exactly (f.phase (h), 0.0f))
                 return false;

         if (stage < 2)
             return true;

         // The last position sits on the last vowel row, not past it.
         const float* vowel = kx::vowelFormants[4];
         const float weights[3] = { 1.0f, 0.6f, 0.35f };
         double sum = 0.0;

         for (int q = 0; q < 3; ++q)
         {
             // Harmonic 5 of a 70 Hz fundamental sits at 350 Hz. Each formant adds its weight
             // divided by 1 + d², where d is the distance to the formant scaled by a width of 60 +
             // 0.08 times the formant frequency.
             const double d = (70.0 * 5 - vowel[q]) / (60.0 + 0.08 * vowel[q]);
             sum += weights[q] / (1.0 + d * d);
         }

         // The summed formant response is divided by sqrt(5) before comparison, within 1e-5.
         return std::abs (f.amp (5) - sum / std::sqrt (5.0)) < 1.0e-5;
     } },
    { "VoiceStopsBelow9kHzWithSmallRandomPhases", 15, [] (const Frame& f, int) {
         for (int h = 1; h <= kx::kMaxHarmonic; ++h)
             if ((f.amp (h) > 0.0f) != (h < 65) || f.phase (h) < 0.0f || f.phase (h) >= 0.9425f)
                 return false;

         return true;
     } },
    { "OctaveWritesNothingAbove63", 17, [] (const Frame& f, int stage) {
         // Only the start is limited to odd harmonics. At every stage the fundamental is exactly
         // 1, and besides odd harmonics only 2, 4 and 8 may appear, all at or below 63.
         if (stage == 0 && ! f.onlyHarmonics ([] (int h) { return h % 2 == 1 && h <= 63; }))
             return false;

         return exactly (f.amp (1), 1.0f) && f.onlyHarmonics ([] (int h) { return h <= 63 && (h % 2 == 1 || h == 2 || h == 4 || h == 8); });
     } },
    { "StairsHaveRoundedStepCount", 13, [] (const Frame& f, int stage) {
         // 2^(6 - 4.4 p) rounded: 64, 14 and 3 steps; the three of the end are -1, 0 and 1.
         const size_t expected[] = { 64, 14, 3 };
         // Each distinct sample value counts as one step level.
         const std::set<float> levels (f.cycle.begin(), f.cycle.end());

         // The levels must span exactly -1 to 1. At the end the middle of the three levels must be
         // exactly 0.
         return levels.size() == expected[stage] && exactly (*levels.begin(), -1.0f) && exactly (*levels.rbegin(), 1.0f)
                && (stage < 2 || levels.count (0.0f) == 1);
     } },
    { "FolderStaysInRangeAndStartsAsTriangle", 18, [] (const Frame& f, int stage) {
         for (int i = 0; i < kx::kCycleLength; ++i)
         {
             // Reference triangle: i = 0 gives 1 and i = 1024 gives -1. The start must match it
             // bit for bit, and every stage must stay within ±1.
             const float triangle = 4.0f * std::abs ((float) i / 2048.0f - 0.5f) - 1.0f;

             if (std::abs (f.cycle[(size_t) i]) > 1.0f || (stage == 0 && ! exactly (f.cycle[(size_t) i], triangle)))
                 return false;
         }

         return true;
     } },
};

class WaveFrameStructureTest : public testing::TestWithParam<StructureCase>
{
};

TEST_P (WaveFrameStructureTest, HoldsAtStartMiddleAndEnd)
{
    const auto& c = GetParam();

    // Stage 0, 1 and 2 map to positions 0, 0.5 and 1.
    for (int stage = 0; stage < 3; ++stage)
        EXPECT_TRUE (c.holds (generate (c.type, 0.5f * (float) stage), stage)) << c.what << " at p = " << 0.5f * (float) stage;
}

INSTANTIATE_TEST_SUITE_P (EveryShape,
                          WaveFrameStructureTest,
                          testing::ValuesIn (structureCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.what); });

//==============================================================================
TEST (WaveFrameGeneratorTest, WritesOnlyTheReturnedBufferAndStaysFinite)
{
    for (int type = 0; type < kx::kNumTables; ++type)
    {
        for (const float p : { 0.0f, 0.5f, 1.0f })
        {
            const auto frame = generate (type, p);
            // The returned flag picks which buffer should have been written.
            const auto& written = frame.isSpectrum ? frame.harmonics : frame.cycle;
            const auto& untouched = frame.isSpectrum ? frame.cycle : frame.harmonics;

            // The other buffer must stay exactly zero.
            EXPECT_TRUE (std::all_of (untouched.begin(), untouched.end(), [] (float v) { return exactly (v, 0.0f); })) << type;
            EXPECT_TRUE (std::all_of (written.begin(), written.end(), [] (float v) { return std::isfinite (v); })) << type;
            // An all-zero output counts as a failure.
            EXPECT_TRUE (std::any_of (written.begin(), written.end(), [] (float v) { return ! exactly (v, 0.0f); })) << type;
            // Index 0 of both the amplitudes and the phases must stay zero.
            EXPECT_EQ (frame.harmonics[0], 0.0f);
            EXPECT_EQ (frame.harmonics[(size_t) kx::kPhaseIndex], 0.0f);
        }
    }
}

TEST (WaveFrameGeneratorTest, OnlyTheVoiceTableDrawsFromTheCallersStream)
{
    for (int type = 0; type < kx::kNumTables; ++type)
    {
        const auto first = generate (type, 0.25f);
        const auto second = generate (type, 0.25f);

        if (type == 15)
        {
            // Type 15 must advance the stream once per harmonic 1 to kMaxHarmonic. The expected
            // state applies nextRandom that many times to the common seed.
            uint32_t expected = Frame().state;

            for (int h = 1; h <= kx::kMaxHarmonic; ++h)
                kx::nextRandom (expected);

            EXPECT_EQ (first.state, expected);
        }
        else
        {
            EXPECT_EQ (first.state, Frame().state) << type;
        }

        // Two calls from the same seed must match in full, state included.
        EXPECT_TRUE (first == second) << type;
    }
}

TEST (WaveFrameGeneratorTest, TypesOutsideTheTablesGiveTheCloud)
{
    // Type 23 is the reference; -1, 24 and 1000 must produce the identical frame.
    const auto cloud = generate (23, 0.7f);

    for (const int type : { -1, 24, 1000 })
        EXPECT_TRUE (generate (type, 0.7f) == cloud) << type;
}

TEST (WaveFrameGeneratorTest, OutOfRangePositionsAreClampedAndTerminate)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const struct
    {
        float position;
        float clamped;
    } cases[] = { { nan, 0.0f }, { -nan, 0.0f }, { -0.5f, 0.0f }, { -inf, 0.0f }, { 1.5f, 1.0f }, { 1.0e30f, 1.0f }, { inf, 1.0f } };

    for (int type = 0; type < kx::kNumTables; ++type)
        for (const auto& c : cases)
            EXPECT_TRUE (generate (type, c.position) == generate (type, c.clamped)) << type << " at " << c.position;
}

} // namespace
