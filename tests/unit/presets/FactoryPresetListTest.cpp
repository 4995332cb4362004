/*
 * Pins the factory preset list: category order and sizes, per-category entry and slot counts,
 * unique numbered names, recorded values of early presets, generator rules and bit-exact
 * determinism. factoryPresets builds the list once and shares it, while initFactoryPresetList can
 * rebuild it into a fresh vector for comparison. A preset may set one ID more than once, so the
 * helpers resolve each ID to its last entry.
 */
#include "core/params/Utf8.h"
#include "core/presets/FactoryPresetList.h"
#include "core/presets/FactoryPresetRecipes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace
{


/** The value a loader ends up with: the last entry for the ID. */
std::map<juce::String, float> effectiveValues (const FactoryPreset& preset)
{
    // operator[] inserts or overwrites, which is what makes the last entry win.
    std::map<juce::String, float> values;
    for (const auto& v : preset.values)
        values[v.paramID] = v.value;
    return values;
}

int countEntries (const FactoryPreset& preset, const juce::String& paramID)
{
    int n = 0;
    for (const auto& v : preset.values)
        n += v.paramID == paramID ? 1 : 0;
    return n;
}

int slotsUsed (const FactoryPreset& preset)
{
    int n = 0;
    for (const auto& v : preset.values)
        n += v.paramID.endsWith ("_kalla") ? 1 : 0;
    return n;
}

// One row per category: how many presets it has, the index of its first preset in the flat list,
// how many entries each preset has, and how many slots each uses.
struct CategoryShape
{
    const char* name;
    int count;
    int firstIndex;
    int valueCount; // SYRA has two shapes; see its own test
    int slots;
};

// Rows are in list order, and each firstIndex is the sum of the counts before it; for example, SUB
// starts at 1 + 40 = 41. The counts total 297, which the walk below checks against
// kNumFactoryPresets. A valueCount of 0 turns off the per-preset size checks.
const CategoryShape categoryShapes[] = {
    { "INIT", 1, 0, 20, 1 },
    { "BAS", 40, 1, 80, 9 },
    { "SUB", 12, 41, 47, 4 },
    { "SYRA", 24, 53, 0, 0 },
    { "LEAD", 28, 77, 95, 11 },
    { "STAB", 32, 105, 76, 8 },
    { "PAD", 32, 137, 92, 11 },
    { "PLOCK", 20, 169, 64, 5 },
    { "KLANG", 16, 189, 63, 5 },
    { "ATMO", 24, 205, 104, 12 },
    { "SEKVENS", 24, 229, 113, 13 },
    { "PERK", 16, 253, 56, 6 },
    { "FX", 16, 269, 64, 8 },
    { "R\xc3\x96ST", 12, 285, 69, 6 },
};

/** FNV-1a over every byte that identifies the list: categories, names, IDs, value bits and macro
    names. Any change to a draw, a literal or the arithmetic moves it. */
uint64_t digest (const std::vector<FactoryPreset>& list)
{
    uint64_t h = 0xcbf29ce484222325ull;
    auto addBytes = [&h] (const void* data, size_t size) {
        auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 0x100000001b3ull;
    };
    auto addText = [&addBytes] (const juce::String& text) {
        // The +1 also hashes the terminating zero, so "ab" then "c" and "a" then "bc" give
        // different digests.
        addBytes (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    };

    for (const auto& preset : list)
    {
        addText (preset.category);
        addText (preset.name);
        for (const auto& v : preset.values)
        {
            addText (v.paramID);
            uint32_t bits = 0;
            // The float is hashed by its bit pattern, so a one-ulp change, or 0.0 against -0.0,
            // moves the digest.
            std::memcpy (&bits, &v.value, sizeof (bits));
            addBytes (&bits, sizeof (bits));
        }
        for (const auto& macroName : preset.macroNames)
            addText (macroName);
    }
    return h;
}

} // namespace

TEST (FactoryPresetListTest, HoldsTheCategoriesInOrderWithTheirCounts)
{
    const auto& list = factoryPresets();
    ASSERT_EQ ((int) list.size(), kNumFactoryPresets);

    const auto categories = factoryCategories();
    ASSERT_EQ (categories.size(), (int) std::size (categoryShapes));

    // index runs across all categories, so every preset must sit in its own category's contiguous
    // block.
    int index = 0;
    for (int c = 0; c < categories.size(); ++c)
    {
        const auto& shape = categoryShapes[c];
        EXPECT_EQ (categories[c], utf8 (shape.name));
        EXPECT_EQ (index, shape.firstIndex);

        for (int i = 0; i < shape.count; ++i, ++index)
        {
            const auto& preset = list[(size_t) index];
            ASSERT_EQ (preset.category, utf8 (shape.name)) << index;

            if (shape.valueCount > 0)
            {
                EXPECT_EQ ((int) preset.values.size(), shape.valueCount) << index;
                EXPECT_EQ (slotsUsed (preset), shape.slots) << index;
            }
        }
    }
    EXPECT_EQ (index, kNumFactoryPresets);
}

TEST (FactoryPresetListTest, NamesAreUniqueWithNumberedRepeats)
{
    const auto& list = factoryPresets();

    EXPECT_EQ (list[0].name, "Ren Velkor");
    EXPECT_EQ (list[1].name, "Sjuk Puls");
    // list[8] takes the bare name, so its repeat at list[56] gets " 2". list[296] is the last
    // preset.
    EXPECT_EQ (list[8].name, "Tung Tunnel");
    EXPECT_EQ (list[56].name, "Tung Tunnel 2");
    EXPECT_EQ (list[296].name, "Bred Dykare");

    std::set<juce::String> names;
    int suffixed = 0;
    for (const auto& preset : list)
    {
        EXPECT_TRUE (names.insert (preset.name).second) << preset.name;
        suffixed += preset.name.getLastCharacter() >= '0' && preset.name.getLastCharacter() <= '9' ? 1 : 0;
    }

    // 31 names end in a digit, which here means numbered repeats.
    EXPECT_EQ (suffixed, 31);
    for (auto* name : { "Sjuk Smedja", "Sjuk Smedja 2", "Sjuk Smedja 3", "Kall Kolv", "Kall Kolv 3" })
        EXPECT_EQ (names.count (name), 1u) << name;
}

TEST (FactoryPresetListTest, MakesRepeatedNamesUniqueInListOrder)
{
    std::vector<FactoryPreset> list (5);
    const char* generated[] = { "A", "B", "A", "A", "a" };
    for (size_t i = 0; i < list.size(); ++i)
        list[i].name = generated[i];

    // Only later repeats get a suffix, counted from 2 in list order. The comparison is case
    // sensitive, so "a" stays as it is.
    makePresetNamesUnique (list);

    const char* expected[] = { "A", "B", "A 2", "A 3", "a" };
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].name, expected[i]);
}

