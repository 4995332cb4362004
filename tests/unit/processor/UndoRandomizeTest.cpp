/*
 * Tests the processor's randomize dice, spin and undo by comparing SoundSnapshot values taken
 * before and after each call. sectionIds is the reference table of the ids each named die may
 * change, neverRandomized lists the ids that no die owns, and alltIds derives what "allt" may
 * change by removing the macro-driven slots from the union of all sections. GestureRecorder
 * listens to the processor and confirms that every changed parameter was wrapped in balanced begin
 * and end gestures. The tests check confinement to a card, one undo step per throw, a single name
 * suffix, audible and playable ranges, a state round trip and the evenness of drawn choices.
 */
#include "tests/unit/processor/SoundSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{

// Eleven suffixes, so the "a" and "b" cards each yield eleven ids.
const char* const chamberSuffixes[] = { "tab", "pos", "vrid", "vridm", "okt", "semi", "fin", "niva", "uni", "det", "sprid" };

/** The parameters a die of the named card may change. */
juce::StringArray sectionIds (const juce::String& section)
{
    juce::StringArray ids;
    if (section == "a" || section == "b")
        for (auto* suffix : chamberSuffixes)
            ids.add (section + "_" + suffix);
    else if (section == "nav")
        ids.addArray ({ "nav_kvot", "nav_a", "nav_b", "b_till_a" });
    else if (section == "brus")
        ids.addArray ({ "brus", "brusfarg" });
    else if (section == "driv")
        ids.addArray ({ "driv_typ", "driv" });
    else if (section == "f1" || section == "f2")
        for (auto* suffix : { "typ", "frek", "res", "env", "key" })
            ids.add (section + "_" + suffix);
    else if (section == "amp" || section == "e2" || section == "e3")
        for (auto* suffix : { "_a", "_d", "_s", "_r" })
            ids.add (section + suffix);
    else if (section == "lfo1" || section == "lfo2")
        for (auto* suffix : { "_form", "_hast", "_synk", "_om" })
            ids.add (section + suffix);
    else if (section == "steg")
    {
        // Sixteen step ids followed by three more, nineteen in all.
        for (int n = 1; n <= 16; ++n)
            ids.add ("steg_" + juce::String (n));
        ids.addArray ({ "steg_len", "steg_takt", "steg_glid" });
    }
    else if (section == "sladdar")
        for (int slot = 0; slot < 16; ++slot)
            for (auto* field : { "kalla", "mal", "mangd" })
                ids.add (slotParamId (slot, field));
    else if (section == "chorus")
        ids.addArray ({ "ch_hast", "ch_djup", "ch_mix" });
    else if (section == "delay")
        ids.addArray ({ "dl_tid", "dl_aterk", "dl_ton", "dl_mix", "dl_pingpong" });
    else if (section == "reverb")
        ids.addArray ({ "rv_storlek", "rv_damp", "rv_mix" });

    // The f1/f2 branch above has already matched, so extra ids that fit no suffix pattern are
    // appended here after the chain.
    if (section == "f2")
        ids.add ("rutt");
    if (section == "e3")
        ids.add ("e3_loop");
    // Any unknown name returns an empty list, so every change it allowed would fail the
    // confinement check.
    return ids;
}

// "allt" is deliberately absent: it is judged as the union of these seventeen sections through
// alltIds.
const char* const sections[] = { "a", "b", "nav", "brus", "driv", "f1", "f2", "amp", "e2", "e3", "lfo1", "lfo2", "steg", "sladdar", "chorus", "delay", "reverb" };

juce::StringArray neverRandomized()
{
    // Eight ids plus makro1..makro8 make sixteen ids that no section in the table lists.
    juce::StringArray ids { "rostlage", "glid", "bojning", "poly", "niva", "anslag", "bredd", "master" };
    for (int k = 1; k <= 8; ++k)
        ids.add ("makro" + juce::String (k));
    return ids;
}

/** What "allt" may change: every section, less the slots that a macro drives. */
juce::StringArray alltIds (const SoundSnapshot& before)
{
    juce::StringArray ids;
    for (auto* section : sections)
        ids.addArray (sectionIds (section));
    // Slots are judged by their source in the state before the throw; a source of 12 or more
    // removes all three of that slot's fields.
    for (int slot = 0; slot < 16; ++slot)
        if (before.value (slotParamId (slot, "kalla")) >= 12.0f)
            for (auto* field : { "kalla", "mal", "mangd" })
                ids.removeString (slotParamId (slot, field));
    return ids;
}

