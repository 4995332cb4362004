/*
 * Tests that the parameter binding copies the parameter tree into a ParameterBlock. flatten lists
 * every block field as a (parameter ID, value) pair in a fixed order, so blocks can be looked up
 * by ID and compared field by field. BoundTree binds a ParameterBinding to a LayoutHost's tree:
 * read() fills a fresh block through readParameters, and writeRaw stores straight into the
 * binding's values. The tests cover the block's own defaults, the first read's copy of the layout
 * defaults, one parameter moving exactly one field, unit conversions, and the sanitising of
 * out-of-range or non-finite raw values.
 */
#include "core/params/ParameterBinding.h"
#include "tests/unit/params/LayoutHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Fields = std::vector<std::pair<std::string, double>>;

/** Every block field under the ID of the parameter it comes from; the amp and e2 loop flags,
    which have no parameter, as amp_loop and e2_loop, and the master gain as master. */
Fields flatten (const ParameterBlock& b)
{
    // Fields are appended in one fixed order, so two flattened blocks line up index by index;
    // changedFields depends on that.
    Fields f;
    const auto add = [&f] (const std::string& name, double value) { f.emplace_back (name, value); };

    // Chamber 0 takes the a_ prefix and chamber 1 the b_ prefix, matching what chamberParamId
    // gives for 0 and 1.
    for (int c = 0; c < 2; ++c)
    {
        const auto& ch = b.chambers[c];
        const std::string p = c == 0 ? "a_" : "b_";
        add (p + "tab", ch.tab);
        add (p + "pos", ch.pos);
        add (p + "vridm", ch.vridm);
        add (p + "vrid", ch.vrid);
        add (p + "okt", ch.okt);
        add (p + "semi", ch.semi);
        add (p + "fin", ch.fin);
        add (p + "niva", ch.niva);
        add (p + "uni", ch.uni);
        add (p + "det", ch.det);
        add (p + "sprid", ch.sprid);
    }
    add ("nav_kvot", b.nav_kvot);
    add ("nav_a", b.nav_a);
    add ("nav_b", b.nav_b);
    add ("b_till_a", b.b_till_a);
    add ("brus", b.brus);
    add ("brusfarg", b.brusfarg);
    for (int i = 0; i < 2; ++i)
    {
        const auto& fl = b.filters[i];
        const std::string p = i == 0 ? "f1_" : "f2_";
        add (p + "typ", fl.typ);
        add (p + "frek", fl.frek);
        add (p + "res", fl.res);
        add (p + "env", fl.env);
        add (p + "key", fl.key);
    }
    add ("rutt", b.rutt);
    add ("driv_typ", b.driv_typ);
    add ("driv", b.driv);
    // All three envelopes add a _loop field, but only e3_loop is a parameter; amp_loop and e2_loop
    // are the two extra fields that make the total kNumParameters + 2.
    const char* stems[] = { "amp", "e2", "e3" };
    for (int i = 0; i < 3; ++i)
    {
        const auto& e = b.envelopes[i];
        const std::string p = stems[i];
        add (p + "_a", e.a);
        add (p + "_d", e.d);
        add (p + "_s", e.s);
        add (p + "_r", e.r);
        add (p + "_loop", e.loop);
    }
    add ("niva", b.niva);
    add ("anslag", b.anslag);
    for (int i = 0; i < 2; ++i)
    {
        const auto& l = b.lfos[i];
        const std::string p = i == 0 ? "lfo1_" : "lfo2_";
        add (p + "form", l.form);
        add (p + "hast", l.hast);
        add (p + "synk", l.synk);
        add (p + "om", l.om);
    }
    // The arrays are zero-based and the IDs count from 1, so steg[0] is named steg_1 and slots[15]
    // gives m16_kalla, m16_mal and m16_mangd.
    for (int i = 0; i < 16; ++i)
        add ("steg_" + std::to_string (i + 1), b.steg[i]);
    add ("steg_len", b.steg_len);
    add ("steg_takt", b.steg_takt);
    add ("steg_glid", b.steg_glid);
    for (int i = 0; i < 16; ++i)
    {
        const std::string p = "m" + std::to_string (i + 1) + "_";
        add (p + "kalla", b.slots[i].kalla);
        add (p + "mal", b.slots[i].mal);
        add (p + "mangd", b.slots[i].mangd);
    }
    for (int i = 0; i < 8; ++i)
        add ("makro" + std::to_string (i + 1), b.makro[i]);
    add ("rostlage", b.rostlage);
    add ("glid", b.glid);
    add ("bojning", b.bojning);
    add ("poly", b.poly);
    add ("ch_hast", b.ch_hast);
    add ("ch_djup", b.ch_djup);
    add ("ch_mix", b.ch_mix);
    add ("dl_tid", b.dl_tid);
    add ("dl_aterk", b.dl_aterk);
    add ("dl_ton", b.dl_ton);
    add ("dl_mix", b.dl_mix);
    add ("dl_pingpong", b.dl_pingpong);
    add ("rv_storlek", b.rv_storlek);
    add ("rv_damp", b.rv_damp);
    add ("rv_mix", b.rv_mix);
    add ("bredd", b.bredd);
    // masterGain holds a linear gain rather than the parameter's decibels, so the -3 dB default
    // reads as about 0.70795.
    add ("master", b.masterGain);
    return f;
}

