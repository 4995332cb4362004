/*
 * Tests the processor's factory program list of 297 presets: every index loads its values over the
 * defaults along with its names, indices outside the list change nothing, and undo keeps a 24-step
 * history. It also checks that setParameterValue clamps and snaps, that empty macro names default,
 * and which program changes reach an AudioProcessorListener and on which thread.
 * holdsFactoryPreset builds the expected SoundSnapshot from the preset list through factoryValues
 * and shownMacroName. Most tests take a snapshot before and after a step and compare the two with
 * unchanged.
 */
#include "tests/unit/processor/SoundSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

namespace
{

::testing::AssertionResult holdsFactoryPreset (VelkorProcessor& processor, int index)
{
    // Starting from the processor's own snapshot makes namesVersion and undoDepth, which a preset
    // does not fix, compare equal. Only the values and names are replaced by what the list says.
    auto now = SoundSnapshot::of (processor);
    SoundSnapshot expected = now;
    expected.values = factoryValues (processor, index);
    expected.name = factoryPresets()[(size_t) index].name;
    for (int k = 0; k < 8; ++k)
        expected.macroNames[k] = shownMacroName (index, k);

    // The program is checked first, so a wrong index is reported as such rather than as a long
    // list of differing values.
    if (now.program != index)
        return ::testing::AssertionFailure() << "program " << now.program << ", wanted " << index;
    // The failure text gets the preset index appended, so a failing iteration in a loop over
    // presets can be told apart.
    if (auto values = sameValues (expected, now); ! values)
        return values << " (preset " << index << ")";
    return sameNames (expected, now) << " (preset " << index << ")";
}

} // namespace

TEST (ProgramsTest, NewProcessorHoldsTheFirstPresetWithNothingToUndo)
{
    VelkorProcessor processor;
    // A fresh processor holds preset 0 but has no undo step for it, so the first load in a session
    // has nothing to undo.
    EXPECT_TRUE (holdsFactoryPreset (processor, 0));
    const auto s = SoundSnapshot::of (processor);
    EXPECT_EQ (s.name, "Ren Velkor");
    EXPECT_EQ (s.macroNames[0], "FILTER");
    EXPECT_EQ (s.macroNames[7], "MAKRO 8");
    EXPECT_EQ (s.undoDepth, 0u);
}

TEST (ProgramsTest, EveryPresetLoadsOverDefaultsWhateverCameBefore)
{
    // One processor walks the whole list, so a value left over from the previous preset shows.
    VelkorProcessor processor;
    // The list holds indices 0..296, and the other tests index against that count.
    ASSERT_EQ (processor.getNumPrograms(), 297);
    // The walk runs from the last preset down on one processor. Each load must start from
    // defaults, so a value set by a later preset and missing from an earlier one shows up as a
    // difference.
    for (int index = 296; index >= 0; --index)
    {
        processor.loadFactoryPreset (index);
        ASSERT_TRUE (holdsFactoryPreset (processor, index));
        ASSERT_EQ (processor.getProgramName (index), factoryPresets()[(size_t) index].name);
        // Every preset in the list has a name to show a host.
        ASSERT_TRUE (processor.getProgramName (index).isNotEmpty()) << index;
    }
}

