/*
 * Checks the parameter layout as a host sees it through LayoutHost: the count and kinds of
 * parameters, their versions and flat structure, one ID order shared by the layout,
 * parameterIdsInOrder and the binding, the ID helpers, the Swedish names and choice texts, the
 * defaults, ranges and skews, and how stepped values snap. expectedOrder is written out by hand,
 * so reordering the layout breaks a test instead of being copied into the expectation. Its order
 * differs from flatten's in the block test, where vridm comes before vrid.
 */
#include "core/params/ParameterLayout.h"
#include "tests/unit/params/LayoutHost.h"
#include "core/params/ParameterBinding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// Converts to std::string vectors so EXPECT_EQ compares and reports plain standard vectors.
std::vector<std::string> toStd (const juce::StringArray& strings)
{
    std::vector<std::string> out;
    for (const auto& s : strings)
        out.push_back (s.toStdString());
    return out;
}

/** The host's parameter order, written out independently of the layout code. */
juce::StringArray expectedOrder()
{
    juce::StringArray ids;
    // Appends prefix + suffix for each suffix, in the order listed.
    const auto addAll = [&] (const juce::String& prefix, std::initializer_list<const char*> suffixes) {
        for (auto* s : suffixes)
            ids.add (prefix + s);
    };

    // Here vrid comes before vridm, which is the host order.
    for (auto* chamber : { "a_", "b_" })
        addAll (chamber, { "tab", "pos", "vrid", "vridm", "okt", "semi", "fin", "niva", "uni", "det", "sprid" });
    addAll ("", { "nav_kvot", "nav_a", "nav_b", "b_till_a", "brus", "brusfarg" });
    for (auto* filter : { "f1_", "f2_" })
        addAll (filter, { "typ", "frek", "res", "env", "key" });
    addAll ("", { "rutt", "driv_typ", "driv" });
    for (auto* stem : { "amp", "e2", "e3" })
        addAll (stem, { "_a", "_d", "_s", "_r" });
    // e3_loop is the only envelope loop parameter, and it comes after all three envelopes' times
    // and levels.
    addAll ("", { "e3_loop", "niva", "anslag" });
    for (auto* lfo : { "lfo1_", "lfo2_" })
        addAll (lfo, { "form", "hast", "synk", "om" });
    for (int n = 1; n <= 16; ++n)
        ids.add ("steg_" + juce::String (n));
    addAll ("", { "steg_len", "steg_takt", "steg_glid" });
    // Slot-major order: m1_kalla, m1_mal, m1_mangd, then m2_kalla, and so on. Altogether 22 + 6 +
    // 10 + 3 + 12 + 3 + 8 + 16 + 3 + 48 + 8 + 17 = 156 IDs.
    for (int n = 1; n <= 16; ++n)
        addAll ("m" + juce::String (n), { "_kalla", "_mal", "_mangd" });
    for (int n = 1; n <= 8; ++n)
        ids.add ("makro" + juce::String (n));
    addAll ("", { "rostlage", "glid", "bojning", "poly", "ch_hast", "ch_djup", "ch_mix", "dl_tid", "dl_aterk", "dl_ton", "dl_mix", "dl_pingpong", "rv_storlek", "rv_damp", "rv_mix", "bredd", "master" });
    return ids;
}

// The reference dynamic_cast throws std::bad_cast if the ID is not a float parameter, and the test
// then fails.
juce::AudioParameterFloat& floatParameter (LayoutHost& host, const juce::String& id)
{
    return dynamic_cast<juce::AudioParameterFloat&> (host.parameter (id));
}

} // namespace

