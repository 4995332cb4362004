/*
 * Drives a VelkorContent editor against a real VelkorProcessor, pumping the message loop by hand.
 * The fixture isolates the home folder, forces Swedish, sizes the editor to 1100 by 720 and runs
 * one timer tick, so each test starts from a synced view. Tests call onClick handlers, set combo
 * selections with synchronous notification and call timerCallback to make the editor catch up with
 * the processor. They cover preset browsing, undo, restores from any thread, saving and loading
 * user presets through the modal save prompt, meter drawing, allocation-free idle ticks and page
 * switching.
 */
#include "editor/VelkorContent.h"
#include "core/presets/FactoryPresetList.h"
#include "core/processor/VelkorProcessor.h"
#include "editor/KrevLnF.h"
#include "editor/Palette.h"
#include "editor/widgets/StepEditor.h"
#include "editor/widgets/WaveView.h"
#include "tests/unit/AllocationCounter.h"
#include "tests/unit/editor/EditorTestSupport.h"
#include "tests/unit/editor/TolerantXErrors.h"
#include "tests/unit/processor/SoundSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <thread>

namespace
{
struct VelkorContentTest : testing::Test
{
    VelkorContentTest()
    {
        tolerateXErrors(); // the save prompt is a window of its own
        content->setBounds (0, 0, 1100, 720);
        // One tick syncs the boxes with the processor's current program before any test reads
        // them.
        content->timerCallback();
    }

    // Runs queued messages, such as the save prompt's callback, for ms milliseconds.
    static void pump (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    static int presetCount() { return (int) factoryPresets().size(); }

    static int categoryIdOf (int program)
    {
        // Category ids are the index in factoryCategories plus one, since 0 means no selection; a
        // category not listed gives 0.
        return factoryCategories().indexOf (factoryPresets()[(size_t) program].category) + 1;
    }

    /** The first preset whose category differs from that of the given one. */
    static int presetInAnotherCategory (int program)
    {
        for (int i = 0; i < presetCount(); ++i)
            if (factoryPresets()[(size_t) i].category != factoryPresets()[(size_t) program].category)
                return i;
        // -1 when every preset shares one category.
        return -1;
    }

    std::map<juce::String, float> parameterValues() const
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[ranged->paramID] = processor.apvts.getRawParameterValue (ranged->paramID)->load();
        return values;
    }

    /** A value that comes back from a stored state (undo, a preset file) is set through its
        normalised position, which can move it by a rounding step. */
    static testing::AssertionResult sameValues (const std::map<juce::String, float>& expected, const std::map<juce::String, float>& actual)
    {
        // Relative tolerance: a value of 200 may differ by 2e-4, one below 1 in size by 1e-6.
        constexpr float tolerance = 1.0e-6f;
        juce::String differing;
        for (const auto& [id, value] : expected)
        {
            const auto found = actual.find (id);
            if (found == actual.end() || std::abs (found->second - value) > tolerance * std::max (1.0f, std::abs (value)))
                differing << id << " " << value << " -> " << (found == actual.end() ? juce::String ("none") : juce::String (found->second)) << "; ";
        }
        // The size check catches ids present only in actual, which the loop over expected never
        // visits.
        if (differing.isEmpty() && expected.size() == actual.size())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << differing;
    }

    juce::String soundName() const
    {
        return processor.getSoundName();
    }

