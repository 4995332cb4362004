/*
 * Draws a die face from 1 to 6 as a rounded square with pips, and rolls a new face whenever it is
 * clicked.
 */
#include "editor/widgets/DiceButton.h"

#include <algorithm>

DiceButton::DiceButton()
    : juce::Button ("slump")
{
}

DiceButton::~DiceButton() = default;

void DiceButton::clicked()
{
    // nextInt (6) returns 0 to 5, so face lands on 1 to 6.
    face = 1 + juce::Random::getSystemRandom().nextInt (6);
}

void DiceButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The area is inset 1 pixel and clamped at zero, so a tiny button gives an empty area rather
    // than a negative one. The die is the largest square centred in it.
    const juce::Rectangle<float> area (1.0f, 1.0f, (float) std::max (getWidth() - 2, 0), (float) std::max (getHeight() - 2, 0));
    const auto side = std::min (area.getWidth(), area.getHeight());
    const auto square = juce::Rectangle<float> (side, side).withCentre (area.getCentre());
    const auto corner = 0.22f * side;

    g.setColour (down ? colour : (highlighted ? colour.withAlpha (0.35f) : palette::fill));
    g.fillRoundedRectangle (square, corner);

    g.setColour (highlighted || down ? colour : palette::outline);
    g.drawRoundedRectangle (square.reduced (0.5f), corner, 1.0f);

    struct Pip
    {
        float x, y;
    };
    Pip pips[6];
    int count = 0;
    // Pips build up by rule: odd faces add the centre, 2 and up add one diagonal, 4 and up add the
    // other, and 6 adds the middle of both sides. Face 5 therefore gives the centre plus four
    // corners.
    if (face % 2 == 1)
        pips[count++] = { 0.5f, 0.5f };
    if (face >= 2)
    {
        pips[count++] = { 0.27f, 0.27f };
        pips[count++] = { 0.73f, 0.73f };
    }
    if (face >= 4)
    {
        pips[count++] = { 0.73f, 0.27f };
        pips[count++] = { 0.27f, 0.73f };
    }
    if (face == 6)
    {
        pips[count++] = { 0.27f, 0.5f };
        pips[count++] = { 0.73f, 0.5f };
    }

    g.setColour (down ? palette::background : (highlighted ? palette::text : colour));
    const auto diameter = 0.17f * side;
    for (int i = 0; i < count; ++i)
    {
        const juce::Point<float> centre (square.getX() + pips[i].x * side, square.getY() + pips[i].y * side);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    }
}
