/*
 * Pins PresetBuilder's random stream and the entries its methods append. The builder keeps one
 * rngState advanced by kx::nextRandom. pickFrom, randomRange, setSequencer and setVoiceDefaults
 * draw from it in a fixed order, while the section setters, set and setMacro only append. The
 * tests replay the same draws on a reference copy of the state, so any extra, missing or reordered
 * draw shows up as a mismatch.
 */
#include "core/presets/PresetBuilder.h"
#include "core/dsp/HashRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace
{

int countEntries (const PresetBuilder& b, const juce::String& paramID)
{
    int n = 0;
    for (const auto& v : b.values)
        n += v.paramID == paramID ? 1 : 0;
    return n;
}

} // namespace

TEST (PresetBuilderTest, SeedsItsStreamLikeTheFirstBassPreset)
{
    // hashPair(2981, 0) gives the seed of the first bass preset. The constructor does not store
    // the seed unchanged, since rngState differs from it.
    const auto seed = kx::hashPair (2981u, 0u);
    EXPECT_EQ (seed, 0xFF0BEF7Au);

    PresetBuilder b (seed);
    EXPECT_EQ (b.rngState, 0x646641EDu);

    const uint32_t expectedStates[] = { 0x272D4FC0u, 0x54741DEAu, 0x2EEFF7CEu };
    // The next three states, pinned so any change to nextRandom is caught.
    for (auto expected : expectedStates)
    {
        kx::nextRandom (b.rngState);
        EXPECT_EQ (b.rngState, expected);
    }

    EXPECT_EQ (PresetBuilder (1u).rngState, 0xCCF434B3u);
}

TEST (PresetBuilderTest, StartsEmpty)
{
    const PresetBuilder b (1u);
    EXPECT_TRUE (b.category.isEmpty());
    EXPECT_TRUE (b.name.isEmpty());
    EXPECT_TRUE (b.values.empty());
    EXPECT_EQ (b.slotCount, 0);
    for (const auto& macroName : b.macroNames)
        EXPECT_TRUE (macroName.isEmpty());
}

TEST (PresetBuilderTest, PickFromOneElementDoesNotDraw)
{
    PresetBuilder b (7u);
    const auto before = b.rngState;
    // A single choice returns without drawing.
    EXPECT_EQ (b.pickFrom ({ 42 }), 42);
    EXPECT_EQ (b.rngState, before);
}

TEST (PresetBuilderTest, PickFromIndexesByTheWholeNewState)
{
    PresetBuilder b (7u);
    auto reference = b.rngState;

    for (int i = 0; i < 50; ++i)
    {
        kx::nextRandom (reference);
        // pickFrom advances the state once and takes the whole new state modulo the count, which
        // for two choices is its low bit.
        EXPECT_EQ (b.pickFrom ({ 10, 20 }), (reference & 1u) ? 20 : 10);

        kx::nextRandom (reference);
        EXPECT_EQ (b.pickFrom ({ 0, 1, 2, 3, 4 }), (int) (reference % 5u));
    }
}

TEST (PresetBuilderTest, RandomRangeFormsTheSpanFirst)
{
    PresetBuilder b (3u);
    auto reference = b.rngState;

    for (int i = 0; i < 50; ++i)
    {
        const auto u = kx::nextRandom (reference);
        const auto span = 0.18f - 0.05f;
        // The span is formed first, then lo + span · u, all in float. EXPECT_EQ needs the same
        // rounding, and a different grouping could round differently.
        const auto expected = 0.05f + span * u;
        EXPECT_EQ (b.randomRange (0.05f, 0.18f), expected);
    }
}

TEST (PresetBuilderTest, DropsTheSeventeenthSlot)
{
    PresetBuilder b (1u);
    // Each slot appends three entries (_kalla, _mal and _mangd), so 16 slots give 48.
    for (int i = 0; i < 16; ++i)
        b.addSlot (1, 2, 0.5f);

    ASSERT_EQ (b.slotCount, 16);
    ASSERT_EQ (b.values.size(), 48u);
    EXPECT_EQ (b.values[45].paramID, "m16_kalla");
    EXPECT_EQ (b.values[47].paramID, "m16_mangd");

    // Past 16 slots, addSlot appends nothing and leaves slotCount alone.
    b.addSlot (3, 4, 0.25f);
    EXPECT_EQ (b.slotCount, 16);
    EXPECT_EQ (b.values.size(), 48u);

    // A macro past the last slot still gets its name and knob value.
    b.setMacro (2, "EKO", 25, 0.5f, 0.75f);
    EXPECT_EQ (b.macroNames[2], "EKO");
    ASSERT_EQ (b.values.size(), 49u);
    EXPECT_EQ (b.values.back().paramID, "makro3");
    EXPECT_EQ (b.values.back().value, 0.75f);
}

