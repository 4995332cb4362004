/*
 * Builds one modulation slot row from two ParamCombos and a linear amount bar, all bound to that
 * slot's parameters in the processor's tree. resized lays them out left to right after a strip for
 * the slot number. paint then draws the number, a mid line and the amount text over the children's
 * area. Only the amount needs its own showParameterValue, because showAllWithin reaches the combo
 * boxes as views of their own.
 */
#include "editor/widgets/SlotRow.h"

#include "core/params/ParameterLayout.h"
#include "core/params/ValueText.h"
#include "core/processor/VelkorProcessor.h"
#include "editor/Palette.h"
#include "editor/Translation.h"
#include "editor/widgets/Drawing.h"

#include <algorithm>

namespace widgets
{
SlotRow::SlotRow (VelkorProcessor& processor, int index)
    : slotIndex (index)
{
    auto& tree = processor.apvts;
    sourceBox.attach (tree, slotParamId (slotIndex, "kalla"));
    targetBox.attach (tree, slotParamId (slotIndex, "mal"));

    amountSlider.setSliderStyle (juce::Slider::LinearBar);
    amountSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amountSlider.setColour (juce::Slider::trackColourId, palette::accent.withAlpha (0.6f));
    amountSlider.setColour (juce::Slider::backgroundColourId, palette::background);
    // A double-click sets the slider to 0, and the attachment passes that on to the parameter.
    amountSlider.setDoubleClickReturnValue (true, 0.0);

    // JUCE's attachment asserts on an unknown ID, so the lookup comes first.
    const auto amountId = slotParamId (slotIndex, "mangd");
    if (auto* amount = tree.getParameter (amountId))
        amountAttachment = std::make_unique<juce::SliderParameterAttachment> (*amount, amountSlider, tree.undoManager);

    amountSlider.setTooltip (tr ("M\xc3\xa4ngd: \xe2\x88\x92"
                                 "100 .. +100. Dubbelklick = 0."));

    addAndMakeVisible (sourceBox);
    addAndMakeVisible (targetBox);
    addAndMakeVisible (amountSlider);
}

SlotRow::~SlotRow() = default;

void SlotRow::showParameterValue()
{
    if (amountAttachment != nullptr)
        amountAttachment->sendInitialUpdate();
}

void SlotRow::resized()
{
    auto strip = getLocalBounds();
    // Keeps the left 22 px free for the slot number, which paint draws into 0..20.
    strip.removeFromLeft (22);
    sourceBox.setBounds (strip.removeFromLeft (120).reduced (1));
    strip.removeFromLeft (4);
    targetBox.setBounds (strip.removeFromLeft (140).reduced (1));
    strip.removeFromLeft (6);
    // With a width of 400, the source box takes 22..142 and the target 146..286 (each shrunk by 1
    // px), and the bar fills 292..400, inset 4 px top and bottom.
    amountSlider.setBounds (strip.reduced (0, 4));
}

juce::String SlotRow::getAmountText() const
{
    return valuetext::signedPercentText ((float) amountSlider.getValue());
}

void SlotRow::paint (juce::Graphics& g)
{
    // Slot numbers are 1-based: slotIndex 0 is drawn as "1".
    drawLabel (g, { 0, 0, 20, getHeight() }, juce::String (slotIndex + 1), palette::dimText, 9.5f, juce::Justification::centredRight);

    const auto bar = amountSlider.getBounds();

    // The bar has no height before the first layout, so no line is drawn then.
    if (bar.getHeight() > 0)
    {
        g.setColour (palette::text.withAlpha (0.6f));
        g.drawVerticalLine ((int) ((float) bar.getX() + (float) bar.getWidth() * 0.5f), (float) bar.getY(), (float) bar.getBottom());
    }

    // The text keeps 4 px from each end of the bar. A bar narrower than 8 px gives a zero-width
    // area instead of a negative one.
    const juce::Rectangle<int> textArea (bar.getX() + 4, bar.getY(), std::max (0, bar.getWidth() - 8), std::max (0, bar.getHeight()));
    drawLabel (g, textArea, getAmountText(), palette::text, 9.0f, juce::Justification::centredRight);
}
} // namespace widgets