    juce::AlertWindow* openSaveDialog()
    {
        content->saveButton.onClick();
        // The test relies on onClick showing the prompt modally at once; the cast gives null if no
        // alert window is modal.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    juce::Array<juce::File> filesInPresetFolder() const
    {
        // Recursive and including folders, so anything created anywhere under the folder counts.
        return VelkorProcessor::userPresetFolder().findChildFiles (juce::File::findFilesAndDirectories, true);
    }

    // Members are built in order, so home and language are in force before the processor and
    // editor exist and outlast them.
    ScopedHome home;
    ScopedLanguage swedish { false };
    VelkorProcessor processor;
    // Held by pointer so a test can destroy or rebuild the editor while the processor lives on.
    std::unique_ptr<VelkorContent> content = std::make_unique<VelkorContent> (processor);
};
} // namespace

TEST_F (VelkorContentTest, NextAndPreviousWrapAroundAndLeaveTheBoxesToTheTimer)
{
    const int n = presetCount();
    ASSERT_GT (n, 2);

    struct Case
    {
        int from;
        bool next;
        int expected;
    };
    // Wrapping: the last forward gives 0 and the first back gives n-1; a program outside the list
    // gives 0 forward and n-1 back.
    const Case cases[] = {
        { n - 1, true, 0 },
        { 0, false, n - 1 },
        { 5, true, 6 },
        { 5, false, 4 },
        { -1, true, 0 }, // a program outside the list
        { -1, false, n - 1 },
        { n, true, 0 },
    };

    for (const auto& c : cases)
    {
        // Only listed programs can be loaded; any other is written straight into currentProgram.
        if (juce::isPositiveAndBelow (c.from, n))
            processor.loadFactoryPreset (c.from);
        else
            processor.currentProgram = c.from;
        content->timerCallback();
        const auto shownBefore = content->presetBox.getSelectedId();

        (c.next ? content->nextButton : content->prevButton).onClick();
        // The processor moves at once, but the box keeps its old selection until the next tick.
        EXPECT_EQ (processor.currentProgram.load(), c.expected) << c.from << (c.next ? " >" : " <");
        EXPECT_EQ (content->presetBox.getSelectedId(), shownBefore);

        content->timerCallback();
        // Preset ids are the program plus one.
        EXPECT_EQ (content->presetBox.getSelectedId(), c.expected + 1);
        EXPECT_EQ (content->categoryBox.getSelectedId(), categoryIdOf (c.expected));
    }
}

TEST_F (VelkorContentTest, ChoosingACategoryListsItsPresetsWithoutLoading)
{
    const int current = processor.currentProgram.load();
    const int other = presetInAnotherCategory (current);
    ASSERT_GE (other, 0);

    const auto version = processor.namesVersion.load();
    const auto steps = processor.getUndoDepth();

    // Choosing a category only refills the preset box; the pump lets any queued work run before
    // the counts are compared.
    content->categoryBox.setSelectedId (categoryIdOf (other), juce::sendNotificationSync);
    pump();

    const auto& category = factoryPresets()[(size_t) other].category;
    int expectedItems = 0;
    for (const auto& preset : factoryPresets())
        expectedItems += preset.category == category ? 1 : 0;
    ASSERT_EQ (content->presetBox.getNumItems(), expectedItems);
    for (int i = 0; i < content->presetBox.getNumItems(); ++i)
    {
        const auto id = content->presetBox.getItemId (i);
        EXPECT_EQ (factoryPresets()[(size_t) id - 1].category, category);
        EXPECT_EQ (content->presetBox.getItemText (i), factoryPresets()[(size_t) id - 1].name);
    }
    // No item is selected, since the loaded preset is not in this category.
    EXPECT_EQ (content->presetBox.getSelectedId(), 0);

    content->timerCallback(); // nothing was loaded, so the choice stays
    EXPECT_EQ (content->categoryBox.getSelectedId(), categoryIdOf (other));

    content->categoryBox.setSelectedId (categoryIdOf (current), juce::sendNotificationSync);
    // Going back to the loaded preset's category selects it again.
    EXPECT_EQ (content->presetBox.getSelectedId(), current + 1);

    // Unchanged program, names version and undo depth show that nothing was loaded.
    EXPECT_EQ (processor.currentProgram.load(), current);
    EXPECT_EQ (processor.namesVersion.load(), version);
    EXPECT_EQ (processor.getUndoDepth(), steps);
}

TEST_F (VelkorContentTest, PresetChangesFromAnywhereShowWithinOneTickWithOnlyTheLoadsSnapshot)
{
    // Two neighbours in a category other than that of preset 0, so that changes both across and
    // within a category are seen.
    int first = -1;
    // Finds i and i + 1 in the same category, one that differs from preset 0's.
    for (int i = 0; i + 1 < presetCount() && first < 0; ++i)
        if (categoryIdOf (i) != categoryIdOf (0) && categoryIdOf (i + 1) == categoryIdOf (i))
            first = i;
    ASSERT_GE (first, 0);

    struct Case
    {
        const char* how;
        std::function<void()> change;
        int expected;
    };
    // Cases run in order on one processor, so the buttons step from the preset-box case's 0 to 1
    // and back.
    const Case cases[] = {
        { "host, another category", [&] { processor.setCurrentProgram (first); }, first },
        { "host, same category", [&] { processor.setCurrentProgram (first + 1); }, first + 1 },
        { "preset box", [&] {
             // Preset 0's category must be listed first, so that id 1 in the preset box is preset
             // 0.
             content->categoryBox.setSelectedId (categoryIdOf (0), juce::sendNotificationSync);
             content->presetBox.setSelectedId (1, juce::sendNotificationSync);
         },
          0 },
        { "next button", [&] { content->nextButton.onClick(); }, 1 },
        { "previous button", [&] { content->prevButton.onClick(); }, 0 },
    };

    for (const auto& c : cases)
    {
        const auto steps = processor.getUndoDepth();
        c.change();
        // Read after the change, so only the tick and pump must leave it unchanged.
        const auto version = processor.namesVersion.load();

        content->timerCallback();
        pump();

        SCOPED_TRACE (c.how);
        EXPECT_EQ (processor.currentProgram.load(), c.expected);
        EXPECT_EQ (processor.namesVersion.load(), version);
        // Each load is exactly one undo step, however it came.
        EXPECT_EQ (processor.getUndoDepth(), steps + 1);
        EXPECT_EQ (content->presetBox.getSelectedId(), c.expected + 1);
        EXPECT_EQ (content->presetBox.getText(), factoryPresets()[(size_t) c.expected].name);
        EXPECT_EQ (content->categoryBox.getSelectedId(), categoryIdOf (c.expected));
        EXPECT_TRUE (content->undoButton.isEnabled());
        // Eight macro knobs; a knob with no preset name shows MAKRO and its number, 1 to 8.
        for (int k = 0; k < 8; ++k)
        {
            const auto& given = factoryPresets()[(size_t) c.expected].macroNames[k];
            EXPECT_EQ (content->macroKnobs[(size_t) k]->knob.label, given.isNotEmpty() ? given : "MAKRO " + juce::String (k + 1));
        }
    }
}

namespace
{
/** What a person sees of every control and view within the component: each slider's value, each
    box's choice, each button's state, each knob's label, the sound's name line and the pictures of
    the step editor and the wave views. */
juce::StringArray viewsWithin (juce::Component& component)
{
    // Walks depth-first, parent before children, so two editors with the same layout give lists
    // that line up entry by entry.
    juce::StringArray seen;
    if (auto* content = dynamic_cast<VelkorContent*> (&component))
        seen.add ("name line " + content->nameLine());
    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
        seen.add ("slider " + juce::String (slider->getValue(), 5)); // a restore's exact values may round otherwise
    if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        seen.add ("box " + juce::String (box->getSelectedId()) + " " + box->getText());
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        seen.add ("button " + juce::String ((int) button->getToggleState()));
    if (auto* knob = dynamic_cast<Knob*> (&component))
        seen.add ("knob " + knob->label);
    if (auto* wave = dynamic_cast<widgets::WaveView*> (&component))
        seen.add ("wave " + wave->getCaption());
    // Pictures become a hash of their pixel rows, so any changed pixel changes the entry.
    if (dynamic_cast<widgets::WaveView*> (&component) != nullptr || dynamic_cast<widgets::StepEditor*> (&component) != nullptr)
    {
        const juce::Image picture = component.createComponentSnapshot (component.getLocalBounds());
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
        juce::MemoryBlock bytes;
        for (int y = 0; y < pixels.height; ++y)
            bytes.append (pixels.getLinePointer (y), (size_t) (pixels.width * pixels.pixelStride));
        seen.add ("picture " + juce::String ((juce::int64) std::hash<std::string_view> {} (std::string_view ((const char*) bytes.getData(), bytes.getSize()))));
    }
    for (auto* child : component.getChildren())
        seen.addArray (viewsWithin (*child));
    return seen;
}

testing::AssertionResult sameViews (const juce::StringArray& expected, const juce::StringArray& actual)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure();
    // Reports every differing index; past the end of the shorter list, juce::StringArray's index
    // operator gives an empty string.
    for (int i = 0; i < juce::jmax (expected.size(), actual.size()); ++i)
        if (expected[i] != actual[i])
            failure << "\nview " << i << ": " << expected[i] << " -> " << actual[i];
    return failure;
}
} // namespace