/** Gestures a host sees, by parameter index. */
struct GestureRecorder final : juce::AudioProcessorListener
{
    // Counts are kept per parameter index, so comparing the two maps checks both which indices
    // were seen and how often.
    std::map<int, int> begins, ends;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    ::testing::AssertionResult coveredEveryChange (const juce::StringArray& changed) const
    {
        // An id that indexOf cannot find maps to -1, which never has a begin, so it also fails.
        for (const auto& id : changed)
            if (begins.count (parameterIdsInOrder().indexOf (id)) == 0)
                return ::testing::AssertionFailure() << id << " changed without a gesture";
        // Fails on an end without a begin, a begin without an end, or differing counts for one
        // index.
        if (begins != ends)
            return ::testing::AssertionFailure() << "unbalanced gestures";
        return ::testing::AssertionSuccess();
    }
};

juce::String withSuffixOnce (const juce::String& name, const juce::String& suffix)
{
    // Appends the suffix only when it is missing, so "X (slump)" stays "X (slump)" after repeated
    // throws.
    return name.endsWith (suffix) ? name : name + suffix;
}

bool isContinuous (VelkorProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.apvts.getParameter (id);
    // Choice, int and bool parameters fail the cast; a float parameter with a positive interval
    // snaps to steps, so it is not continuous either.
    return dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr && parameter->getNormalisableRange().interval <= 0.0f;
}

} // namespace

TEST (UndoRandomizeTest, SectionTableCoversEveryParameterOnce)
{
    // Guards the table the other tests judge by.
    juce::StringArray all = neverRandomized();
    for (auto* section : sections)
        all.addArray (sectionIds (section));
    // The size check, followed by the check that no duplicates were removed, shows that no id is
    // listed twice; the loop below shows that every real id is listed, so the table covers the
    // parameters exactly.
    EXPECT_EQ (all.size(), kNumParameters);
    all.removeDuplicates (false);
    EXPECT_EQ (all.size(), kNumParameters);
    for (const auto& id : parameterIdsInOrder())
        EXPECT_TRUE (all.contains (id)) << id;
}

class RandomizeSectionTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P (RandomizeSectionTest, ChangesOnlyItsOwnParametersAsOneUndoStep)
{
    const juce::String section = GetParam();
    const auto allowed = sectionIds (section);
    bool anyChange = false;

    // Three presets with three throws each give the nine throws counted at the end.
    for (int start : { 0, 77, 250 })
    {
        VelkorProcessor processor;
        processor.loadFactoryPreset (start);
        GestureRecorder gestures;
        processor.addListener (&gestures);

        SoundSnapshot before;
        for (int run = 0; run < 3; ++run)
        {
            SCOPED_TRACE (testing::Message() << "preset " << start << " run " << run);
            // before is reassigned on every run, so after the loop it holds the state before the
            // last throw, which one undo must restore.
            before = SoundSnapshot::of (processor);
            // Assigning a fresh recorder rather than constructing a new one keeps the address
            // registered with the processor, while discarding the previous throw's counts.
            gestures = {};

            processor.randomizeSection (section);

            const auto after = SoundSnapshot::of (processor);
            const auto changed = changedIds (before, after);
            for (const auto& id : changed)
                EXPECT_TRUE (allowed.contains (id)) << id << " is not in \"" << section << "\"";
            EXPECT_TRUE (gestures.coveredEveryChange (changed));
            anyChange = anyChange || ! changed.isEmpty();

            // Each throw must add exactly one undo level, however many parameters it changed.
            EXPECT_EQ (after.undoDepth, before.undoDepth + 1);
            EXPECT_EQ (after.name, withSuffixOnce (before.name, " (slump)"));
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ (after.macroNames[k], before.macroNames[k]);
        }

        processor.undo();
        const auto undone = SoundSnapshot::of (processor);
        EXPECT_TRUE (sameValues (before, undone));
        EXPECT_TRUE (sameNames (before, undone));
        processor.removeListener (&gestures);
    }
    // Only the nine throws together must change something; a single throw is allowed to leave
    // every value as it was.
    EXPECT_TRUE (anyChange) << "nine dice throws changed nothing";
}

