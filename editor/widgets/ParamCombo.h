#pragma once

#include "editor/widgets/ParameterView.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A combo box bound to a choice parameter; item ID = choice index + 1, texts in Swedish. */
class ParamCombo : public juce::ComboBox,
                   public ParameterView
{
public:
    ParamCombo();
    ~ParamCombo() override;

    /** Refills the items from scratch and binds the box; an ID the tree does not hold binds
        nothing, and a parameter that is not a choice gives no items. */
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

    void showParameterValue() override;

    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamCombo)
};