// A host's restore tells no listener, the controls' bindings included (the host would take it for
// edits), yet every view shows the restored sound within a fifth of a second, from whatever thread
// it came: just as they show the same sound loaded by a program change, which is told.
TEST_F (VelkorContentTest, ARestoreShowsInEveryViewWithinAFifthOfASecond)
{
    // State of program 56; the expected views come from a second processor and editor that load
    // the same program through a program change.
    const auto state = stateOfProgram (56);
    VelkorProcessor told;
    VelkorContent toldContent (told);
    toldContent.setBounds (content->getBounds());
    told.setCurrentProgram (56);
    // 200 ms lets the second editor's timer show the change.
    pump (200);
    const auto expected = viewsWithin (toldContent);

    for (const bool onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "restored on a host thread" : "restored on the message thread");
        // Preset 8 first, and the views must differ, so the later match cannot come from views
        // that never changed.
        processor.loadFactoryPreset (8);
        pump (200);
        ASSERT_NE (viewsWithin (*content), expected);

        const auto restore = [&] { processor.setStateInformation (state.getData(), (int) state.getSize()); };
        // The thread is joined before the pump, so the views must catch up within the 200 ms that
        // follow.
        if (onHostThread)
            std::thread (restore).join();
        else
            restore();
        pump (200);
        EXPECT_TRUE (sameViews (expected, viewsWithin (*content)));
    }
}

