#include "core/presets/FactoryPresetList.h"
#include "core/processor/VelkorProcessor.h"
#include "core/wavetables/TableNames.h"
#include "editor/EditorFont.h"
#include "editor/KrevLnF.h"
#include "editor/Translation.h"
#include "editor/VelkorContent.h"
#include "editor/widgets/Drawing.h"
#include "editor/widgets/WaveView.h"
#include "tests/unit/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

namespace
{
// Texts are measured in the typeface this machine gives the editor and must fit with this much
// width to spare, so that they also fit in the other common sans typefaces.
constexpr float kSpareWidth = 0.05f;

// The smallest text the editor draws.
constexpr float kSmallestHeight = 9.0f;

/** Collects every text that does not fit its box, with its measurements. */
struct FitCheck
{
    juce::String language;
    juce::StringArray misfits;

    void check (const juce::String& what, const juce::String& text, const juce::Font& font, juce::Rectangle<int> box)
    {
        if (text.isEmpty())
            return;

        const auto width = juce::GlyphArrangement::getStringWidth (font, text);
        if (width * (1.0f + kSpareWidth) > (float) box.getWidth() || font.getHeight() > (float) box.getHeight() || font.getHeight() < kSmallestHeight)
            misfits.add (language + " " + what + " \"" + text + "\": " + juce::String (width, 1) + " wide in " + juce::String (box.getWidth())
                         + ", height " + juce::String (font.getHeight(), 1) + " in " + juce::String (box.getHeight()));
    }
};

/** Where JUCE's look-and-feel puts a text button's text (LookAndFeel_V2::drawButtonText, which the
    editor's look-and-feel keeps). */
juce::Rectangle<int> buttonTextArea (juce::TextButton& button, const juce::Font& font)
{
    const auto yIndent = std::min (4, button.proportionOfHeight (0.3f));
    const auto cornerSize = std::min (button.getHeight(), button.getWidth()) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const auto leftIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    return { leftIndent, yIndent, button.getWidth() - leftIndent - rightIndent, button.getHeight() - 2 * yIndent };
}

void checkComboBox (juce::ComboBox& box, juce::LookAndFeel& lookAndFeel, FitCheck& fit, const juce::StringArray& moreTexts)
{
    auto* label = findChild<juce::Label> (box);
    ASSERT_NE (label, nullptr);
    const auto area = lookAndFeel.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds());
    const auto font = lookAndFeel.getLabelFont (*label);
    const auto what = "combo box at " + box.getBounds().toString();

    for (int i = 0; i < box.getNumItems(); ++i)
        fit.check (what, box.getItemText (i), font, area);
    for (const auto& text : moreTexts)
        fit.check (what, text, font, area);
    fit.check (what, box.getTextWhenNothingSelected(), font, area);
}

/** Every button, combo box item, knob label, wavetable caption and card header below the component. */
void checkTree (juce::Component& component, juce::LookAndFeel& lookAndFeel, FitCheck& fit)
{
    // The parameter toggles are text buttons too, drawn by the same look-and-feel call.
    if (auto* button = dynamic_cast<juce::TextButton*> (&component))
    {
        const auto font = lookAndFeel.getTextButtonFont (*button, button->getHeight());
        fit.check ("button at " + button->getBounds().toString(), button->getButtonText(), font, buttonTextArea (*button, font));
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
    {
        checkComboBox (*box, lookAndFeel, fit, {});
    }
    else if (auto* knob = dynamic_cast<Knob*> (&component))
    {
        fit.check ("knob at " + knob->getBounds().toString(), tr (knob->label), Knob::labelFont(), knob->getLabelArea());
    }
    else if (auto* view = dynamic_cast<widgets::WaveView*> (&component))
    {
        // The caption at the last frame, the widest it gets, for every table.
        for (const auto* name : kx::tableNames)
            fit.check ("wavetable caption", tr (name) + "  64/64", widgets::WaveView::captionFont(), view->getCaptionArea());
    }
    else if (auto* card = dynamic_cast<widgets::Card*> (&component))
    {
        // Title left, subtitle right, with a gap between them.
        const auto subtitle = tr (card->subtitle);
        const auto header = cardHeaderArea (card->getLocalBounds());
        const auto subtitleWidth = subtitle.isEmpty() ? 0 : juce::roundToInt (juce::GlyphArrangement::getStringWidth (cardSubtitleFont(), subtitle)) + 12;
        fit.check ("card title", tr (card->title), cardTitleFont(), header.withTrimmedRight (subtitleWidth));
        fit.check ("card subtitle", subtitle, cardSubtitleFont(), header);
    }

    for (auto* child : component.getChildren())
        checkTree (*child, lookAndFeel, fit);
}
} // namespace

TEST (TextFitTest, EveryTextOfEveryPageFitsItsBoxInBothLanguages)
{
    std::cout << "measured in " << editorFont (13.0f).getTypefacePtr()->getName() << ", " << juce::roundToInt (kSpareWidth * 100.0f) << " % spare width" << std::endl;

    const ScopedHome home;
    VelkorProcessor processor;
    KrevLnF lookAndFeel;
    FitCheck fit;

    std::set<juce::String> macroNames;
    juce::StringArray presetNames;
    for (const auto& preset : factoryPresets())
    {
        presetNames.addIfNotAlreadyThere (preset.name);
        for (const auto& name : preset.macroNames)
            if (name.isNotEmpty())
                macroNames.insert (name);
    }

    for (const auto english : { false, true })
    {
        const ScopedLanguage language (english);
        fit.language = english ? "en" : "sv";

        VelkorContent content (processor);
        content.setLookAndFeel (&lookAndFeel);
        translateTree (&content);
        content.setBounds (0, 0, 1100, 720);

        checkTree (content, lookAndFeel, fit);

        // The preset box and the macro knobs with every name the factory presets give them.
        checkComboBox (content.presetBox, lookAndFeel, fit, presetNames);

        const auto& macroKnob = content.macroKnobs[0]->knob;
        for (const auto& name : macroNames)
            fit.check ("macro knob", tr (name), Knob::labelFont(), macroKnob.getLabelArea());

        fit.check ("logo subtitle", tr ("DEMO \xc2\xb7 GRANDOVERKET \xc2\xb7 Zentrobalk AUDIO"), widgets::Logo::subtitleFont(), content.logo.getSubtitleArea());

        content.setLookAndFeel (nullptr);
    }

    EXPECT_TRUE (fit.misfits.isEmpty()) << fit.misfits.joinIntoString ("\n");
}
