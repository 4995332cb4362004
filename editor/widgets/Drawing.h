#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints a section card: rounded panel, then the translated title left and subtitle right in its
    header. An empty title hides the subtitle too. */
void drawCard (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle);

/** The header line of a card with the given bounds, and the fonts of its title and subtitle. */
juce::Rectangle<int> cardHeaderArea (juce::Rectangle<int> area);
juce::Font cardTitleFont();
juce::Font cardSubtitleFont();

/** Draws the translated text in bold, without ellipsis. */
void drawLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour, float fontHeight, juce::Justification justification);
