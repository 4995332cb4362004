#pragma once

#include "editor/widgets/ParameterView.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A text button that toggles an on/off parameter. */
class ParamToggle : public juce::TextButton,
                    public ParameterView
{
public:
    explicit ParamToggle (const juce::String& buttonText);
    ~ParamToggle() override;

    /** Binds the button, replacing any previous binding; an ID the tree does not hold binds
        nothing. */
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

    void showParameterValue() override;

    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamToggle)
};