// A linear search over a freshly flattened block. An unknown name records a non-fatal failure and
// returns NaN, so any EXPECT_NEAR that uses the result fails as well.
double field (const ParameterBlock& b, const std::string& name)
{
    for (const auto& [n, v] : flatten (b))
        if (n == name)
            return v;
    ADD_FAILURE() << "no field " << name;
    return std::numeric_limits<double>::quiet_NaN();
}

// Both lists must come from flatten, so that index i names the same field in each. exactlyEqual
// treats even a one-ulp move as a change.
std::vector<std::string> changedFields (const Fields& before, const Fields& after)
{
    std::vector<std::string> changed;
    for (size_t i = 0; i < before.size(); ++i)
        if (! juce::exactlyEqual (before[i].second, after[i].second))
            changed.push_back (before[i].first);
    return changed;
}

// host is declared before binding, so the tree exists by the time the constructor body binds to
// it.
struct BoundTree
{
    BoundTree() { bindParameters (binding, host.apvts); }

    ParameterBlock read()
    {
        ParameterBlock block;
        readParameters (binding, block);
        return block;
    }

    // Stores past the parameter objects, so the value is neither clamped nor snapped; this is how
    // NaN, infinities and out-of-range numbers reach readParameters.
    void writeRaw (const juce::String& id, float raw) { binding.values[(size_t) binding.ids.indexOf (id)].store (raw); }

    LayoutHost host;
    ParameterBinding binding;
};

} // namespace

// Each ID from parameterIdsInOrder must appear exactly once among the fields.
TEST (ParameterBlockTest, FlattenedBlockNamesEveryParameterOnce)
{
    const auto fields = flatten (ParameterBlock {});
    ASSERT_EQ (fields.size(), (size_t) kNumParameters + 2);
    for (const auto& id : parameterIdsInOrder())
        EXPECT_EQ (std::count_if (fields.begin(), fields.end(), [&] (const auto& f) { return f.first == id.toStdString(); }), 1) << id;
}

