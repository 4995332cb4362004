/*
 * Tests the plugin editor's language handling, window sizing and child layout against a real
 * processor. The fixture stores a Swedish choice before each test and keeps the settings home and
 * language state scoped to the test. The language cases run in stages: the choice function alone,
 * then the editor reading a stored or refused settings file, then toggleLanguage writing the new
 * choice. Tests that check the stored file call pumpMessages after a switch, so message-thread
 * work the switch posted runs before the check.
 */
#include "editor/VelkorEditor.h"
#include "core/processor/VelkorProcessor.h"
#include "core/processor/XmlGate.h"
#include "editor/EditorSettings.h"
#include "editor/Palette.h"
#include "tests/unit/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
struct VelkorEditorTest : testing::Test
{
    // Every test starts with "sv" stored, which is why the switch test can assert Swedish is
    // active before it toggles.
    VelkorEditorTest() { storeLanguage (false); }

    // Runs the message loop for 50 ms, letting work queued by toggleLanguage finish before the
    // stored file or the active language is checked.
    static void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    ScopedHome home;
    ScopedLanguage restoreLanguage { false };
    VelkorProcessor processor;
};
} // namespace

TEST (VelkorEditorLanguageTest, StoredChoiceWinsElseTheSystemLanguage)
{
    struct Case
    {
        const char* stored;
        const char* user;
        const char* display;
        bool english;
    };

    // A non-empty stored value decides alone, and only an exact lowercase "en" gives English ("EN"
    // does not). With nothing stored, Swedish wins if either system string names it, even as
    // "SV-se"; all-empty input falls back to English.
    const Case cases[] = {
        { "en", "sv", "sv-SE", true },
        { "EN", "en", "en-US", false },
        { "sv", "en", "en-US", false },
        { "de", "en", "en-US", false },
        { "", "sv", "en-US", false },
        { "", "en", "SV-se", false },
        { "", "en", "en-US", true },
        { "", "", "", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (chooseEnglish (c.stored, c.user, c.display), c.english) << "'" << c.stored << "' " << c.user << " " << c.display;
}

TEST_F (VelkorEditorTest, OpensInTheStoredLanguage)
{
    for (const auto english : { true, false })
    {
        storeLanguage (english);
        // The flag starts opposite to the stored choice, so the check only passes if constructing
        // the editor actually sets it.
        englishFlag() = ! english;
        const VelkorEditor editor (processor);
        EXPECT_EQ (isEnglishActive(), english);
        EXPECT_TRUE (languageInitialised);
    }
}

TEST_F (VelkorEditorTest, ASettingsFileTheGateRefusesCountsAsAbsentUntilASwitchReplacesIt)
{
    // Where a file holds a language, it is the one the system's would not give.
    const auto systemEnglish = ! isSwedishLocale();
    // The entry names the language the system would not pick, so if the gate wrongly accepted a
    // file the editor would open in the wrong language and the check would fail.
    const auto entry = juce::String ("<VALUE name=\"sprak\" val=\"") + (systemEnglish ? "sv" : "en") + "\"/>";

    struct Case
    {
        const char* what;
        juce::String text;
    };
    const Case cases[] = {
        { "100,000 nested elements", "<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000) + "</PROPERTIES>" },
        { "an instruction before text", "<PROPERTIES> <?x?>text</PROPERTIES>" },
        { "nested too deep", "<PROPERTIES>" + entry + juce::String::repeatedString ("<a>", 9) + juce::String::repeatedString ("</a>", 9) + "</PROPERTIES>" },
        { "too long", "<PROPERTIES>" + entry + juce::String::repeatedString (" ", (int) xmlgate::kMaxFileBytes) + "</PROPERTIES>" },
    };

    const auto file = makeSettingsOptions().getDefaultFile();
    for (const auto& c : cases)
    {
        // Each case overwrites the same default settings file, so each later case never sees the
        // earlier case's repaired file.
        ASSERT_TRUE (file.replaceWithText (c.text)) << c.what;
        {
            // The editor lives in its own scope so it is destroyed, after the switch has been
            // pumped, before the file is read back.
            VelkorEditor editor (processor);
            EXPECT_EQ (isEnglishActive(), systemEnglish) << c.what;

            editor.toggleLanguage();
            pumpMessages();
        }
        // A good file, which the framework reads too.
        const juce::String switched = systemEnglish ? "sv" : "en";
        EXPECT_EQ (readStoredLanguage(), switched) << c.what;
        EXPECT_EQ (juce::PropertiesFile (makeSettingsOptions()).getValue ("sprak"), switched) << c.what;
    }
}

TEST_F (VelkorEditorTest, WindowKeepsItsLimitsAndAspectRatio)
{
    VelkorEditor editor (processor);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1100, 720));
    EXPECT_NE (findChild<juce::TooltipWindow> (editor), nullptr);

    struct Case
    {
        int width, height;
    };
    // Requests fall below, above, and off the ratio on either axis. The limits are 0.75 and 1.5
    // times 1100 x 720, and the ratio may drift by one pixel of rounding in the height.
    for (const auto& request : { Case { 400, 300 }, Case { 3000, 2000 }, Case { 1000, 1000 }, Case { 900, 540 }, Case { 1650, 500 } })
    {
        editor.setBoundsConstrained ({ 0, 0, request.width, request.height });
        const auto w = editor.getWidth();
        const auto h = editor.getHeight();
        EXPECT_GE (w, 825);
        EXPECT_LE (w, 1650);
        EXPECT_GE (h, 540);
        EXPECT_LE (h, 1080);
        EXPECT_NEAR ((double) w / (double) h, 1100.0 / 720.0, 1.0 / h) << request.width << " x " << request.height;
    }

    editor.setBoundsConstrained ({ 0, 0, 400, 300 });
    // A too-small request clamps to the exact minimum 825 x 540, and a too-large one to 1650 x
    // 1080.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 825, 540));
    editor.setBoundsConstrained ({ 0, 0, 3000, 2000 });
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1650, 1080));
}