// The three kinds must add up to the total: 105 + 47 + 4 = 156. An empty subgroup list means the
// tree is flat.
TEST (ParameterLayoutTest, Holds156ParametersOfThreeKindsWithDistinctIdsAtVersion1AndNoGroups)
{
    LayoutHost host;
    const auto& parameters = host.getParameters();
    ASSERT_EQ (parameters.size(), kNumParameters);
    EXPECT_EQ (kNumParameters, 156);

    int floats = 0, choices = 0, bools = 0;
    std::set<juce::String> ids;
    for (auto* p : parameters)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        // Stops the test at the first parameter without an ID, since the checks below would
        // dereference it.
        ASSERT_NE (withId, nullptr);
        ids.insert (withId->paramID);
        EXPECT_EQ (withId->getVersionHint(), 1) << withId->paramID;

        floats += dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr;
        choices += dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        bools += dynamic_cast<juce::AudioParameterBool*> (p) != nullptr;
    }

    EXPECT_EQ (floats, 105);
    EXPECT_EQ (choices, 47);
    EXPECT_EQ (bools, 4);
    EXPECT_EQ (ids.size(), 156u);
    EXPECT_TRUE (host.getParameterTree().getSubgroups (false).isEmpty());
}

// The layout, parameterIdsInOrder and the binding must each list the hand-written order, element
// for element.
TEST (ParameterLayoutTest, LayoutOrderIdListAndBindingOrderAgree)
{
    LayoutHost host;
    juce::StringArray layoutOrder;
    for (auto* p : host.getParameters())
        layoutOrder.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID);

    ParameterBinding binding;
    bindParameters (binding, host.apvts);

    const auto expected = toStd (expectedOrder());
    EXPECT_EQ (toStd (layoutOrder), expected);
    EXPECT_EQ (toStd (parameterIdsInOrder()), expected);
    EXPECT_EQ (toStd (binding.ids), expected);

    // Each entry follows its own parameter: moved as a host moves it, it reads what the tree reads.
    ASSERT_EQ (binding.values.size(), expected.size());
    for (size_t i = 0; i < binding.values.size(); ++i)
    {
        // Normalised values run from 1/200 = 0.005 up to 156/200 = 0.78, so they stay within 0..1.
        // Each binding entry must then equal the tree's raw value for the ID at the same index.
        host.parameter (binding.ids[(int) i]).setValueNotifyingHost ((float) (i + 1) / 200.0f);
        EXPECT_EQ (binding.values[i].load(), host.value (binding.ids[(int) i])) << expected[i];
    }
}

// Index to prefix: slot indices are zero-based and print one-based (9 gives m10_). A chamber index
// of 0 gives a_, and any other index, 7 or -1 included, gives b_; filters follow the same pattern,
// with 0 giving f1_ and 5 giving f2_.
TEST (ParameterLayoutTest, IdFunctionsBuildPrefixesAndSlotNumbers)
{
    EXPECT_EQ (slotParamId (0, "kalla"), "m1_kalla");
    EXPECT_EQ (slotParamId (15, "mangd"), "m16_mangd");
    EXPECT_EQ (slotParamId (9, "mal"), "m10_mal");
    EXPECT_EQ (chamberParamId (0, "tab"), "a_tab");
    EXPECT_EQ (chamberParamId (1, "tab"), "b_tab");
    EXPECT_EQ (chamberParamId (7, "pos"), "b_pos");
    EXPECT_EQ (chamberParamId (-1, "pos"), "b_pos");
    EXPECT_EQ (filterParamId (0, "res"), "f1_res");
    EXPECT_EQ (filterParamId (1, "res"), "f2_res");
    EXPECT_EQ (filterParamId (5, "typ"), "f2_typ");
}