TEST_F (VelkorContentTest, AProgramOutsideTheListShowsTheSoundName)
{
    const auto category = content->categoryBox.getSelectedId();
    // -1 is outside the list, so the box must show the name set here instead of a preset.
    processor.currentProgram = -1;
    processor.setPresetNames (utf8 ("Eget ljud \xc3\xa5"), nullptr);
    content->timerCallback();

    EXPECT_EQ (content->presetBox.getSelectedId(), 0);
    EXPECT_EQ (content->presetBox.getText(), utf8 ("Eget ljud \xc3\xa5"));
    // The category box keeps what it showed.
    EXPECT_EQ (content->categoryBox.getSelectedId(), category);
    // With no macro names given, the third knob falls back to MAKRO 3.
    EXPECT_EQ (content->macroKnobs[2]->knob.label, "MAKRO 3");
}

TEST_F (VelkorContentTest, SpinRandomizeAllAndUndoAreOneStepEach)
{
    EXPECT_FALSE (content->undoButton.isEnabled());
    const auto original = parameterValues();

    // Spin is one undo step; the undo button's enabled state follows only on the next tick.
    content->spinButton.onClick();
    EXPECT_EQ (processor.getUndoDepth(), 1);
    content->timerCallback();
    EXPECT_TRUE (content->undoButton.isEnabled());
    const auto spun = parameterValues();

    content->randomizeAllButton.onClick();
    EXPECT_EQ (processor.getUndoDepth(), 2);
    // Randomizing must change at least one value.
    EXPECT_FALSE (sameValues (spun, parameterValues()));

    content->undoButton.onClick();
    EXPECT_EQ (processor.getUndoDepth(), 1);
    // Undo brings back the spun values within sameValues' tolerance, since restored values pass
    // through normalised positions.
    EXPECT_TRUE (sameValues (spun, parameterValues()));
    content->timerCallback();
    EXPECT_TRUE (content->undoButton.isEnabled());

    content->undoButton.onClick();
    EXPECT_TRUE (sameValues (original, parameterValues()));
    content->timerCallback();
    // At depth zero, after a tick, undo is disabled again.
    EXPECT_FALSE (content->undoButton.isEnabled());
}

TEST_F (VelkorContentTest, SavedSoundIsListedAndLoadsBackExactly)
{
    processor.loadFactoryPreset (presetInAnotherCategory (0));
    content->randomizeAllButton.onClick(); // values no preset has
    content->timerCallback();
    const auto saved = parameterValues();

    auto* dialog = openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog, content->getSaveDialog());
    // The prompt offers the current sound name.
    EXPECT_EQ (dialog->getTextEditorContents ("namn"), soundName());
    // The name is typed with blanks around it; the file name below has none, so it is trimmed
    // before saving.
    dialog->getTextEditor ("namn")->setText (utf8 ("  Min f\xc3\xb6rsta bas \n"));
    // Result 1 saves; the save happens in the prompt's callback, hence the pump.
    dialog->exitModalState (1);
    pump();

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (content->getSaveDialog(), nullptr);
    const auto file = VelkorProcessor::userPresetFolder().getChildFile (utf8 ("Min f\xc3\xb6rsta bas.velkor"));
    ASSERT_TRUE (file.existsAsFile());
    // userPresetFiles and the box list the same files in the same order.
    ASSERT_EQ (content->userPresetFiles.size(), 1);
    EXPECT_EQ (content->userPresetFiles[0], file);
    EXPECT_EQ (content->userPresetBox.getItemText (0), utf8 ("Min f\xc3\xb6rsta bas"));
    // Saving lists the file but selects nothing.
    EXPECT_EQ (content->userPresetBox.getSelectedId(), 0);

    processor.loadFactoryPreset (0);
    ASSERT_FALSE (sameValues (saved, parameterValues()));
    const auto steps = processor.getUndoDepth();

    // Id 1 loads the first listed file as one undo step; the box then returns to no selection and
    // its nothing-selected text.
    content->userPresetBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (sameValues (saved, parameterValues()));
    EXPECT_EQ (soundName(), utf8 ("Min f\xc3\xb6rsta bas"));
    EXPECT_EQ (processor.getUndoDepth(), steps + 1);
    EXPECT_EQ (content->userPresetBox.getSelectedId(), 0);
    EXPECT_EQ (content->userPresetBox.getText(), "");
    EXPECT_EQ (content->userPresetBox.getTextWhenNothingSelected(), "EGNA");

    // A second save under the same name keeps the first file.
    dialog = openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->exitModalState (1);
    pump();
    // Saving under the same name adds a second file instead of replacing the first.
    EXPECT_EQ (content->userPresetFiles.size(), 2);
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (VelkorContentTest, CancelledPromptsAndUnusableNamesWriteNothing)
{
    struct Case
    {
        int result;
        const char* name;
    };
    // Result 0 cancels a good name; every other case saves a name that must be refused, so no case
    // may leave a file or a list entry.
    const Case cases[] = { { 0, "Bra namn" }, { 1, "" }, { 1, "   " }, { 1, ".." }, { 1, "/" }, { 1, "CON" }, { 1, "\t\n" }, { 1, "\xe2\x80\x8b\xc2\xa0\xe3\x80\x80" } };

    for (const auto& c : cases)
    {
        auto* dialog = openSaveDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("namn")->setText (utf8 (c.name));
        dialog->exitModalState (c.result);
        pump();

        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << c.name;
        EXPECT_TRUE (filesInPresetFolder().isEmpty()) << c.name;
        EXPECT_EQ (content->userPresetBox.getNumItems(), 0) << c.name;
        // A save that wrote nothing says so; a cancelled prompt was no save.
        EXPECT_EQ (content->nameLine(), c.result == 1 ? "Kunde inte spara ljudet." : soundName()) << c.name;
    }
}