TEST_F (VelkorEditorTest, SurfaceAndLanguageButtonScaleWithTheWidth)
{
    VelkorEditor editor (processor);
    for (const auto width : { 825, 1100, 1650 })
    {
        // Integer height keeps the ratio exact at these widths, for example 825 * 720 / 1100 =
        // 540.
        editor.setSize (width, width * 720 / 1100);
        const auto transform = juce::AffineTransform::scale ((float) width / 1100.0f);

        auto* content = findChild<VelkorContent> (editor);
        auto* button = findChild<sprak::Knapp> (editor);
        ASSERT_NE (content, nullptr);
        ASSERT_NE (button, nullptr);

        // The surface keeps its logical 1100 x 720 bounds and is scaled only by its transform. At
        // width 825 the scale is 0.75, so the button's left edge lands at 200 * 0.75 = 150 on
        // screen.
        EXPECT_EQ (content->getTransform(), transform) << width;
        EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 1100, 720));
        EXPECT_EQ (button->getTransform(), transform) << width;
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (200, 18, 38, 14));

        const auto onScreen = editor.getLocalArea (button, button->getLocalBounds().toFloat());
        const auto scale = (float) width / 1100.0f;
        EXPECT_FLOAT_EQ (onScreen.getX(), 200.0f * scale);
        EXPECT_FLOAT_EQ (onScreen.getWidth(), 38.0f * scale);
    }
}

TEST_F (VelkorEditorTest, SwitchStoresTheLastChoiceAndRebuildsBehindTheButton)
{
    VelkorEditor editor (processor);
    ASSERT_FALSE (isEnglishActive());

    // Two quick toggles end back on Swedish, so the stored value must be the last choice, not the
    // first.
    editor.toggleLanguage();
    editor.toggleLanguage();
    pumpMessages();
    EXPECT_EQ (readStoredLanguage(), "sv");
    EXPECT_FALSE (isEnglishActive());

    editor.toggleLanguage();
    pumpMessages();
    EXPECT_EQ (readStoredLanguage(), "en");
    EXPECT_TRUE (isEnglishActive());

    auto* content = findChild<VelkorContent> (editor);
    auto* button = findChild<sprak::Knapp> (editor);
    auto* corner = findChild<juce::ResizableCornerComponent> (editor);
    ASSERT_NE (content, nullptr);
    // The surface sits at index 0, so the button and corner are drawn over it.
    EXPECT_EQ (editor.getIndexOfChildComponent (content), 0);
    EXPECT_GT (editor.getIndexOfChildComponent (button), 0);
    EXPECT_GT (editor.getIndexOfChildComponent (corner), 0);
    EXPECT_EQ (editor.getNumChildComponents(), 4); // one surface, button, corner, tooltip window

    // The button's frame is drawn over the surface: the left edge of (200, 18, 38, 14).
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    // Pixel (200, 25) is on the button's left edge, inside its 18..32 vertical span.
    EXPECT_EQ (image.getPixelAt (200, 25), button->frameColour);
    EXPECT_EQ (image.getPixelAt (600, 400), palette::background);
}

TEST_F (VelkorEditorTest, DeletingTheEditorRightAfterASwitchIsSafe)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<VelkorEditor*> (editor.get()), nullptr);

    dynamic_cast<VelkorEditor&> (*editor).toggleLanguage();
    // The processor is told before the editor is freed, and the loop is pumped afterwards. Any
    // work the switch queued then runs after deletion, and the single toggle from "sv" must still
    // be stored as "en".
    processor.editorBeingDeleted (editor.get()); // as a host's wrapper does
    editor.reset();
    pumpMessages();

    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (readStoredLanguage(), "en");
}