TEST (FactoryPresetListTest, InitPresetIsTheBareSawWithOneFilterMacro)
{
    const auto& init = factoryPresets()[0];
    EXPECT_EQ (init.category, "INIT");
    // Twenty entries, with the preset's single slot source at index 16 and the macro knob last.
    ASSERT_EQ (init.values.size(), 20u);
    EXPECT_EQ (init.values[0].paramID, "a_tab");
    EXPECT_EQ (init.values[11].paramID, "f1_typ");
    EXPECT_EQ (init.values[16].paramID, "m1_kalla");
    EXPECT_EQ (init.values[19].paramID, "makro1");

    EXPECT_EQ (init.macroNames[0], "FILTER");
    for (int m = 1; m < 8; ++m)
        EXPECT_TRUE (init.macroNames[m].isEmpty()) << m;
}

TEST (FactoryPresetListTest, FirstBassPresetHasItsRecordedValues)
{
    const auto& preset = factoryPresets()[1];
    ASSERT_EQ (preset.values.size(), 80u);
    // The first eight entries are the voice defaults in setVoiceDefaults order, rostlage through
    // master. The chamber starts at index 8.
    EXPECT_EQ (preset.values[0].paramID, "rostlage");
    EXPECT_EQ (preset.values[7].paramID, "master");
    EXPECT_EQ (preset.values[8].paramID, "a_tab");

    const auto values = effectiveValues (preset);
    const std::pair<const char*, float> expected[] = {
        { "rostlage", 0.0f }, { "glid", 0.0396f }, { "poly", 8.0f }, { "amp_a", 0.002f }, { "amp_d", 0.8628f }, { "amp_s", 0.9295f }, { "amp_r", 0.0738f }, { "master", -3.0f }, { "a_tab", 22.0f }, { "a_pos", 0.1462f }, { "f1_typ", 2.0f }, { "f1_frek", 0.4745f }, { "driv_typ", 2.0f }, { "driv", 0.3536f }, { "m9_kalla", 6.0f }, { "m9_mal", 13.0f }, { "m9_mangd", 0.2f }
    };
    for (const auto& [id, value] : expected)
    {
        ASSERT_EQ (values.count (id), 1u) << id;
        EXPECT_NEAR (values.at (id), value, 1e-4f) << id;
    }

    // Slots 1 to 8 carry sources 12 to 19, that is 11 + m. Slot 9 carries source 6, as listed
    // above.
    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (values.at ("m" + juce::String (m) + "_kalla"), (float) (11 + m));
}

