/*
 * Draws the rotating emblem with the title and subtitle, and keeps the rotor angle in [0, 2 pi) as
 * advance adds to it. advance repaints only getRotorArea, which has to cover every blade at any
 * angle. A mouse-up calls onClick when it is set.
 */
#include "editor/widgets/Logo.h"

#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "editor/Translation.h"

#include <algorithm>
#include <cmath>

namespace widgets
{
Logo::Logo() = default;

Logo::~Logo() = default;

void Logo::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Logo::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

juce::Rectangle<int> Logo::getRotorArea() const
{
    // The blades sweep a disc of radius 18 about (24, cy); one more pixel for the antialiased rim.
    return { 5, getHeight() / 2 - 19, 38, 38 };
}

juce::Rectangle<int> Logo::getSubtitleArea() const
{
    return { 52, 38, std::max (0, getWidth() - 52), std::min (12, std::max (0, getHeight() - 38)) };
}

juce::Font Logo::subtitleFont()
{
    return editorFont (9.0f, true);
}

void Logo::advance (float radians)
{
    constexpr auto turn = juce::MathConstants<float>::twoPi;

    auto next = phase + radians;

    if (! std::isfinite (next))
        next = 0.0f;
    else if (next >= turn || next < 0.0f)
        next -= turn * std::floor (next / turn);

    // The subtraction can round onto a whole turn.
    phase = next >= 0.0f && next < turn ? next : 0.0f;

    repaint (getRotorArea());
}

void Logo::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // cy uses the integer h / 2 just as getRotorArea does, so the repainted area lines up with the
    // drawn rotor.
    const auto cy = (float) (h / 2);

    juce::Path blade;
    // Each blade is a 0.55-radian slice of the radius-18 disc centred at (24, cy), hollow inside
    // 0.35 of the radius. The loop draws it eight times a quarter pi apart, alternating colours.
    blade.addPieSegment (6.0f, cy - 18.0f, 36.0f, 36.0f, 0.0f, 0.55f, 0.35f);

    for (int d = 0; d < 8; ++d)
    {
        g.setColour (d % 2 == 1 ? palette::accent : palette::blade);
        const auto angle = (float) d * 6.2831855f * 0.125f + phase;
        g.fillPath (blade, juce::AffineTransform::rotation (angle, 24.0f, cy));
    }

    g.setColour (palette::background);
    g.fillEllipse (19.0f, cy - 5.0f, 10.0f, 10.0f);

    g.setColour (palette::accent);
    g.setFont (editorFont (34.0f, true).withHorizontalScale (0.85f));
    g.drawText (tr ("VELKOR"), juce::Rectangle<int> (50, 0, std::max (0, w - 50), std::min (h, 38)), juce::Justification::centredLeft, true);

    g.setFont (subtitleFont());
    g.drawText (tr ("DEMO \xc2\xb7 GRANDOVERKET \xc2\xb7 Zentrobalk AUDIO"), getSubtitleArea(), juce::Justification::centredLeft, true);
}
} // namespace widgets
