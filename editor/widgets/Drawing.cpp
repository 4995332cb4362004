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

    const auto inner = area.reduced (12, 8);
    const auto header = inner.withHeight (std::min (inner.getHeight(), 16));

    g.setColour (palette::text);
    g.setFont (editorFont (13.0f, true));
    g.drawText (tr (title), header, juce::Justification::centredLeft, true);

    if (subtitle.isEmpty())
        return;

    g.setColour (palette::dimText);
    g.setFont (editorFont (10.0f));
    g.drawText (tr (subtitle), header, juce::Justification::centredRight, true);
}

void drawLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour, float fontHeight, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (editorFont (fontHeight, true));
    g.drawText (tr (text), area.toFloat(), justification, false);
}
