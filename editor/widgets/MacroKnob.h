#pragma once

#include "editor/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelkorProcessor;

namespace widgets
{
/** One knob of the macro strip, bound to makro1..makro8 and labelled with the current sound's
    name for that macro. */
class MacroKnob : public juce::Component,
                  private juce::Slider::Listener
{
public:
    /** index 0..7 binds "makro" + (index + 1). */
    MacroKnob (VelkorProcessor& processor, int index);
    ~MacroKnob() override;

    void resized() override;

    /** Takes the processor's name for this macro ("MAKRO n" when it is empty). The binding is
        renewed too, except while the knob is being dragged: the host then keeps one unbroken
        gesture and only the label changes. */
    void refreshLabel();

    int getIndex() const noexcept { return index; }

    Knob knob;

private:
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    VelkorProcessor& processor;
    const int index;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroKnob)
};
} // namespace widgets