// Expected names are given as UTF-8 byte sequences and passed through utf8 before being compared
// with getName (1024).
TEST (ParameterLayoutTest, HostsSeeSwedishNames)
{
    const std::pair<const char*, const char*> cases[] = {
        { "a_vridm", "A vridm\xc3\xa4ngd" },
        { "b_niva", "B niv\xc3\xa5" },
        { "a_tab", "A tabell" },
        { "nav_kvot", "Nav kvot" },
        { "nav_a", "Nav \xe2\x86\x92 A" },
        { "b_till_a", "B \xe2\x86\x92 A" },
        { "brusfarg", "Brusf\xc3\xa4rg" },
        { "f2_env", "F2 env 2" },
        { "f1_key", "F1 tangent" },
        { "rutt", "Filterrutt" },
        { "amp_a", "Amp attack" },
        { "e2_s", "Env 2 sustain" },
        { "e3_r", "Env 3 release" },
        { "e3_loop", "Env 3 loop" },
        { "niva", "Niv\xc3\xa5" },
        { "lfo2_hast", "LFO 2 fart" },
        { "lfo1_om", "LFO 1 omstart" },
        { "steg_16", "Steg 16" },
        { "steg_len", "Stegl\xc3\xa4ngd" },
        { "m3_kalla", "Mod 3 k\xc3\xa4lla" },
        { "m1_mal", "Mod 1 m\xc3\xa5l" },
        { "m16_mangd", "Mod 16 m\xc3\xa4ngd" },
        { "makro8", "Makro 8" },
        { "rostlage", "R\xc3\xb6stl\xc3\xa4ge" },
        { "bojning", "B\xc3\xb6jning" },
        { "poly", "Polyfoni" },
        { "dl_aterk", "Delay \xc3\xa5terkoppling" },
        { "dl_pingpong", "Ping-pong" },
        { "rv_damp", "Reverb d\xc3\xa4mpning" },
        { "master", "Master" },
    };

    LayoutHost host;
    for (const auto& [id, name] : cases)
        EXPECT_EQ (host.parameter (id).getName (1024), utf8 (name)) << id;
}

// Each case checks a choice list's length and the text at one index, so an index of numChoices - 1
// pins the last entry.
TEST (ParameterLayoutTest, ChoiceListsHaveTheirLengthsAndSwedishTexts)
{
    struct Case
    {
        const char* id;
        int numChoices;
        int index;
        const char* text;
    };
    const Case cases[] = {
        { "a_tab", 24, 1, "S\xc3\x85GBLAD" },
        { "b_tab", 24, 15, "R\xc3\x96ST" },
        { "a_tab", 24, 23, "MOLN" },
        { "b_vrid", 5, 1, "B\xc3\x96J" },
        { "f1_typ", 9, 8, "FORMANT" },
        { "rutt", 2, 1, "PARALLELL" },
        { "driv_typ", 5, 1, "R\xc3\x96R" },
        { "lfo1_form", 7, 5, "S&H" },
        { "lfo2_form", 7, 2, "S\xc3\x85G UPP" },
        { "lfo1_synk", 15, 11, "1 TAKT" },
        { "lfo2_synk", 15, 14, "8 TAKTER" },
        { "steg_takt", 6, 1, "1/16T" },
        { "rostlage", 3, 2, "LEGATO" },
        { "dl_tid", 7, 2, "1/8." },
        { "dl_tid", 7, 5, "1/8T" },
        { "m1_kalla", 20, 19, "MAKRO 8" },
        { "m16_kalla", 20, 11, "AMP-ENV" },
        { "m1_mal", 27, 11, "B \xe2\x86\x92 A" },
        { "m8_mal", 27, 23, "TONH\xc3\x96JD" },
        { "m16_mal", 27, 26, "REVERB" },
    };

    LayoutHost host;
    for (const auto& c : cases)
    {
        auto& choice = dynamic_cast<juce::AudioParameterChoice&> (host.parameter (c.id));
        EXPECT_EQ (choice.choices.size(), c.numChoices) << c.id;
        EXPECT_EQ (choice.choices[c.index], utf8 (c.text)) << c.id << " " << c.index;
    }
}