// The block is default-constructed and never read, so these are its own initial values; some
// differ from the layout's defaults (f1_frek is 0.7 here and 0.72 in the layout).
TEST (ParameterBlockTest, HoldsItsOwnDefaultsBeforeTheFirstRead)
{
    // Fields not listed here start at 0.
    const std::map<std::string, double> nonZero = {
        { "a_niva", 0.8 },
        { "a_uni", 1 },
        { "a_det", 0.2 },
        { "a_sprid", 0.5 },
        { "b_niva", 0.8 },
        { "b_uni", 1 },
        { "b_det", 0.2 },
        { "b_sprid", 0.5 },
        { "nav_kvot", 2 },
        { "brusfarg", 0.5 },
        { "f1_typ", 2 },
        { "f1_frek", 0.7 },
        { "f1_res", 0.2 },
        { "f1_key", 0.5 },
        { "f2_typ", 2 },
        { "f2_frek", 0.7 },
        { "f2_res", 0.2 },
        { "f2_key", 0.5 },
        { "driv_typ", 1 },
        { "driv", 0.2 },
        { "amp_a", 0.005 },
        { "amp_d", 0.3 },
        { "amp_s", 0.7 },
        { "amp_r", 0.3 },
        { "e2_a", 0.005 },
        { "e2_d", 0.3 },
        { "e2_s", 0.7 },
        { "e2_r", 0.3 },
        { "e3_a", 0.005 },
        { "e3_d", 0.3 },
        { "e3_s", 0.7 },
        { "e3_r", 0.3 },
        { "niva", 0.8 },
        { "anslag", 0.6 },
        { "lfo1_hast", 2 },
        { "lfo2_hast", 2 },
        { "steg_len", 16 },
        { "steg_takt", 2 },
        { "steg_glid", 0.1 },
        { "bojning", 2 },
        { "poly", 16 },
        { "ch_hast", 0.4 },
        { "ch_djup", 0.4 },
        { "dl_tid", 2 },
        { "dl_aterk", 0.35 },
        { "dl_ton", 0.5 },
        { "dl_pingpong", 1 },
        { "rv_storlek", 0.6 },
        { "rv_damp", 0.5 },
        { "bredd", 1 },
        { "master", 1 },
    };

    // amp_loop and e2_loop are absent from the map, so they must start at 0.
    for (const auto& [name, value] : flatten (ParameterBlock {}))
    {
        const auto it = nonZero.find (name);
        EXPECT_NEAR (value, it == nonZero.end() ? 0.0 : it->second, 1e-6) << name;
    }
}

TEST (ParameterBlockTest, FirstReadCopiesEveryParameterDefault)
{
    BoundTree tree;
    const auto block = tree.read();
    for (const auto& id : parameterIdsInOrder())
    {
        // master is the only parameter whose field is not its raw value: -3 dB becomes 10^(-3/20),
        // about 0.70795.
        const double expected = id == "master" ? juce::Decibels::decibelsToGain (-3.0) : (double) tree.host.defaultValue (id);
        EXPECT_NEAR (field (block, id.toStdString()), expected, 1e-5) << id;
    }
}

TEST (ParameterBlockTest, SettingOneParameterChangesExactlyItsField)
{
    BoundTree tree;
    for (const auto& id : parameterIdsInOrder())
    {
        // Restoring a skewed value through its normalised form can move it by an ulp, so each
        // parameter is compared against a fresh read.
        const auto before = flatten (tree.read());
        auto& p = tree.host.parameter (id);
        const float old = p.getValue();
        // Pushes the parameter to the far end of its normalised range from where it sits;
        // dl_pingpong, which defaults on, goes to 0.
        p.setValueNotifyingHost (old < 0.5f ? 1.0f : 0.0f);

        const auto changed = changedFields (before, flatten (tree.read()));
        EXPECT_EQ (changed, std::vector<std::string> { id.toStdString() }) << id;

        // Restores the old value so each later parameter is flipped from a tree that is otherwise
        // at its defaults.
        p.setValueNotifyingHost (old);
    }
}