TEST_F (VelkorContentTest, ThePromptTakesTheKeyboardSoTypingReplacesTheNameAndReturnSaves)
{
    auto* dialog = openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    auto* nameField = dialog->getTextEditor ("namn");
    ASSERT_NE (nameField, nullptr);
    ASSERT_TRUE (dialog->isShowing());
    const auto offered = nameField->getText();
    ASSERT_TRUE (offered.isNotEmpty());
    pump(); // the window appears before any key can reach it

    EXPECT_TRUE (nameField->hasKeyboardFocus (false));
    // The whole offered name is selected, so the first typed key replaces it.
    EXPECT_EQ (nameField->getHighlightedText(), offered);

    // Keys as the window system delivers them: to whichever component has the keyboard.
    auto* peer = dialog->getPeer();
    ASSERT_NE (peer, nullptr);
    const juce::String typed = "Ny bas";
    // The peer sends each key to the component with keyboard focus, which is why focus was checked
    // first.
    for (const auto c : typed)
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    EXPECT_EQ (nameField->getText(), typed);

    // Return closes the prompt with the save result, as the file below shows.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (VelkorProcessor::userPresetFolder().getChildFile (typed + ".velkor").existsAsFile());
    EXPECT_EQ (content->userPresetBox.getNumItems(), 1);
}

TEST_F (VelkorContentTest, AFailedSaveSaysSoUntilASaveSucceeds)
{
    auto save = [this] (const char* name) {
        auto* dialog = openSaveDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("namn")->setText (name);
        dialog->exitModalState (1);
        pump();
    };

    // A plain file where the preset folder belongs: nothing can be written.
    const auto folder = VelkorProcessor::userPresetFolder();
    // A plain file takes the folder's place, so no file can be created inside it.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    const auto name = soundName();
    ASSERT_EQ (content->nameLine(), name);

    save ("Bra namn");
    EXPECT_EQ (content->nameLine(), "Kunde inte spara ljudet.");
    EXPECT_EQ (content->userPresetBox.getNumItems(), 0);
    {
        const ScopedLanguage english { true };
        EXPECT_EQ (content->nameLine(), "Could not save the sound.");
    }
    // A tick does not clear the message.
    content->timerCallback();
    EXPECT_EQ (content->nameLine(), "Kunde inte spara ljudet.");

    ASSERT_TRUE (folder.deleteFile());
    // With the blocking file gone, the save succeeds and the name line goes back to the sound's
    // name.
    save ("Bra namn");
    EXPECT_EQ (content->nameLine(), name);
    EXPECT_EQ (content->userPresetBox.getNumItems(), 1);
}