// Layout defaults, in each parameter's own range. Twins may differ: a_tab defaults to 1 and b_tab
// to 0, and a_niva defaults to 0.8 and b_niva to 0.
TEST (ParameterLayoutTest, DefaultsDifferBetweenTwinsWhereTheLayoutSaysSo)
{
    const std::pair<const char*, float> cases[] = {
        { "a_tab", 1.0f },
        { "b_tab", 0.0f },
        { "a_niva", 0.8f },
        { "b_niva", 0.0f },
        { "a_det", 0.25f },
        { "b_sprid", 0.6f },
        { "a_uni", 1.0f },
        { "f1_typ", 2.0f },
        { "f2_typ", 0.0f },
        { "f1_frek", 0.72f },
        { "f2_frek", 0.9f },
        { "f2_res", 0.15f },
        { "lfo1_hast", 1.0f },
        { "lfo2_hast", 0.25f },
        { "lfo1_synk", 5.0f },
        { "lfo2_synk", 11.0f },
        { "driv_typ", 1.0f },
        { "driv", 0.15f },
        { "brusfarg", 0.6f },
        { "nav_kvot", 2.0f },
        { "amp_a", 0.003f },
        { "amp_s", 0.8f },
        { "e2_s", 0.0f },
        { "e3_a", 0.2f },
        { "e3_r", 0.6f },
        { "niva", 0.7f },
        { "anslag", 0.5f },
        { "steg_len", 16.0f },
        { "steg_takt", 2.0f },
        { "steg_glid", 0.1f },
        { "bojning", 2.0f },
        { "poly", 12.0f },
        { "ch_djup", 0.45f },
        { "dl_tid", 2.0f },
        { "dl_ton", 0.55f },
        { "rv_damp", 0.45f },
        { "bredd", 1.0f },
        { "master", -3.0f },
        { "dl_pingpong", 1.0f },
    };

    LayoutHost host;
    for (const auto& [id, expected] : cases)
        EXPECT_NEAR (host.defaultValue (id), expected, 1e-5f) << id;

    // The step defaults repeat every four steps, so steg_5 and steg_9 use stepPattern[0], which is
    // 0.6.
    const float stepPattern[] = { 0.6f, -0.3f, 0.0f, -0.3f };
    for (int n = 1; n <= 16; ++n)
        EXPECT_NEAR (host.defaultValue ("steg_" + juce::String (n)), stepPattern[(n - 1) % 4], 1e-5f) << n;

    for (auto* p : host.getParameters())
    {
        if (auto* b = dynamic_cast<juce::AudioParameterBool*> (p))
        {
            // Of the bool parameters, only dl_pingpong defaults on.
            EXPECT_EQ (p->getDefaultValue() > 0.5f, b->paramID == "dl_pingpong") << b->paramID;
        }
    }
}

