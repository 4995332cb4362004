#pragma once

#include "editor/widgets/ParameterView.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A rotary dial bound to one parameter, with its label and the parameter's value text beneath. */
class Knob : public juce::Component,
             public ParameterView
{
public:
    Knob();
    ~Knob() override;

    /** Binds the dial to a parameter; an ID the tree does not hold binds nothing. Double-click and
        alt-click return the dial to the parameter's default. */
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& labelText);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void showParameterValue() override;

    /** Where the label is drawn, and its font. */
    juce::Rectangle<int> getLabelArea() const;
    static juce::Font labelFont();

    juce::Slider slider;
    juce::String label; // Swedish; translated when painted
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