TEST_F (VelkorContentTest, ClosingTheEditorWithThePromptOpenClosesThePrompt)
{
    ASSERT_NE (openSaveDialog(), nullptr);
    content->saveButton.onClick(); // a second click opens no second prompt
    // Two clicks leave exactly one modal component.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    // Destroying the editor dismisses the prompt at once, and the pump shows that no delayed
    // callback writes a file afterwards.
    content.reset();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    pump();
    EXPECT_TRUE (filesInPresetFolder().isEmpty());
}

TEST_F (VelkorContentTest, ListsOnlyPresetFilesDirectlyInTheFolderSortedIgnoringCase)
{
    const auto folder = VelkorProcessor::userPresetFolder();
    // Only A and b qualify: c.txt has another extension, d lies in a subfolder and mapp.velkor is
    // a folder.
    for (const auto* name : { "b.velkor", "A.velkor", "c.txt", "under/d.velkor" })
    {
        const auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<x/>");
    }
    folder.getChildFile ("mapp.velkor").createDirectory();

    content->refreshUserPresets();
    ASSERT_EQ (content->userPresetBox.getNumItems(), 2);
    // Sorted ignoring case, so A before b, shown without the extension; ids start at 1 in list
    // order.
    EXPECT_EQ (content->userPresetBox.getItemText (0), "A");
    EXPECT_EQ (content->userPresetBox.getItemText (1), "b");
    EXPECT_EQ (content->userPresetBox.getItemId (1), 2);
}

TEST_F (VelkorContentTest, BrokenUserPresetFilesChangeNothing)
{
    const auto folder = VelkorProcessor::userPresetFolder();
    // Four files that cannot load: cut-off XML, a wrong root, an empty file and binary bytes.
    folder.getChildFile ("1 trasig.velkor").replaceWithText ("<VELKOR><PARAM id=");
    folder.getChildFile ("2 fel rot.velkor").replaceWithText ("<ANNAT/>");
    folder.getChildFile ("3 tom.velkor").create();
    folder.getChildFile ("4 binar.velkor").replaceWithData ("\x00\xff\xfe", 3);
    content->refreshUserPresets();
    ASSERT_EQ (content->userPresetBox.getNumItems(), 4);

    const auto state = processor.apvts.copyState().toXmlString();
    const auto version = processor.namesVersion.load();
    const auto steps = processor.getUndoDepth();

    // Ids 5 and -1 name no listed file; all six selections must leave the box unselected.
    for (const auto id : { 1, 2, 3, 4, 5, -1 })
    {
        content->userPresetBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (content->userPresetBox.getSelectedId(), 0) << id;
    }

    // A file that disappeared after listing is broken too.
    folder.getChildFile ("1 trasig.velkor").deleteFile();
    // The file is gone but its list entry remains.
    content->userPresetBox.setSelectedId (1, juce::sendNotificationSync);

    // The whole state tree, the names version and the undo depth are equal, so no failed load
    // changed anything.
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), state);
    EXPECT_EQ (processor.namesVersion.load(), version);
    EXPECT_EQ (processor.getUndoDepth(), steps);
}

TEST_F (VelkorContentTest, AUserPresetThatCannotBeReadSaysSoOnTheNameLine)
{
    const auto folder = VelkorProcessor::userPresetFolder();
    folder.getChildFile ("1 trasig.velkor").replaceWithText ("<VELKOR><PARAM id=");
    // saveUserPreset gives an empty File on failure, so this asserts the good file was written.
    ASSERT_NE (processor.saveUserPreset ("2 hel"), juce::File());
    content->refreshUserPresets();
    const auto name = soundName();

    content->userPresetBox.setSelectedId (1, juce::sendNotificationSync);
    // The name line reports the failed read while the stored sound name stays.
    EXPECT_EQ (content->nameLine(), utf8 ("Kunde inte l\xc3\xa4sa ljudet."));
    {
        const ScopedLanguage english { true };
        EXPECT_EQ (content->nameLine(), "Could not read the sound.");
    }
    EXPECT_EQ (soundName(), name);

    content->userPresetBox.setSelectedId (2, juce::sendNotificationSync);
    // Loading a good file replaces the message with its name.
    EXPECT_EQ (content->nameLine(), "2 hel");
}