TEST (ProgramsTest, ProgramIndexOutsideTheListIsIgnored)
{
    struct Case
    {
        int index;
        bool loads;
    };
    // -1 and 297 sit just outside 0..296, and the extremes of int test the bounds check far from
    // the list.
    const Case cases[] = { { -1, false }, { 0, true }, { 296, true }, { 297, false }, { std::numeric_limits<int>::min(), false }, { std::numeric_limits<int>::max(), false } };

    // The host's setCurrentProgram and the editor's loadFactoryPreset are held to the same rule.
    for (bool viaHost : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "index " << c.index << (viaHost ? " via setCurrentProgram" : " via loadFactoryPreset"));
            VelkorProcessor processor;
            // loadAndEdit moves a_pos off preset 7. Reloading preset 7 would then still show as a
            // change in values.
            loadAndEdit (processor, 7);
            const auto before = SoundSnapshot::of (processor);

            if (viaHost)
                processor.setCurrentProgram (c.index);
            else
                processor.loadFactoryPreset (c.index);

            const auto after = SoundSnapshot::of (processor);
            if (c.loads)
            {
                EXPECT_TRUE (holdsFactoryPreset (processor, c.index));
                EXPECT_EQ (processor.getCurrentProgram(), c.index);
                // A valid load adds exactly one undo step and raises namesVersion.
                EXPECT_EQ (after.undoDepth, before.undoDepth + 1);
                EXPECT_GT (after.namesVersion, before.namesVersion);
            }
            else
            {
                // An invalid index must leave values, names, program, namesVersion and undo depth
                // exactly as they were.
                EXPECT_TRUE (unchanged (before, after));
            }
        }
}

TEST (ProgramsTest, ProgramNamesAreEmptyOnlyOutsideTheList)
{
    VelkorProcessor processor;
    EXPECT_EQ (processor.getProgramName (-1), "");
    EXPECT_EQ (processor.getProgramName (297), "");
    EXPECT_EQ (processor.getProgramName (0), "Ren Velkor");
    EXPECT_EQ (processor.getProgramName (1), "Sjuk Puls");
    EXPECT_EQ (processor.getProgramName (56), "Tung Tunnel 2");

    // A host cannot rename programs.
    processor.changeProgramName (3, "Ny");
    // changeProgramName must leave the list's name in place.
    EXPECT_EQ (processor.getProgramName (3), factoryPresets()[3].name);
}

TEST (ProgramsTest, ThirtyLoadsKeepTheLatestTwentyFourUndoSteps)
{
    VelkorProcessor processor;
    std::vector<int> loaded;
    std::vector<int> versions;
    for (int i = 1; i <= 30; ++i)
    {
        // (i * 37 + 3) % 297 spreads thirty loads over the list: i = 1 gives 40, and i = 8 gives
        // 299 % 297 = 2.
        loaded.push_back ((i * 37 + 3) % 297);
        processor.loadFactoryPreset (loaded.back());
        versions.push_back (processor.namesVersion.load());
    }
    // Thirty loads push thirty steps, but only the latest 24 are kept.
    ASSERT_EQ (processor.getUndoDepth(), 24);

    // After j undos the sound is the one after load 30 - j; the oldest step is the sound before
    // the seventh load.
    for (int j = 1; j <= 24; ++j)
    {
        const int versionBefore = processor.namesVersion.load();
        processor.undo();
        ASSERT_EQ (processor.getUndoDepth(), 24 - j) << "undo must not take a step of its own";
        // After j undos the sound is that of loaded[29 - j]: j = 1 gives loaded[28], the 29th
        // load, and j = 24 gives loaded[5], the sixth load.
        ASSERT_TRUE (holdsFactoryPreset (processor, loaded[(size_t) (29 - j)])) << "after undo " << j;
        ASSERT_GT (processor.namesVersion.load(), versionBefore) << "the editor resynchronises on the counter";
    }
    // The oldest kept step is therefore the sound of the sixth load, the one that was in place
    // before the seventh.
    EXPECT_EQ (processor.getCurrentProgram(), loaded[5]);

    const auto before = SoundSnapshot::of (processor);
    // With the history empty, undo must change nothing, not even namesVersion.
    processor.undo();
    EXPECT_TRUE (unchanged (before, SoundSnapshot::of (processor)));
}