TEST (PresetBuilderTest, MacroRoutesItsOwnSourceThroughTheNextSlot)
{
    PresetBuilder b (1u);
    b.addSlot (6, 13, 0.2f);
    // Macro 4 takes the next free slot, m2, with source 12 + 4 = 16, the given target 1 and amount
    // -0.5. It then writes makro5 with the knob value 0.
    b.setMacro (4, "R\xc3\x96RELSE", 1, -0.5f, 0.0f);

    ASSERT_EQ (b.values.size(), 7u);
    const std::pair<const char*, float> expected[] = {
        { "m2_kalla", 16.0f }, { "m2_mal", 1.0f }, { "m2_mangd", -0.5f }, { "makro5", 0.0f }
    };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (b.values[3 + i].paramID, expected[i].first);
        EXPECT_EQ (b.values[3 + i].value, expected[i].second);
    }
    EXPECT_EQ (b.macroNames[4], juce::String (juce::CharPointer_UTF8 ("R\xc3\x96RELSE")));
    // length counts characters, not UTF-8 bytes.
    EXPECT_EQ (b.macroNames[4].length(), 7);
    EXPECT_TRUE (b.macroNames[0].isEmpty());
}

TEST (PresetBuilderTest, SectionSettersAppendInTheirOrderWithoutDrawing)
{
    PresetBuilder b (5u);
    const auto before = b.rngState;

    // true selects the b_ chamber here. Below, false selects f1 and true selects lfo2. Bools are
    // stored as 1 and 0.
    b.setChamber (true, 17, 0.1f, 0.5f, -1, 7, -3.5f, 3, 0.2f, 0.7f, 4, 0.3f);
    b.setFilter (false, 6, 0.4f, 0.8f, -0.2f, 0.5f);
    b.setEnvelope ("e3", 0.1f, 0.2f, 0.3f, 0.4f);
    b.setLfo (true, 5, 4.0f, 3, true);
    b.setEffects (0.1f, 0.2f, 0.3f, 6, 0.45f, 0.9f);

    // No setter draws, so the state is unchanged.
    EXPECT_EQ (b.rngState, before);

    const std::pair<const char*, float> expected[] = {
        { "b_tab", 17.0f }, { "b_pos", 0.1f }, { "b_niva", 0.5f }, { "b_okt", -1.0f }, { "b_semi", 7.0f }, { "b_fin", -3.5f }, { "b_uni", 3.0f }, { "b_det", 0.2f }, { "b_sprid", 0.7f }, { "b_vrid", 4.0f }, { "b_vridm", 0.3f }, { "f1_typ", 6.0f }, { "f1_frek", 0.4f }, { "f1_res", 0.8f }, { "f1_env", -0.2f }, { "f1_key", 0.5f }, { "e3_a", 0.1f }, { "e3_d", 0.2f }, { "e3_s", 0.3f }, { "e3_r", 0.4f }, { "lfo2_form", 5.0f }, { "lfo2_hast", 4.0f }, { "lfo2_synk", 3.0f }, { "lfo2_om", 1.0f }, { "ch_mix", 0.1f }, { "dl_mix", 0.2f }, { "rv_mix", 0.3f }, { "dl_tid", 6.0f }, { "dl_aterk", 0.45f }, { "rv_storlek", 0.9f }
    };

    ASSERT_EQ (b.values.size(), std::size (expected));
    for (size_t i = 0; i < b.values.size(); ++i)
    {
        EXPECT_EQ (b.values[i].paramID, expected[i].first) << i;
        EXPECT_EQ (b.values[i].value, expected[i].second) << i;
    }
}