// A name that comes with a state or a preset file's name shows, and is offered for saving,
// without what hides or reorders text.
TEST_F (VelkorContentTest, NamesFromOutsideShowWithoutHiddenOrReorderingCharacters)
{
    VelkorProcessor source;
    source.setPresetNames (utf8 ("abc\xe2\x80\xae" "exe.txt\x07"), nullptr);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    // The name travels through getStateInformation and setStateInformation, as a host's restore
    // would carry it.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    content->timerCallback();
    // Shown and offered names both drop the characters the test's name describes, keeping the rest
    // in order.
    EXPECT_EQ (content->nameLine(), "abcexe.txt");
    auto* dialog = openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("namn"), "abcexe.txt");
    dialog->exitModalState (0);
    pump();

    const auto saved = processor.saveUserPreset ("x");
    // The file name carries such a character too; the list shows it without that character and
    // without the extension.
    ASSERT_TRUE (saved.moveFileTo (saved.getSiblingFile (utf8 ("fil\xe2\x80\xae" "exe.txt.velkor"))));
    content->refreshUserPresets();
    ASSERT_EQ (content->userPresetBox.getNumItems(), 1);
    EXPECT_EQ (content->userPresetBox.getItemText (0), "filexe.txt");
}

TEST_F (VelkorContentTest, MeterTurnsHotAboveNinetyFivePercentAndClampsItsPeak)
{
    // A lit pixel is the teal or hot colour at 0.85 alpha over the empty fill.
    const auto bar = [] (juce::Colour colour) { return palette::fill.overlaidWith (colour.withAlpha (0.85f)); };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float peak;
        juce::Colour left, right; // near the bar's start and its full-scale end
    };
    // Peaks up to 0.95 draw teal and above it hot; 2.0 and infinity fill the bar to its end; zero,
    // negatives and NaN draw nothing.
    const Case cases[] = {
        { 0.0f, palette::fill, palette::fill },
        { 0.95f, bar (palette::teal), palette::fill },
        { 0.951f, bar (palette::hot), palette::fill },
        { 2.0f, bar (palette::hot), bar (palette::hot) },
        { -1.0f, palette::fill, palette::fill },
        { nan, palette::fill, palette::fill },
        { inf, bar (palette::hot), bar (palette::hot) },
        { -inf, palette::fill, palette::fill },
    };

    const auto meter = content->meterBounds;
    // Pinned so the pixel positions below lie inside the meter.
    ASSERT_EQ (meter, juce::Rectangle<int> (1004, 18, 84, 28));
    for (const auto& c : cases)
    {
        processor.engine.outputPeak = c.peak;
        content->timerCallback(); // the logo takes any peak too
        const auto image = content->createComponentSnapshot (meter);

        const auto near = [] (juce::Colour a, juce::Colour b) {
            return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 && std::abs (a.getBlue() - b.getBlue()) <= 2;
        };
        // Sampled 6 px in from each end at mid-height, with 2 per channel allowed for
        // antialiasing.
        const auto y = meter.getHeight() / 2;
        EXPECT_TRUE (near (image.getPixelAt (6, y), c.left)) << c.peak << " " << image.getPixelAt (6, y).toDisplayString (true);
        EXPECT_TRUE (near (image.getPixelAt (meter.getWidth() - 6, y), c.right)) << c.peak;
        // A NaN or infinite peak must not reach the logo's phase.
        EXPECT_TRUE (std::isfinite (content->logo.getPhase())) << c.peak;
    }
}

TEST_F (VelkorContentTest, IdleTickAllocatesNothing)
{
    // The first tick runs outside the counter, so one-time set-up is not counted.
    content->timerCallback();
    const ScopedAllocationCounter allocations;
    for (int i = 0; i < 30; ++i)
        content->timerCallback();
    // Thirty idle ticks with nothing changed must allocate nothing.
    EXPECT_EQ (allocations.count(), 0);
}

TEST_F (VelkorContentTest, LogoOpensTheOverlayAndTabsShowOnePage)
{
    EXPECT_TRUE (content->motorPage.isVisible());
    EXPECT_FALSE (content->motionPage.isVisible());
    EXPECT_FALSE (content->fxPage.isVisible());

    // The order 2, 1, 1, 0 includes a click on the tab already open, which must keep it open.
    for (const auto k : { 2, 1, 1, 0 })
    {
        content->pageTabs[(size_t) k].triggerClick();
        pump (20);
        EXPECT_EQ (content->motorPage.isVisible(), k == 0);
        EXPECT_EQ (content->motionPage.isVisible(), k == 1);
        EXPECT_EQ (content->fxPage.isVisible(), k == 2);
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (content->pageTabs[(size_t) t].getToggleState(), t == k);
    }

    EXPECT_FALSE (content->aboutOverlay.isVisible());
    content->logo.onClick();
    EXPECT_TRUE (content->aboutOverlay.isVisible());
    // The overlay is the last child, so it paints over everything, and it covers the whole editor.
    EXPECT_EQ (content->getChildren().getLast(), &content->aboutOverlay);
    EXPECT_EQ (content->aboutOverlay.getBounds(), content->getLocalBounds());
}