TEST (ProgramsTest, UndoRestoresEditedValuesAndNames)
{
    VelkorProcessor processor;
    processor.loadFactoryPreset (12);
    hostSets (processor, "f1_frek", 0.2f);
    // Only three macro names are given. The other five are empty strings and show as "MAKRO k", as
    // checked for index 1 below.
    const juce::String macros[8] = { juce::String::fromUTF8 ("F\xc3\x84RG"), "", "TRE" };
    processor.setPresetNames (juce::String::fromUTF8 ("L\xc3\xa5ngt ljud"), macros);
    const auto edited = SoundSnapshot::of (processor);

    // Loading 200 pushes a step that holds the edited sound. Undo must bring back the edited
    // value, both kinds of name and program 12.
    processor.loadFactoryPreset (200);
    processor.undo();

    const auto restored = SoundSnapshot::of (processor);
    EXPECT_TRUE (sameValues (edited, restored));
    EXPECT_TRUE (sameNames (edited, restored));
    EXPECT_EQ (restored.program, 12);
    EXPECT_EQ (restored.macroNames[1], "MAKRO 2");
}

TEST (ProgramsTest, SetParameterValueClampsSnapsAndIgnoresUnknownIds)
{
    struct Case
    {
        const char* id;
        float given;
        float stored;
    };
    // These expectations rest on the layout's ranges: poly 12.4 snaps to 12, master clamps to 6
    // and -24 and snaps -3.04 to -3, a_tab clamps to 23, dl_aterk clamps to 0.95, and e3_loop 0.7
    // rounds to 1.
    const Case cases[] = {
        { "poly", 12.4f, 12.0f },
        { "master", 9.0f, 6.0f },
        { "master", -30.0f, -24.0f },
        { "master", -3.04f, -3.0f },
        { "a_okt", 2.6f, 3.0f },
        { "a_tab", 30.0f, 23.0f },
        { "dl_aterk", 1.0f, 0.95f },
        { "f1_frek", -0.5f, 0.0f },
        { "e3_loop", 0.7f, 1.0f },
    };

    VelkorProcessor processor;
    // The cases run in sequence on one processor, and each checks only its own id.
    for (const auto& c : cases)
    {
        processor.setParameterValue (c.id, c.given);
        EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.stored, 1.0e-5f) << c.id << " " << c.given;
    }

    const auto before = SoundSnapshot::of (processor);
    // An unknown or empty id must be ignored without touching names, the undo depth or
    // namesVersion.
    processor.setParameterValue ("no_such_id", 0.5f);
    processor.setParameterValue ("", 0.5f);
    EXPECT_TRUE (unchanged (before, SoundSnapshot::of (processor)));
}

TEST (ProgramsTest, ResetLeavesProgramNamesAndUndoAlone)
{
    VelkorProcessor processor;
    processor.loadFactoryPreset (9);
    const auto before = SoundSnapshot::of (processor);

    processor.resetAllParametersToDefault();

    auto expected = before;
    // Only the values may move, each to its default; program, names, namesVersion and undo depth
    // must stay as preset 9 left them.
    for (size_t i = 0; i < expected.values.size(); ++i)
        expected.values[i] = defaultValue (processor, parameterIdsInOrder()[(int) i]);
    EXPECT_TRUE (unchanged (expected, SoundSnapshot::of (processor)));
}

TEST (ProgramsTest, EmptyMacroNamesShowTheMacroNumber)
{
    VelkorProcessor processor;
    const int version = processor.namesVersion.load();

    // A null macro array makes every macro name take its default "MAKRO k".
    processor.setPresetNames ("Ett", nullptr);
    auto s = SoundSnapshot::of (processor);
    EXPECT_EQ (s.name, "Ett");
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (s.macroNames[k], "MAKRO " + juce::String (k + 1));
    // Each setPresetNames call raises namesVersion by exactly one.
    EXPECT_EQ (s.namesVersion, version + 1);

    const juce::String some[8] = { "", "SVEP", "", "", "", "", "", "SLUT" };
    // An empty macro entry defaults the same way; a given entry replaces only its own slot.
    processor.setPresetNames ("", some);
    s = SoundSnapshot::of (processor);
    EXPECT_EQ (s.macroNames[0], "MAKRO 1");
    EXPECT_EQ (s.macroNames[1], "SVEP");
    EXPECT_EQ (s.macroNames[7], "SLUT");
    EXPECT_EQ (s.namesVersion, version + 2);
}