TEST (ParameterBlockTest, ConvertsChoicesCountsSwitchesAndTheMasterLevel)
{
    struct Case
    {
        const char* id;
        float value;
        const char* field;
        double expected;
    };
    const Case cases[] = {
        { "f1_typ", 3.0f, "f1_typ", 3 },
        { "m7_mal", 3.0f, "m7_mal", 3 },
        { "lfo2_synk", 3.0f, "lfo2_synk", 3 },
        { "a_semi", -12.0f, "a_semi", -12 },
        { "b_okt", -3.0f, "b_okt", -3 },
        { "poly", 12.0f, "poly", 12 },
        { "steg_len", 5.0f, "steg_len", 5 },
        { "master", -3.0f, "master", 0.70795 },
        { "master", 0.0f, "master", 1.0 },
        { "master", 6.0f, "master", 1.99526 },
        { "master", -24.0f, "master", 0.0630957 },
        { "a_vrid", 3.0f, "a_vrid", 3 },
        { "a_vridm", 0.25f, "a_vridm", 0.25 },
        { "e3_loop", 1.0f, "e3_loop", 1 },
        { "e3_loop", 1.0f, "amp_loop", 0 },
        { "e3_loop", 1.0f, "e2_loop", 0 },
        { "lfo1_om", 1.0f, "lfo1_om", 1 },
        { "dl_pingpong", 0.0f, "dl_pingpong", 0 },
        { "lfo1_hast", 7.5f, "lfo1_hast", 7.5 },
        { "f1_frek", 0.33f, "f1_frek", 0.33 },
    };

    // A fresh tree for each case, so that an earlier case's setting cannot show up in a later
    // case's read.
    for (const auto& c : cases)
    {
        BoundTree tree;
        tree.host.set (c.id, c.value);
        EXPECT_NEAR (field (tree.read(), c.field), c.expected, 1e-4) << c.id << " = " << c.value;
    }

    // Exact equality: the read must produce the same float as decibelsToGain, and 0 dB must give
    // exactly 1.
    BoundTree tree;
    EXPECT_EQ (tree.read().masterGain, juce::Decibels::decibelsToGain (-3.0f));
    tree.host.set ("master", 0.0f);
    EXPECT_EQ (tree.read().masterGain, 1.0f);
}

// The cases show two rules. A non-finite raw value falls back to the layout default (f1_frek NaN
// gives 0.72, poly +inf gives 12, master NaN gives the -3 dB gain). A finite value is clamped to
// the range (f1_typ 42 gives the last of nine choices, 8; master -500 gives the -24 dB gain,
// 0.0631).
TEST (ParameterBlockTest, SanitisesRawValuesAHostOrStateWroteOutOfRangeOrNonFinite)
{
    // Raw values written directly, past the parameter objects, as a corrupt state or host could.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* id;
        float raw;
        double expected;
    };
    const Case cases[] = {
        { "f1_frek", kNaN, 0.72 },
        { "f2_frek", -kInf, 0.9 },
        { "poly", kInf, 12 },
        { "f1_typ", kNaN, 2 },
        { "a_tab", kNaN, 1 },
        { "master", kNaN, 0.70795 },
        { "dl_pingpong", kNaN, 1 },
        { "a_pos", 5.0f, 1.0 },
        { "a_pos", -5.0f, 0.0 },
        { "master", -500.0f, 0.0630957 },
        { "master", 40.0f, 1.99526 },
        { "f1_typ", 42.0f, 8 },
        { "f1_typ", -3.0f, 0 },
        { "m1_kalla", 25.0f, 19 },
        { "m1_mal", 30.0f, 26 },
        { "a_semi", 99.0f, 12 },
        { "a_uni", 0.0f, 1 },
        // Choices truncate toward zero, counts round halves away from zero.
        { "f1_typ", 3.7f, 3 },
        { "a_okt", 2.5f, 3 },
        { "a_okt", -2.5f, -3 },
        { "poly", 12.5f, 13 },
    };

    for (const auto& c : cases)
    {
        BoundTree tree;
        tree.writeRaw (c.id, c.raw);
        const auto block = tree.read();
        EXPECT_NEAR (field (block, c.id), c.expected, 1e-4) << c.id << " raw " << c.raw;
        // A single bad write must not leave any non-finite value in the block.
        for (const auto& [name, value] : flatten (block))
            EXPECT_TRUE (std::isfinite (value)) << name;
    }
}
