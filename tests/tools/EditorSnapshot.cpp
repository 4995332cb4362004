// Writes PNG pictures of the editor in Swedish and in English, so it can be looked at without a
// host: velkor_editor_snapshot <folder>. Run it under a display (xvfb-run -a on a headless box).

#include "core/presets/FactoryPresetList.h"
#include "core/processor/VelkorProcessor.h"
#include "editor/AboutOverlay.h"
#include "editor/KrevLnF.h"
#include "editor/Palette.h"
#include "editor/Translation.h"
#include "editor/VelkorEditor.h"
#include "editor/pages/Page.h"
#include "tests/unit/editor/TolerantXErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
/** One of each control, as the pages use them. */
class SamplerPage : public Page
{
public:
    explicit SamplerPage (VelkorProcessor& p)
        : Page (p)
    {
        chamber = addCard ("KAMMARE A", "hidden by the die");
        addDice (chamber, "a", palette::accent);
        level = addKnob ("a_niva", juce::String::fromUTF8 ("NIV\xc3\x85"), palette::accent, "VRID");
        octave = addKnob ("a_okt", "OKTAV", palette::teal, {});
        envelope = addKnob ("f1_env", "env 2", palette::hot, {});
        disabled = addKnob ("a_fin", "FIN", palette::steel, {});
        disabled->setEnabled (false);
        table = addCombo ("a_tab", juce::String::fromUTF8 ("Vilken v\xc3\xa5gtabell. Alla 24 \xc3\xa4r framr\xc3\xa4knade i VELKOR."));
        shape = addCombo ("lfo1_form", {});
        retrigger = addToggle ("lfo1_om", "OMSTART", {});
        pingPong = addToggle ("dl_pingpong", "PING-PONG", {});
        steps = addCard ("STEGVERK", "kan loopa");
        for (int face = 1; face <= 6; ++face)
        {
            auto& die = faces.emplace_back (std::make_unique<DiceButton>());
            die->face = face;
            addAndMakeVisible (*die);
        }
    }

    void resized() override
    {
        chamber->setBounds (10, 10, 420, 180);
        table->setBounds (22, 36, 190, 26);
        shape->setBounds (222, 36, 156, 26);
        level->setBounds (22, 72, 72, 96);
        octave->setBounds (102, 72, 72, 96);
        envelope->setBounds (182, 72, 72, 96);
        disabled->setBounds (262, 72, 72, 96);
        retrigger->setBounds (342, 80, 78, 26);
        pingPong->setBounds (342, 114, 78, 26);
        steps->setBounds (440, 10, 250, 180);
        for (int i = 0; i < (int) faces.size(); ++i)
            faces[(size_t) i]->setBounds (452 + (i % 3) * 76, 40 + (i / 3) * 72, 64, 64);
        placeDice();
    }

private:
    widgets::Card* chamber = nullptr;
    widgets::Card* steps = nullptr;
    Knob* level = nullptr;
    Knob* octave = nullptr;
    Knob* envelope = nullptr;
    Knob* disabled = nullptr;
    ParamCombo* table = nullptr;
    ParamCombo* shape = nullptr;
    ParamToggle* retrigger = nullptr;
    ParamToggle* pingPong = nullptr;
    std::vector<std::unique_ptr<DiceButton>> faces;
};

/** Paints the window background behind a component that has none of its own. */
class Backdrop : public juce::Component
{
public:
    explicit Backdrop (juce::Component& child)
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (child);
    }

    ~Backdrop() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (palette::background); }

private:
    KrevLnF lookAndFeel;
};

/** Puts the processor where the editor shows its longest texts: a percussion preset, the widest
    choice of several boxes, rarer macro names, some patch amounts and a sound name with both
    suffixes. Returns the preset's program. */