namespace
{
/** The contrast ratio of two opaque colours, from their relative luminances (1 to 21). */
double contrastRatio (juce::Colour a, juce::Colour b)
{
    // sRGB relative luminance: decoded channels weighted 0.2126, 0.7152 and 0.0722; white against
    // black gives 1.05 / 0.05 = 21.
    const auto luminance = [] (juce::Colour c) {
        const auto channel = [] (juce::uint8 v) {
            const auto s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const auto la = luminance (a);
    const auto lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

bool nearColour (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 && std::abs (a.getBlue() - b.getBlue()) <= 2;
}
} // namespace

TEST_F (VelkorContentTest, VoiceCountStandsOutFromTheMeterAtEveryLevel)
{
    // Drawn four times larger, so that the strokes of the small text have fully covered pixels.
    constexpr int scale = 4;
    // Sixteen active voices give the meter a count to draw over the bar.
    processor.engine.activeVoiceCount = 16;

    for (const auto level : { 0.0f, 0.5f, 1.0f })
    {
        processor.engine.outputPeak = level;
        content->timerCallback();
        // Snapshot at 4 times scale, so every coordinate below is scaled as well.
        const auto image = content->createComponentSnapshot (content->meterBounds, true, (float) scale);

        // Above the text, each column shows what lies behind it: the empty meter or the bar.
        const auto bar = palette::fill.overlaidWith ((level > 0.95f ? palette::hot : palette::teal).withAlpha (0.85f));
        double emptyContrast = 0.0, barContrast = 0.0;
        for (int x = 4 * scale; x < image.getWidth() - 4 * scale; ++x)
        {
            // Scaled row 6 lies above the text, so its colour is the column's background.
            const auto behind = image.getPixelAt (x, 6 * scale + 2);
            const auto onBar = nearColour (behind, bar);
            if (! onBar && ! nearColour (behind, palette::fill))
                continue; // the bar's antialiased end

            // Rows 8 to 22 hold the text; the highest contrast found against each background is
            // kept.
            for (int y = 8 * scale; y < 23 * scale; ++y)
                (onBar ? barContrast : emptyContrast) = std::max (onBar ? barContrast : emptyContrast, contrastRatio (image.getPixelAt (x, y), behind));
        }

        // At 1.0 the bar fills the meter, leaving no empty background; at 0 there is no bar.
        if (level < 1.0f)
        {
            EXPECT_GE (emptyContrast, 4.5) << level;
        }
        if (level > 0.0f)
        {
            EXPECT_GE (barContrast, 4.5) << level;
        }
    }
}

TEST_F (VelkorContentTest, EnglishShowsTheSuffixesTranslatedButSavesTheStoredName)
{
    const ScopedLanguage english (true);
    // The editor is rebuilt so it is created while English is in force.
    content = std::make_unique<VelkorContent> (processor);
    content->setBounds (0, 0, 1100, 720);

    const auto stored = utf8 ("Sjuk Smedja 3 (snurrad) (slump)");
    processor.currentProgram = -1;
    processor.setPresetNames (stored, nullptr);
    content->timerCallback();
    EXPECT_EQ (content->presetBox.getText(), "Sjuk Smedja 3 (spun) (random)");

    auto* dialog = openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    // The prompt offers the stored Swedish name, not the translated one shown.
    EXPECT_EQ (dialog->getTextEditorContents ("namn"), stored);
    dialog->exitModalState (0);
    pump();
}

TEST_F (VelkorContentTest, SavePromptTakesTheEditorColours)
{
    KrevLnF lookAndFeel;
    content->setLookAndFeel (&lookAndFeel);

    auto* dialog = openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    auto* nameEditor = dialog->getTextEditor ("namn");
    ASSERT_NE (nameEditor, nullptr);
    // Emptied so the field's centre pixel shows its fill, not text.
    nameEditor->setText ({});

    const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds());
    // 8 px in from the left at mid-height lies on the prompt's background.
    EXPECT_EQ (image.getPixelAt (8, dialog->getHeight() / 2), palette::card);
    const auto field = nameEditor->getBounds();
    EXPECT_EQ (image.getPixelAt (field.getCentreX(), field.getCentreY()), palette::fill);
    EXPECT_EQ (nameEditor->findColour (juce::CaretComponent::caretColourId), palette::accent);
    EXPECT_EQ (nameEditor->findColour (juce::TextEditor::highlightColourId), palette::accent.withAlpha (0.4f));

    dialog->exitModalState (0);
    pump();
    // Detached before lookAndFeel goes out of scope at the end of the test.
    content->setLookAndFeel (nullptr);
}
