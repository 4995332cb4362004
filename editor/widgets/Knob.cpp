/*
 * Builds a rotary dial with no text box above a 26-pixel strip, which paint fills with the
 * translated label and the slider's value text. attach replaces the parameter binding and points
 * double-click at that parameter's default. onValueChange repaints, so the value text follows the
 * dial.
 */
#include "editor/widgets/Knob.h"

#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "editor/Translation.h"

#include <algorithm>

namespace
{
constexpr int kTextStripHeight = 26;
constexpr int kLabelHeight = 12;
} // namespace

Knob::Knob()
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The dial sweeps from 1.25 pi to 2.75 pi, a 1.5 pi arc, and stops at both ends instead of
    // wrapping.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.setDoubleClickReturnValue (false, 0.0);
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);
}

Knob::~Knob() = default;

void Knob::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& labelText)
{
    // The old attachment and double-click default are cleared first. An unknown ID then leaves the
    // dial unbound with no stale default.
    attachment.reset();
    slider.setDoubleClickReturnValue (false, 0.0);
    label = labelText;

    // JUCE's attachment asserts on an unknown ID, so the lookup comes first.
    if (auto* parameter = tree.getParameter (parameterId))
    {
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, tree.undoManager);

        const auto& range = parameter->getNormalisableRange();
        // getDefaultValue is normalised, so it is clamped to 0..1, mapped into the real range and
        // snapped. A linear 0 to 100 range with default 0.5 gives 50.
        const auto normalisedDefault = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
        const auto defaultValue = range.snapToLegalValue (range.convertFrom0to1 (normalisedDefault));
        slider.setDoubleClickReturnValue (true, (double) defaultValue);
    }

    repaint();
}

void Knob::showParameterValue()
{
    if (attachment != nullptr)
        attachment->sendInitialUpdate();
}

void Knob::resized()
{
    slider.setBounds (0, 0, getWidth(), std::max (getHeight() - kTextStripHeight, 0));
}

juce::Rectangle<int> Knob::getLabelArea() const
{
    // A 60 x 90 knob gives the slider 60 x 64, the label rows 64 to 76 and the value text rows 76
    // to 90.
    const auto strip = getLocalBounds().removeFromBottom (std::min (getHeight(), kTextStripHeight));
    return strip.withHeight (std::min (strip.getHeight(), kLabelHeight));
}

juce::Font Knob::labelFont()
{
    return editorFont (9.5f);
}

void Knob::paint (juce::Graphics& g)
{
    const auto labelArea = getLabelArea();
    const auto valueArea = getLocalBounds().withTop (labelArea.getBottom());

    g.setColour (palette::dimText);
    g.setFont (labelFont());
    g.drawText (tr (label), labelArea, juce::Justification::centred, true);

    g.setColour (palette::text);
    g.setFont (editorFont (11.0f, true));
    g.drawText (slider.getTextFromValue (slider.getValue()), valueArea, juce::Justification::centred, true);
}