// Each instance is named after its section string, so a failure names the die.
INSTANTIATE_TEST_SUITE_P (EveryDie, RandomizeSectionTest, ::testing::ValuesIn (sections), [] (const auto& test) { return std::string (test.param); });

TEST (UndoRandomizeTest, EverythingKeepsMacrosTheirNamesAndTheSlotsTheyDrive)
{
    // The preset whose macros drive the most slots.
    int richest = 0, most = -1;
    // For each factory preset, later entries for the same id override earlier ones before the
    // macro sources are counted.
    for (size_t i = 0; i < factoryPresets().size(); ++i)
    {
        std::map<juce::String, float> last;
        for (const auto& v : factoryPresets()[i].values)
            last[v.paramID] = v.value;
        int n = 0;
        for (const auto& [id, v] : last)
            n += id.endsWith ("_kalla") && v >= 12.0f ? 1 : 0;
        // The strict comparison keeps the first preset that reaches the maximum.
        if (n > most)
        {
            most = n;
            richest = (int) i;
        }
    }
    // At least two macro slots are needed for the exclusion of slots in alltIds to be tested
    // meaningfully.
    ASSERT_GE (most, 2);

    VelkorProcessor processor;
    processor.loadFactoryPreset (richest);
    // Sets makroK to 0.1 × K (makro3 = 0.3, for example), so the macros hold distinct values that
    // "allt" must leave untouched.
    for (int k = 1; k <= 8; ++k)
        hostSets (processor, "makro" + juce::String (k), 0.1f * (float) k);
    const juce::String macros[8] = { "ETT", juce::String::fromUTF8 ("TV\xc3\x85"), "TRE", "FYRA", "FEM", "SEX", "SJU", juce::String::fromUTF8 ("\xc3\x85TTA") };
    processor.setPresetNames ("Makroljud", macros);
    GestureRecorder gestures;
    processor.addListener (&gestures);

    for (int run = 0; run < 8; ++run)
    {
        SCOPED_TRACE (testing::Message() << "run " << run);
        const auto before = SoundSnapshot::of (processor);
        gestures = {};
        processor.randomizeSection ("allt");
        const auto after = SoundSnapshot::of (processor);

        const auto allowed = alltIds (before);
        const auto changed = changedIds (before, after);
        for (const auto& id : changed)
            EXPECT_TRUE (allowed.contains (id)) << id;
        // An "allt" throw must change more than twenty ids, not just a few.
        EXPECT_GT (changed.size(), 20);
        EXPECT_TRUE (gestures.coveredEveryChange (changed));
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (after.macroNames[k], before.macroNames[k]);
        // Eight runs on the same sound still carry exactly one suffix.
        EXPECT_EQ (after.name, "Makroljud (slump)");
        EXPECT_EQ (after.undoDepth, before.undoDepth + 1);
    }
    processor.removeListener (&gestures);
}

TEST (UndoRandomizeTest, RandomSoundsStayAudible)
{
    // Each die is thrown with every other sound source off: only its own source can sound.
    struct Case
    {
        const char* section;
        std::vector<const char*> silenced;
        bool confined; // the noise die's confinement has a test of its own
    };
    const Case cases[] = {
        { "a", { "b_niva", "brus" }, true },
        { "b", { "a_niva", "brus" }, true },
        { "brus", { "a_niva", "b_niva" }, false },
        { "allt", { "a_niva", "b_niva", "brus" }, false },
    };
    for (const auto& c : cases)
    {
        VelkorProcessor processor;
        for (int run = 0; run < 30; ++run)
        {
            SCOPED_TRACE (testing::Message() << c.section << " run " << run);
            // The silenced ids are reset on every run, because the previous throw, "allt" in
            // particular, may have raised them.
            for (auto* id : c.silenced)
                hostSets (processor, id, 0.0f);
            const auto before = SoundSnapshot::of (processor);
            processor.randomizeSection (c.section);
            const auto s = SoundSnapshot::of (processor);
            // At least one of the three source ids must come out above zero after the throw.
            ASSERT_TRUE (s.value ("a_niva") > 0.0f || s.value ("b_niva") > 0.0f || s.value ("brus") > 0.0f);
            if (c.confined)
            {
                for (const auto& id : changedIds (before, s))
                {
                    ASSERT_TRUE (sectionIds (c.section).contains (id)) << id;
                }
            }
        }
    }

    for (auto* section : { "delay", "allt" })
    {
        VelkorProcessor processor;
        for (int run = 0; run < 30; ++run)
        {
            // Starts each throw from a high dl_aterk of 0.95; after a delay or "allt" throw it
            // must be at most 0.6, allowing for float error.
            hostSets (processor, "dl_aterk", 0.95f);
            processor.randomizeSection (section);
            ASSERT_LE (SoundSnapshot::of (processor).value ("dl_aterk"), 0.6f + 1.0e-6f) << section << " run " << run;
        }
    }
}