// Each case gives a float parameter's range and the value at normalised 0.5.
TEST (ParameterLayoutTest, RangesSkewsAndMiddlePositions)
{
    struct Case
    {
        const char* id;
        float start, end, interval, skew, middle;
    };
    // One skew is shared by all the envelope times. Their different ends give different middles.
    constexpr float envelopeSkew = 0.274435f;
    const Case cases[] = {
        { "amp_a", 0.0005f, 8.0f, 0.0f, envelopeSkew, 0.6405f },
        { "e3_a", 0.0005f, 8.0f, 0.0f, envelopeSkew, 0.6405f },
        { "amp_d", 0.005f, 10.0f, 0.0f, envelopeSkew, 0.8046f },
        { "e2_d", 0.005f, 10.0f, 0.0f, envelopeSkew, 0.8046f },
        { "amp_r", 0.005f, 12.0f, 0.0f, envelopeSkew, 0.9646f },
        { "e3_r", 0.005f, 12.0f, 0.0f, envelopeSkew, 0.9646f },
        { "amp_s", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f },
        { "lfo1_hast", 0.01f, 30.0f, 0.0f, 0.255517f, 2.0f },
        { "lfo2_hast", 0.01f, 30.0f, 0.0f, 0.255517f, 2.0f },
        { "nav_kvot", 0.25f, 16.0f, 0.0f, 0.315465f, 2.0f },
        { "master", -24.0f, 6.0f, 0.1f, 1.0f, -9.0f },
        { "a_okt", -3.0f, 3.0f, 1.0f, 1.0f, 0.0f },
        { "b_semi", -12.0f, 12.0f, 1.0f, 1.0f, 0.0f },
        { "a_uni", 1.0f, 7.0f, 1.0f, 1.0f, 4.0f },
        { "steg_len", 1.0f, 16.0f, 1.0f, 1.0f, 8.5f },
        { "bojning", 1.0f, 24.0f, 1.0f, 1.0f, 12.5f },
        { "poly", 1.0f, 16.0f, 1.0f, 1.0f, 8.5f },
        { "a_fin", -100.0f, 100.0f, 0.0f, 1.0f, 0.0f },
        { "f1_env", -1.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { "steg_7", -1.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { "m12_mangd", -1.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { "dl_aterk", 0.0f, 0.95f, 0.0f, 1.0f, 0.475f },
        { "bredd", 0.0f, 2.0f, 0.0f, 1.0f, 1.0f },
        { "f2_frek", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f },
    };

    LayoutHost host;
    std::set<juce::String> listed;
    for (const auto& c : cases)
    {
        const auto& range = floatParameter (host, c.id).range;
        EXPECT_FLOAT_EQ (range.start, c.start) << c.id;
        EXPECT_FLOAT_EQ (range.end, c.end) << c.id;
        EXPECT_FLOAT_EQ (range.interval, c.interval) << c.id;
        EXPECT_NEAR (range.skew, c.skew, 1e-5f) << c.id;
        // With skew s, the value at 0.5 is start + (end - start) * 0.5^(1/s). For amp_a:
        // 0.5^(1/0.274435) ≈ 0.0800, times 7.9995 plus 0.0005, gives about 0.6405. The tolerance
        // scales with the width of the range.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.middle, 1e-4f * (c.end - c.start)) << c.id;
        listed.insert (c.id);
    }

    // Only the envelope times, the LFO rates and the hub ratio are skewed, and nothing symmetrically.
    const std::set<juce::String> skewed = { "amp_a", "amp_d", "amp_r", "e2_a", "e2_d", "e2_r", "e3_a", "e3_d", "e3_r", "lfo1_hast", "lfo2_hast", "nav_kvot" };
    // Checks every float parameter, not only those listed: none uses a symmetric skew, and the
    // skew differs from exactly 1 for these twelve IDs and no others.
    for (auto* p : host.getParameters())
    {
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (p))
        {
            EXPECT_FALSE (f->range.symmetricSkew) << f->paramID;
            EXPECT_EQ (! juce::exactlyEqual (f->range.skew, 1.0f), skewed.count (f->paramID) == 1) << f->paramID;
        }
    }
}

// host.set goes through convertTo0to1, so the stored value is clamped to the range and snapped to
// the interval. master snaps to steps of 0.1, so -2.96 becomes -3.0 and -2.94 becomes -2.9, while
// 9 clamps to 6.
TEST (ParameterLayoutTest, SteppedParametersSnapToTheirInterval)
{
    struct Case
    {
        const char* id;
        float written, stored;
    };
    const Case cases[] = {
        { "master", -2.96f, -3.0f },
        { "master", -2.94f, -2.9f },
        { "master", -23.97f, -24.0f },
        { "master", 9.0f, 6.0f },
        { "poly", 12.4f, 12.0f },
        { "poly", 12.6f, 13.0f },
        { "a_okt", 1.6f, 2.0f },
        { "b_semi", -6.7f, -7.0f },
        { "a_uni", 3.2f, 3.0f },
        { "steg_len", 7.8f, 8.0f },
        { "bojning", 23.9f, 24.0f },
    };

    LayoutHost host;
    for (const auto& c : cases)
    {
        host.set (c.id, c.written);
        // host.value reads the tree's raw value, which is the value after snapping.
        EXPECT_NEAR (host.value (c.id), c.stored, 1e-4f) << c.id << " " << c.written;
    }
}