TEST (PresetBuilderTest, KeepsBothEntriesWhenAnIdIsSetTwice)
{
    PresetBuilder b (1u);
    b.setChamber (false, 1, 0.0f, 0.8f, 0, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);
    // set appends rather than replacing; the loader later keeps the last entry.
    b.set ("a_vrid", 1.0f);

    EXPECT_EQ (countEntries (b, "a_vrid"), 2);
    EXPECT_EQ (b.values.back().paramID, "a_vrid");
    EXPECT_EQ (b.values.back().value, 1.0f);
}

TEST (PresetBuilderTest, SequencerMakesThirtyThreeDrawsAndKeepsDownbeats)
{
    for (uint32_t seed = 0; seed < 20; ++seed)
    {
        PresetBuilder b (seed);
        auto reference = b.rngState;
        const float density = 0.05f * (float) seed;

        // Each of the 16 steps draws twice, u1 for whether it is on and u2 for its level.
        // steg_glid draws once more, 33 draws in all.
        b.setSequencer (12, density, 4);

        ASSERT_EQ (b.values.size(), 19u);
        for (int i = 0; i < 16; ++i)
        {
            const auto u1 = kx::nextRandom (reference);
            const auto u2 = kx::nextRandom (reference);
            const auto& step = b.values[(size_t) i];
            EXPECT_EQ (step.paramID, "steg_" + juce::String (i + 1));

            // An on step (density above u1) lands between 0.2 and 1.0, and an off step between
            // -1.0 and -0.2. Steps at i = 0, 4, 8 and 12 are raised to at least 0.4. With seed 0
            // the density is 0, so every step is off and only those four read 0.4.
            auto expected = density > u1 ? u2 * 0.8f + 0.2f : u2 * 0.8f - 1.0f;
            if (i % 4 == 0)
                expected = std::max (expected, 0.4f);

            EXPECT_EQ (step.value, expected);
            EXPECT_GE (step.value, -1.0f);
            EXPECT_LE (step.value, 1.0f);
        }

        EXPECT_EQ (b.values[16].paramID, "steg_len");
        EXPECT_EQ (b.values[16].value, 12.0f);
        EXPECT_EQ (b.values[17].paramID, "steg_takt");
        EXPECT_EQ (b.values[17].value, 4.0f);
        EXPECT_EQ (b.values[18].paramID, "steg_glid");
        const auto glide = kx::nextRandom (reference);
        // The glide is a quarter of one more draw.
        EXPECT_EQ (b.values[18].value, glide * 0.25f);
        EXPECT_EQ (b.rngState, reference);
    }
}

TEST (PresetBuilderTest, VoiceDefaultsDrawReleaseBeforeSustainAndDecay)
{
    PresetBuilder b (kx::hashPair (2981u, 0u));
    PresetBuilder reference (kx::hashPair (2981u, 0u));

    b.setVoiceDefaults();

    // Draws happen in the order mode, glide, release, sustain, decay, but entries come out as
    // rostlage, glid, poly, amp_a, amp_d, amp_s, amp_r, master. The choice list {0, 1, 2, 2} makes
    // mode 2 twice as likely as 0 or 1.
    const auto mode = reference.pickFrom ({ 0, 1, 2, 2 });
    const auto glide = reference.randomRange (0.0f, 0.12f);
    const auto release = reference.randomRange (0.05f, 0.18f);
    const auto sustain = reference.randomRange (0.6f, 1.0f);
    const auto decay = reference.randomRange (0.3f, 1.2f);

    const std::pair<const char*, float> expected[] = {
        { "rostlage", (float) mode }, { "glid", glide }, { "poly", 8.0f }, { "amp_a", 0.002f }, { "amp_d", decay }, { "amp_s", sustain }, { "amp_r", release }, { "master", -3.0f }
    };

    ASSERT_EQ (b.values.size(), std::size (expected));
    for (size_t i = 0; i < b.values.size(); ++i)
    {
        EXPECT_EQ (b.values[i].paramID, expected[i].first) << i;
        EXPECT_EQ (b.values[i].value, expected[i].second) << i;
    }
    EXPECT_EQ (mode, 0); // 0x272D4FC0 & 3
    // Exactly five draws, no more.
    EXPECT_EQ (b.rngState, reference.rngState);
}