TEST (FactoryPresetListTest, AboutHalfTheAcidPresetsCarryASequence)
{
    int withSequence = 0;
    for (int i = 53; i < 77; ++i)
    {
        const auto& preset = factoryPresets()[(size_t) i];
        // A sequenced preset writes steg_1 exactly once.
        const bool sequenced = countEntries (preset, "steg_1") == 1;
        withSequence += sequenced ? 1 : 0;
        // The gap of 95 - 73 = 22 entries is the 19 sequencer entries (16 steps, steg_len,
        // steg_takt and steg_glid) plus the 3 entries of the extra slot.
        EXPECT_EQ ((int) preset.values.size(), sequenced ? 95 : 73) << i;
        EXPECT_EQ (slotsUsed (preset), sequenced ? 11 : 10) << i;
    }
    EXPECT_EQ (withSequence, 13);
}

TEST (FactoryPresetListTest, LaterWarpEntryOverridesTheChamberDefault)
{
    for (int i = 41; i < 53; ++i) // SUB
    {
        const auto& preset = factoryPresets()[(size_t) i];
        // SUB sets a_vrid in the chamber and again later. The later 1.0 is what the loader keeps.
        EXPECT_EQ (countEntries (preset, "a_vrid"), 2);
        EXPECT_EQ (effectiveValues (preset).at ("a_vrid"), 1.0f);
    }

    for (int i = 205; i < 229; ++i) // ATMO
    {
        const auto& preset = factoryPresets()[(size_t) i];
        EXPECT_EQ (countEntries (preset, "a_vrid"), 2);
        const auto warp = effectiveValues (preset).at ("a_vrid");
        // exactlyEqual compares without tolerance, so the warp must be one of these values
        // exactly.
        EXPECT_TRUE (juce::exactlyEqual (warp, 1.0f) || juce::exactlyEqual (warp, 2.0f) || juce::exactlyEqual (warp, 4.0f)) << i;
    }
}

TEST (FactoryPresetListTest, EffectSweepsAgreeInSign)
{
    // Indices 269 to 284 are the FX category.
    for (int i = 269; i < 285; ++i)
    {
        const auto values = effectiveValues (factoryPresets()[(size_t) i]);
        ASSERT_EQ (values.at ("m1_mal"), 23.0f);
        ASSERT_EQ (values.at ("m2_mal"), 13.0f);
        const auto pitch = values.at ("m1_mangd");
        const auto filter = values.at ("m2_mangd");
        // Pitch and filter amounts share a sign, so both sweeps go up or both go down.
        EXPECT_EQ (pitch > 0.0f, filter > 0.0f) << i;
        EXPECT_EQ (std::abs (filter), 0.6f);
        EXPECT_GE (std::abs (pitch), 0.3f);
        EXPECT_LT (std::abs (pitch), 1.0f);
    }
}

TEST (FactoryPresetListTest, UnnamedMacrosLeaveTheirKnobUnset)
{
    for (const auto& preset : factoryPresets())
    {
        for (int m = 0; m < 8; ++m)
        {
            const auto knobSet = countEntries (preset, "makro" + juce::String (m + 1)) > 0;
            // A knob entry exists exactly when the macro has a name. Macro index m writes makro(m
            // + 1).
            EXPECT_EQ (knobSet, preset.macroNames[m].isNotEmpty()) << preset.name << " " << m;
        }
    }
}

TEST (FactoryPresetListTest, IsBuiltOnceAndSharedByEveryCaller)
{
    // The same address shows that one shared instance is returned, not a rebuild per call.
    EXPECT_EQ (&factoryPresets(), &factoryPresets());
    EXPECT_EQ (factoryCategories(), factoryCategories());
}

TEST (FactoryPresetListTest, GenerationIsDeterministicToTheLastBit)
{
    std::vector<FactoryPreset> again;
    initFactoryPresetList (again);

    const auto& list = factoryPresets();
    ASSERT_EQ (again.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        ASSERT_EQ (again[i].name, list[i].name);
        ASSERT_EQ (again[i].values.size(), list[i].values.size()) << i;
        for (size_t k = 0; k < list[i].values.size(); ++k)
        {
            EXPECT_EQ (again[i].values[k].paramID, list[i].values[k].paramID);
            // memcmp compares the float bits, so 0.0 and -0.0 count as different.
            EXPECT_EQ (std::memcmp (&again[i].values[k].value, &list[i].values[k].value, sizeof (float)), 0);
        }
    }

    // The digest also covers categories and macro names, which the loop above does not compare. On
    // failure the actual value prints in hex.
    EXPECT_EQ (digest (list), 0x0ecbf65fc0afb4b2ull) << std::hex << digest (list);
}