TEST (UndoRandomizeTest, NoiseDieAloneKeepsTheSoundAudibleWithinItsCard)
{
    VelkorProcessor processor;
    for (int run = 0; run < 30; ++run)
    {
        // Both are zeroed before every throw, so only brus can make the sound audible, and it must
        // come out above zero.
        hostSets (processor, "a_niva", 0.0f);
        hostSets (processor, "b_niva", 0.0f);
        const auto before = SoundSnapshot::of (processor);
        processor.randomizeSection ("brus");
        const auto after = SoundSnapshot::of (processor);
        EXPECT_GT (after.value ("brus"), 0.0f) << "run " << run;
        for (const auto& id : changedIds (before, after))
            EXPECT_TRUE (sectionIds ("brus").contains (id)) << id << " run " << run;
    }
}

TEST (UndoRandomizeTest, EnvelopesStayWithinPlayableTimes)
{
    // Bounds are widened by a relative 1e-4, so an upper bound of 0.3 accepts up to 0.30003.
    auto within = [] (float v, float lo, float hi) { return v >= lo * (1.0f - 1.0e-4f) && v <= hi * (1.0f + 1.0e-4f); };

    std::map<juce::String, int> longAttacks;
    for (juce::String section : { "amp", "e2", "e3", "allt" })
    {
        VelkorProcessor processor;
        for (int run = 0; run < 60; ++run)
        {
            processor.randomizeSection (section);
            const auto s = SoundSnapshot::of (processor);
            for (juce::String stem : { "amp", "e2", "e3" })
            {
                // A single-envelope die is checked only on its own envelope; "allt" is checked on
                // all three.
                if (section != stem && section != "allt")
                    continue;
                SCOPED_TRACE (testing::Message() << section << " run " << run << " " << stem);
                const float attack = s.value (stem + "_a");
                // amp attacks must stay within 0.001..0.3, while e2 and e3 attacks may instead
                // fall within 0.5..1.5, which counts as long.
                const bool isLong = attack > 0.3f * (1.0f + 1.0e-4f);
                if (isLong)
                    ++longAttacks[stem];
                EXPECT_TRUE (stem == "amp" ? within (attack, 0.001f, 0.3f) : (within (attack, 0.001f, 0.3f) || within (attack, 0.5f, 1.5f))) << attack;
                EXPECT_TRUE (within (s.value (stem + "_d"), 0.2f, 1.5f)) << s.value (stem + "_d");
                EXPECT_TRUE (within (s.value (stem + "_s"), 0.3f, 1.0f)) << s.value (stem + "_s");
                EXPECT_TRUE (within (s.value (stem + "_r"), 0.05f, 1.2f)) << s.value (stem + "_r");
            }
        }
    }
    // A quarter of the e2 and e3 throws are long; 120 throws each without one would be a fault.
    EXPECT_GT (longAttacks["e2"], 0);
    EXPECT_GT (longAttacks["e3"], 0);
    EXPECT_EQ (longAttacks["amp"], 0);
}

TEST (UndoRandomizeTest, UnknownSectionChangesNothing)
{
    VelkorProcessor processor;
    processor.loadFactoryPreset (30);
    // Case changes, leading or trailing spaces, the empty string and near-miss names are all
    // unknown and must change nothing.
    for (auto* section : { "", "ALLT", "A", "x", "a ", " allt", "makro", "sladd" })
    {
        const auto before = SoundSnapshot::of (processor);
        processor.randomizeSection (section);
        EXPECT_TRUE (unchanged (before, SoundSnapshot::of (processor))) << "\"" << section << "\"";
    }
}

