/*
 * Holds a card's title and subtitle and paints them through drawCard. The card takes no clicks
 * itself, but its children still do.
 */
#include "editor/widgets/Card.h"

#include "editor/widgets/Drawing.h"

namespace widgets
{
Card::Card (const juce::String& titleText, const juce::String& subtitleText)
    : title (titleText),
      subtitle (subtitleText)
{
    setInterceptsMouseClicks (false, true);
}

void Card::paint (juce::Graphics& g)
{
    drawCard (g, getLocalBounds(), title, subtitle);
}
} // namespace widgets
