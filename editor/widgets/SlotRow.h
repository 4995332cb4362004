#pragma once

#include "editor/widgets/ParamCombo.h"
#include "editor/widgets/ParameterView.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VelkorProcessor;

namespace widgets
{
/** One line of the modulation matrix: slot number, source box, target box and an amount bar
    with its signed percentage, bound to m<N>_kalla, m<N>_mal and m<N>_mangd (N = slot + 1). */
class SlotRow : public juce::Component,
                public ParameterView
{
public:
    /** slotIndex 0..15; the processor is only used to bind the controls. */
    SlotRow (VelkorProcessor& processor, int slotIndex);
    ~SlotRow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void showParameterValue() override; // the amount; the boxes are views of their own

    /** The amount written on the bar: "+50", "0", "-25" (the parameter's value text). */
    juce::String getAmountText() const;

    const int slotIndex;
    ParamCombo sourceBox;
    ParamCombo targetBox;
    juce::Slider amountSlider;
    std::unique_ptr<juce::SliderParameterAttachment> amountAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotRow)
};
} // namespace widgets