TEST (UndoRandomizeTest, NamesCarryOneSuffixAndUndoTakesItBack)
{
    VelkorProcessor processor;
    // Four throws, one die repeated, leave the default name with a single suffix.
    for (auto* section : { "f1", "allt", "a", "f1" })
    {
        processor.randomizeSection (section);
        EXPECT_EQ (SoundSnapshot::of (processor).name, "Ren Velkor (slump)") << section;
    }

    // spin replaces the name with its factory preset's name plus " (snurrad)", dropping "
    // (slump)".
    processor.spin();
    const auto spun = SoundSnapshot::of (processor);
    EXPECT_EQ (spun.name, factoryPresets()[(size_t) spun.program].name + " (snurrad)");

    // Four throws and one spin make five undo steps, which return the name and leave an empty undo
    // stack.
    for (int i = 0; i < 5; ++i)
        processor.undo();
    EXPECT_EQ (SoundSnapshot::of (processor).name, "Ren Velkor");
    EXPECT_EQ (processor.getUndoDepth(), 0);
}

// A name at or near the cap a restored state's name is cut to keeps within it with its suffix, so
// the randomized sound saves and restores whole.
TEST (UndoRandomizeTest, ASuffixedNameKeepsWithinTheNameCap)
{
    constexpr int cap = VelkorProcessor::kMaxNameLength;
    // At the cap the suffixed name is cut back to the bare name; at cap - 3 it becomes the name
    // followed by " (s", eight suffix characters cut to three.
    for (const int length : { cap, cap - 3 })
    {
        SCOPED_TRACE (length);
        VelkorProcessor processor;
        const auto name = juce::String::repeatedString ("n", length);
        processor.setPresetNames (name, nullptr);
        processor.randomizeSection ("f1");
        const auto randomized = processor.getSoundName();
        EXPECT_EQ (randomized, (name + " (slump)").substring (0, cap));

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        VelkorProcessor restored;
        // A fresh processor restored from the saved state must report the same cut name.
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored.getSoundName(), randomized);
    }
}

TEST (UndoRandomizeTest, SpinLoadsASlightlyNudgedFactoryPresetAsOneUndoStep)
{
    VelkorProcessor processor;
    processor.loadFactoryPreset (8);
    // The edit made after loading puts the starting state off its preset, so the final undo must
    // restore that edit as well.
    hostSets (processor, "a_pos", 0.61f);
    const auto first = SoundSnapshot::of (processor);

    std::vector<SoundSnapshot> history { first };
    std::set<int> programs;
    for (int run = 0; run < 10; ++run)
    {
        SCOPED_TRACE (testing::Message() << "spin " << run);
        processor.spin();
        const auto s = SoundSnapshot::of (processor);
        ASSERT_GE (s.program, 0);
        ASSERT_LT (s.program, 297);
        programs.insert (s.program);

        // Depth grows by one per spin but stops at kMaxUndoSnapshots.
        EXPECT_EQ (s.undoDepth, std::min<size_t> (history.back().undoDepth + 1, VelkorProcessor::kMaxUndoSnapshots));
        EXPECT_EQ (s.name, factoryPresets()[(size_t) s.program].name + " (snurrad)");
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (s.macroNames[k], shownMacroName (s.program, k));

        // Copies the snapshot and swaps in the preset's factory values, so changedIds lists only
        // the ids the spin nudged.
        auto preset = s;
        preset.values = factoryValues (processor, s.program);
        const auto nudged = changedIds (preset, s);
        EXPECT_LE (nudged.size(), 16) << nudged.joinIntoString (" ");
        for (const auto& id : nudged)
        {
            EXPECT_TRUE (isContinuous (processor, id)) << id << " is not continuous";
            auto* parameter = processor.apvts.getParameter (id);
            // Each nudge must move the value by at most a quarter of the parameter's normalized
            // 0..1 range.
            EXPECT_LE (std::abs (parameter->convertTo0to1 (s.value (id)) - parameter->convertTo0to1 (preset.value (id))), 0.25f) << id;
        }
        history.push_back (s);
    }
    EXPECT_GT (programs.size(), 1u) << "ten spins gave one preset";

    // Undoes from the newest entry back, so each undo must match the entry before it, ending at
    // the hand-edited first state.
    for (size_t i = history.size() - 1; i > 0; --i)
    {
        processor.undo();
        const auto undone = SoundSnapshot::of (processor);
        EXPECT_TRUE (sameValues (history[i - 1], undone)) << "undo to " << i - 1;
        EXPECT_TRUE (sameNames (history[i - 1], undone));
        EXPECT_EQ (undone.program, history[i - 1].program);
    }
}

