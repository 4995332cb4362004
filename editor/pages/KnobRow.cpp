/*
 * Cuts columns off the strip's left and centres each knob in its own: an 80-unit column holds a
 * 58-unit knob 11 units in. A negative width is clamped to zero.
 */
#include "editor/pages/KnobRow.h"

#include <juce_core/juce_core.h>

void layOutKnobRow (std::initializer_list<Knob*> knobs, int left, int top, int width, int columnWidth, int knobWidth)
{
    auto row = juce::Rectangle<int> (left, top, juce::jmax (0, width), kKnobHeight);

    for (auto* knob : knobs)
    {
        const auto column = row.removeFromLeft (columnWidth);
        knob->setBounds (column.getX() + (column.getWidth() - knobWidth) / 2, top, knobWidth, kKnobHeight);
    }
}
