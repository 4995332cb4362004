/*
 * Paints cards and labels with the shared palette and editor fonts, passing every string through
 * tr first.
 */
#include "editor/widgets/Drawing.h"

#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "editor/Translation.h"

#include <algorithm>

void drawCard (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle)
{
    const auto bounds = area.toFloat();
    g.setColour (palette::card);
    g.fillRoundedRectangle (bounds, 6.0f);

    g.setColour (palette::cardOutline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    if (title.isEmpty())
        return;

    // The title and subtitle share this one line, justified left and right.
    const auto header = cardHeaderArea (area);

    g.setColour (palette::text);
    g.setFont (cardTitleFont());
    g.drawText (tr (title), header, juce::Justification::centredLeft, true);

    if (subtitle.isEmpty())
        return;

    g.setColour (palette::dimText);
    g.setFont (cardSubtitleFont());
    g.drawText (tr (subtitle), header, juce::Justification::centredRight, true);
}

juce::Rectangle<int> cardHeaderArea (juce::Rectangle<int> area)
{
    // The card is inset 12 pixels sideways and 8 vertically, then capped at 16 tall. A 266 x 112
    // card at the origin gives (12, 8, 242, 16). min keeps a very short card from getting a header
    // taller than its inner area.
    const auto inner = area.reduced (12, 8);
    return inner.withHeight (std::min (inner.getHeight(), 16));
}

juce::Font cardTitleFont()
{
    return editorFont (13.0f, true);
}

juce::Font cardSubtitleFont()
{
    return editorFont (10.0f);
}

void drawLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour, float fontHeight, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (editorFont (fontHeight, true));
    g.drawText (tr (text), area.toFloat(), justification, false);
}