TEST (UndoRandomizeTest, EverythingDrawsWholeChoicesEvenlyAndNeverAddsAMacroSlot)
{
    // Each drawn choice, pooled where two parameters share a list: every legal value comes up
    // equally often, and no other value at all.
    struct Pool
    {
        const char* name;
        std::vector<const char*> ids;
        int low, high;
        std::map<int, int> counts;
    };
    // Ranges are inclusive; tables 0..23 gives 24 legal values. The two slot pools have no ids and
    // are filled by the slot loop below.
    Pool pools[] = {
        { "tables", { "a_tab", "b_tab" }, 0, 23, {} },
        { "LFO forms", { "lfo1_form", "lfo2_form" }, 0, 6, {} },
        { "drive types", { "driv_typ" }, 0, 4, {} },
        { "delay times", { "dl_tid" }, 0, 6, {} },
        { "slot sources", {}, 1, 11, {} },
        { "slot targets", {}, 1, 23, {} },
    };
    auto& sources = pools[4].counts;
    auto& targets = pools[5].counts;

    VelkorProcessor processor; // "Ren Velkor": one slot driven by a macro
    // A fixed seed keeps the 10000 throws and their counts reproducible.
    processor.setRandomSeed (20261213);
    // Reads the plain parameter value rounded to the nearest integer, which is the drawn choice.
    auto raw = [&processor] (const juce::String& id) { return (int) std::lround (processor.apvts.getRawParameterValue (id)->load()); };
    auto macroSlots = [&raw] {
        std::set<int> slots;
        for (int slot = 0; slot < 16; ++slot)
            if (raw (slotParamId (slot, "kalla")) >= 12)
                slots.insert (slot);
        return slots;
    };
    auto lastMacroSlots = macroSlots();
    ASSERT_FALSE (lastMacroSlots.empty());
    int newMacroSlots = 0;

    for (int run = 0; run < 10000; ++run)
    {
        processor.randomizeSection ("allt");
        for (auto& pool : pools)
            for (auto* id : pool.ids)
                ++pool.counts[raw (id)];
        for (int slot = 0; slot < 16; ++slot)
        {
            const int source = raw (slotParamId (slot, "kalla"));
            // Only sources 1..11 are counted; sources of 12 or more are macro slots, tracked
            // separately.
            if (source > 0 && source < 12)
            {
                ++sources[source];
                ++targets[raw (slotParamId (slot, "mal"))];
            }
        }
        const auto now = macroSlots();
        // std::includes needs sorted ranges, which std::set provides; every macro slot from the
        // previous run must still be present.
        EXPECT_TRUE (std::includes (now.begin(), now.end(), lastMacroSlots.begin(), lastMacroSlots.end())) << "a macro slot was lost in run " << run;
        // A net count of slots gained; since no slot may be lost, any gain leaves the total above
        // zero.
        newMacroSlots += (int) now.size() - (int) lastMacroSlots.size();
        lastMacroSlots = now;
    }
    EXPECT_EQ (newMacroSlots, 0);

    for (const auto& pool : pools)
    {
        SCOPED_TRACE (pool.name);
        const int legal = pool.high - pool.low + 1;
        int total = 0;
        for (const auto& [value, count] : pool.counts)
        {
            EXPECT_TRUE (value >= pool.low && value <= pool.high) << value << " drawn " << count << " times";
            total += count;
        }
        // Tables, for example, get 10000 × 2 = 20000 draws over 24 values, a mean of about 833, so
        // each count must lie within about 667..1000.
        const double mean = (double) total / legal;
        for (int value = pool.low; value <= pool.high; ++value)
        {
            // A legal value that was never drawn counts as zero and so fails the nearness check.
            const int count = pool.counts.count (value) != 0 ? pool.counts.at (value) : 0;
            EXPECT_NEAR (count, mean, 0.2 * mean) << "value " << value;
        }
    }
}
