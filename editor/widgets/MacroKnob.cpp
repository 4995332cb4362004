/*
 * Wraps one Knob bound to the macro parameter for its index, with odd indices tinted teal and even
 * ones accent. It listens to the knob's own slider only to track drags, so refreshLabel knows when
 * it must not rebind.
 */
#include "editor/widgets/MacroKnob.h"

#include "core/processor/VelkorProcessor.h"
#include "editor/Palette.h"

namespace widgets
{
namespace
{
constexpr int kNumMacros = 8;

juce::String macroParameterId (int index) { return "makro" + juce::String (index + 1); }

juce::String defaultMacroLabel (int index) { return "MAKRO " + juce::String (index + 1); }
} // namespace

MacroKnob::MacroKnob (VelkorProcessor& processorToUse, int macroIndex)
    : processor (processorToUse),
      index (juce::jlimit (0, kNumMacros - 1, macroIndex))
{
    jassert (macroIndex >= 0 && macroIndex < kNumMacros);

    knob.attach (processor.apvts, macroParameterId (index), defaultMacroLabel (index));
    knob.slider.setColour (juce::Slider::rotarySliderFillColourId, index % 2 == 1 ? palette::teal : palette::accent);
    knob.slider.addListener (this);
    addAndMakeVisible (knob);
}

MacroKnob::~MacroKnob()
{
    // Stops the slider calling back into this object once its destruction has begun.
    knob.slider.removeListener (this);
}

void MacroKnob::resized()
{
    knob.setBounds (0, 0, getWidth(), getHeight());
}

void MacroKnob::refreshLabel()
{
    const auto name = processor.getMacroName (index);

    // An empty processor name falls back to the default: index 2 gives "MAKRO 3".
    const auto label = name.isNotEmpty() ? name : defaultMacroLabel (index);

    // A new binding in the middle of a drag would take the gesture away from the one that began it.
    if (dragging)
    {
        knob.label = label;
        knob.repaint();
        return;
    }

    knob.attach (processor.apvts, macroParameterId (index), label);
}

void MacroKnob::sliderDragStarted (juce::Slider*)
{
    dragging = true;
}

void MacroKnob::sliderDragEnded (juce::Slider*)
{
    // A label changed mid-drag stays unbound to the new text until the next refreshLabel.
    dragging = false;
}
} // namespace widgets
