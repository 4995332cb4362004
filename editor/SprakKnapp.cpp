/*
 * Paints the language button as two halves, SV and EN, inside a rounded frame, using the button's
 * own three public colours rather than the palette.
 */
#include "editor/SprakKnapp.h"

#include "editor/EditorFont.h"
#include "editor/Translation.h"

#include <algorithm>

namespace sprak
{
// The name is the base class's button text; paintButton draws both labels itself.
Knapp::Knapp()
    : juce::Button ("SV | EN")
{
    setTooltip ("Svenska / English");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Knapp::~Knapp() = default;

void Knapp::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) std::max (getWidth() - 1, 0), (float) std::max (getHeight() - 1, 0));

    g.setColour (highlighted ? accentColour.withAlpha (0.7f) : frameColour);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    // Label height is 72% of the frame height, at most 11.
    g.setFont (editorFont (std::min (0.72f * r.getHeight(), 11.0f), true));
    // The language is read at each paint, so a change shows only once the button is repainted.
    const auto english = isEnglishActive();
    const auto halfWidth = r.getWidth() / 2.0f;

    g.setColour (english ? inactiveColour : accentColour);
    g.drawText ("SV", r.withWidth (halfWidth), juce::Justification::centred, false);

    g.setColour (english ? accentColour : inactiveColour);
    g.drawText ("EN", r.withTrimmedLeft (halfWidth), juce::Justification::centred, false);
}
} // namespace sprak