int showLongTexts (VelkorProcessor& processor)
{
    auto program = 0;
    const auto& presets = factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].category == "PERK")
        {
            program = (int) i;
            break;
        }
    processor.loadFactoryPreset (program);

    const std::pair<const char*, float> values[] = { { "lfo1_form", 6.0f }, { "lfo2_form", 6.0f }, { "driv_typ", 4.0f }, { "a_vrid", 2.0f }, { "b_tab", 2.0f }, { "m1_mangd", 0.6f }, { "m2_mangd", -0.35f }, { "m9_mangd", 1.0f }, { "m10_mangd", -1.0f } };
    for (const auto& [id, value] : values)
        processor.setParameterValue (id, value);

    const juce::String macros[8] = { "DIMMA", "MUN", "SKIMMER", juce::String::fromUTF8 ("SM\xc3\x84LL"), juce::String::fromUTF8 ("V\xc3\x84RME"), juce::String::fromUTF8 ("\xc3\x96VERTON"), "PUMP", "KLICK" };
    processor.setPresetNames ("Sjuk Smedja 3 (snurrad) (slump)", macros);
    return program;
}

VelkorContent* findContent (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* content = dynamic_cast<VelkorContent*> (child))
            return content;
    return nullptr;
}

bool writePng (juce::Component& component, const juce::File& file, float scale = 1.0f)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    const auto written = stream.openedOk() && png.writeImageToStream (image, stream);
    std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << std::endl;
    return written;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velkor_editor_snapshot <output folder>" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << argv[1] << std::endl;
        return 1;
    }

    tolerateXErrors(); // the save prompt is a window of its own
    VelkorProcessor processor;
    const auto program = showLongTexts (processor);
    auto allWritten = true;

    for (const auto english : { false, true })
    {
        const juce::String suffix = english ? "en" : "sv";

        {
            processor.currentProgram = program;

            // The editor opens in the user's stored language; the picture's language is set on the
            // process-wide state instead of in the settings file, which stays untouched.
            VelkorEditor editor (processor);
            englishFlag() = english;
            languageInitialised = true;
            editor.rebuildContent();

            auto* content = findContent (editor);
            if (content == nullptr)
                return 1;
            content->timerCallback(); // the preset's category and the macro names

            // Outside the preset list, the preset box shows the sound name as well.
            processor.currentProgram = -1;
            ++processor.namesVersion;
            content->timerCallback();

            // A sounding chord, so that the meter and the voice count show something; each page
            // shows another meter level, the second one hot.
            processor.engine.activeVoiceCount = 12;
            const float peaks[] = { 0.62f, 0.97f, 0.3f };

            const char* pageNames[] = { "motor", "motion", "effects" };
            for (int k = 0; k < 3; ++k)
            {
                processor.engine.outputPeak = peaks[k];
                content->pageTabs[(size_t) k].triggerClick();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
                const auto name = k == 0 ? "editor-" + suffix : "editor-" + juce::String (pageNames[k]) + "-" + suffix;
                allWritten = writePng (editor, folder.getChildFile (name + ".png")) && allWritten;
            }

            processor.engine.outputPeak = 0.0f;
            processor.engine.activeVoiceCount = 0;

            content->logo.onClick();
            allWritten = writePng (editor, folder.getChildFile ("editor-about-" + suffix + ".png")) && allWritten;
            content->aboutOverlay.setVisible (false);

            content->saveButton.onClick();
            if (auto* prompt = content->getSaveDialog())
            {
                allWritten = writePng (*prompt, folder.getChildFile ("save-" + suffix + ".png")) && allWritten;
                prompt->exitModalState (0);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            }
        }

        AboutOverlay about;
        about.title = "VELKOR";
        about.subtitle = tr ("kraftverket i Grandoverket") + juce::String::fromUTF8 (" \xc2\xb7 v1.1");
        about.setBounds (0, 0, VelkorEditor::kDesignWidth, VelkorEditor::kDesignHeight);
        {
            Backdrop backdrop (about);
            backdrop.setSize (VelkorEditor::kDesignWidth, VelkorEditor::kDesignHeight);
            allWritten = writePng (backdrop, folder.getChildFile ("about-" + suffix + ".png")) && allWritten;
        }

        SamplerPage page (processor);
        translateTree (&page);
        page.setBounds (0, 0, 700, 200);
        {
            Backdrop backdrop (page);
            backdrop.setSize (700, 200);
            allWritten = writePng (backdrop, folder.getChildFile ("widgets-" + suffix + ".png"), 2.0f) && allWritten;
        }
    }

    return allWritten ? 0 : 1;
}