namespace
{

/** The program changes a host hears of: the program and the sound's name current at each
    announcement, and whether any came on a thread other than the message thread. */
struct ProgramListener final : juce::AudioProcessorListener
{
    // One entry per announcement that reports programChanged. Other announcements are ignored, so
    // parameter traffic does not count.
    std::vector<int> programs;
    std::vector<juce::String> names;
    bool offMessageThread = false;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (! details.programChanged)
            return;
        // Once any announcement arrives off the message thread, the flag stays set.
        offMessageThread = offMessageThread || ! juce::MessageManager::existsAndIsCurrentThread();
        programs.push_back (processor->getCurrentProgram());
        juce::String name, macros[8];
        // Names are read while the announcement is being handled, so the test sees what a host
        // that reads names when told would find.
        static_cast<VelkorProcessor*> (processor)->getNames (name, macros);
        names.push_back (name);
    }
};

} // namespace

// A host's own restore is not announced: the host reads the program back itself.
TEST (ProgramsTest, EveryProgramChangeButAHostsRestoreIsAnnouncedToTheHostOnTheMessageThread)
{
    // The state for the host-restore check is taken from a separate processor before any listener
    // exists.
    const auto state77 = stateOfProgram (77);
    // The preset file holds program 40's state as plain XML. TemporaryFile deletes it when the
    // test ends.
    juce::TemporaryFile presetFile (".velkor");
    {
        const auto state40 = stateOfProgram (40);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state40.getData(), (int) state40.getSize());
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (xml->writeTo (presetFile.getFile()));
    }

    VelkorProcessor processor;
    // A fixed seed makes spin act the same way on every run.
    processor.setRandomSeed (5);
    ProgramListener listener;
    processor.addListener (&listener);

    // The steps run in order on one processor, and each starts from the program the previous step
    // left: 12, 13, spin's result, the undo of the spin, then the user preset.
    const std::pair<const char*, std::function<void()>> steps[] = {
        { "a preset picked in the editor", [&] { processor.loadFactoryPreset (12); } },
        { "a host program change", [&] { processor.setCurrentProgram (13); } },
        { "spin", [&] { processor.spin(); } },
        { "undo", [&] { processor.undo(); } },
        { "a user preset", [&] { processor.loadUserPreset (presetFile.getFile()); } },
    };
    for (const auto& [what, step] : steps)
    {
        SCOPED_TRACE (what);
        const int before = processor.getCurrentProgram();
        // The lists are cleared per step, so each step is judged only by its own announcements.
        listener.programs.clear();
        listener.names.clear();
        step();
        // This guards against a step that changes nothing and so trivially meets the
        // one-announcement check below.
        ASSERT_NE (processor.getCurrentProgram(), before) << "the step must change the program";
        // Each step must produce exactly one announcement, and it must carry the new program.
        EXPECT_EQ (listener.programs, std::vector<int> { processor.getCurrentProgram() });
        // A host that reads the names when told finds the new sound's, spin's mark included.
        EXPECT_EQ (listener.names, std::vector<juce::String> { SoundSnapshot::of (processor).name });
    }

    listener.programs.clear();
    // A host's own restore sets program 77 but must not be announced.
    processor.setStateInformation (state77.getData(), (int) state77.getSize());
    EXPECT_EQ (processor.getCurrentProgram(), 77);
    EXPECT_TRUE (listener.programs.empty());

    // A host that changes the program on a thread of its own hears of it on the message thread.
    std::thread host ([&] { processor.setCurrentProgram (200); });
    // The thread is joined before the loop is pumped, so the announcement can only arrive through
    // the message loop.
    host.join();
    // It comes a little later (the announcer's delay), whenever the message loop runs.
    for (int waited = 0; listener.programs.empty() && waited < 5000; waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // The loop is pumped in 10 ms slices for up to 5 s, until one announcement of 200 arrives.
    EXPECT_EQ (listener.programs, std::vector<int> { 200 });
    // The change came from another thread, but it must reach the listener on the message thread.
    EXPECT_FALSE (listener.offMessageThread);

    // The listener is destroyed before the processor, so it is removed first.
    processor.removeListener (&listener);
}
