/*
 * Gives every JUCE widget the editor palette and draws buttons, combo boxes and sliders in the
 * editor's flat style. The constructor maps colour IDs to palette entries; the draw methods read
 * some colours back from the widget and use fixed palette colours for the rest. Each combo box
 * keeps its own text height in its component properties, written by setComboBoxTextHeight and read
 * whenever its font is asked for, so the label picks it up at the next layout. Rotary knobs and
 * linear bars whose range spans zero fill from the middle or zero mark rather than from the range
 * start.
 */
#include "editor/KrevLnF.h"

#include "editor/EditorFont.h"
#include "editor/Palette.h"

#include <algorithm>

namespace
{
// Property key under which a combo box keeps its own text height; boxes without it use
// kComboTextHeight.
const juce::Identifier comboTextHeightProperty { "comboTextHeight" };
constexpr float kComboTextHeight = 13.0f;

// Bounds inset by half a pixel so a 1 px stroke falls on whole pixels; widths or heights under 1
// clamp to zero instead of going negative.
juce::Rectangle<float> insetHalf (int width, int height)
{
    return { 0.5f, 0.5f, (float) std::max (width - 1, 0), (float) std::max (height - 1, 0) };
}
} // namespace

KrevLnF::KrevLnF()
{
    setColour (juce::ResizableWindow::backgroundColourId, palette::background);
    setColour (juce::TextButton::buttonColourId, palette::fill);
    setColour (juce::TextButton::buttonOnColourId, palette::accent);
    setColour (juce::TextButton::textColourOffId, palette::text);
    setColour (juce::TextButton::textColourOnId, palette::background);
    setColour (juce::ComboBox::backgroundColourId, palette::fill);
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::ComboBox::outlineColourId, palette::outline);
    setColour (juce::ComboBox::arrowColourId, palette::accent);
    setColour (juce::PopupMenu::backgroundColourId, palette::card);
    setColour (juce::PopupMenu::textColourId, palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::accent);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::background);
    setColour (juce::PopupMenu::headerTextColourId, palette::dimText);
    setColour (juce::Slider::rotarySliderFillColourId, palette::accent);
    setColour (juce::Slider::textBoxTextColourId, palette::text);
    setColour (juce::Slider::textBoxBackgroundColourId, palette::fill);
    setColour (juce::Slider::textBoxOutlineColourId, palette::outline);
    setColour (juce::Label::textColourId, palette::text);
    setColour (juce::ListBox::backgroundColourId, palette::card);
    setColour (juce::ScrollBar::thumbColourId, palette::outline);
    setColour (juce::ToggleButton::textColourId, palette::text);
    setColour (juce::ToggleButton::tickColourId, palette::accent);
    setColour (juce::AlertWindow::backgroundColourId, palette::card);
    setColour (juce::AlertWindow::textColourId, palette::text);
    setColour (juce::AlertWindow::outlineColourId, palette::cardOutline);
    setColour (juce::TextEditor::backgroundColourId, palette::fill);
    setColour (juce::TextEditor::textColourId, palette::text);
    setColour (juce::TextEditor::outlineColourId, palette::outline);
    setColour (juce::TextEditor::focusedOutlineColourId, palette::accent);
    setColour (juce::TextEditor::highlightColourId, palette::accent.withAlpha (0.4f));
    setColour (juce::CaretComponent::caretColourId, palette::accent);
}

void KrevLnF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    const auto r = insetHalf (button.getWidth(), button.getHeight());
    const auto on = button.getToggleState();

    // A toggled button uses its on colour in place of the passed colour; pressing brightens more
    // than hovering (0.15 against 0.06).
    auto base = on ? button.findColour (juce::TextButton::buttonOnColourId) : backgroundColour;
    if (down)
        base = base.brighter (0.15f);
    else if (highlighted)
        base = base.brighter (0.06f);

    g.setColour (base);
    g.fillRoundedRectangle (r, 4.0f);

    // A toggled button's outline matches its fill and so vanishes; an untoggled one shows the
    // accent on hover and the plain outline otherwise.
    g.setColour (on ? base : (highlighted ? palette::accent.withAlpha (0.6f) : palette::outline));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

juce::Font KrevLnF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the button height, capped at 13: a 20 px button gets 10, any button from 26 px up gets
    // 13.
    return editorFont (std::min (0.5f * (float) buttonHeight, 13.0f), true);
}

juce::Font KrevLnF::getPopupMenuFont()
{
    return editorFont (14.0f);
}

void KrevLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto r = insetHalf (width, height);
    g.setColour (palette::fill);
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (box.hasKeyboardFocus (true) ? palette::accent : palette::outline);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    const auto w = (float) width;
    const auto midY = (float) height / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (w - 18.0f, midY - 2.0f, w - 10.0f, midY - 2.0f, w - 14.0f, midY + 3.0f);
    g.setColour (palette::accent);
    g.fillPath (arrow);
}

juce::Font KrevLnF::getComboBoxFont (juce::ComboBox& box)
{
    // Reads the box's stored height, falling back to 13 when none was set.
    return editorFont ((float) box.getProperties().getWithDefault (comboTextHeightProperty, kComboTextHeight), true);
}

void KrevLnF::setComboBoxTextHeight (juce::ComboBox& box, float height)
{
    box.getProperties().set (comboTextHeightProperty, height);
}

void KrevLnF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 6 px on the left and an 18 px strip on the right, which is where drawComboBox puts
    // its arrow (from width - 18 to width - 10).
    label.setBounds (6, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void KrevLnF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle, float endAngle, juce::Slider& slider)
{
    // A 2 px margin on each side keeps the stroke inside the component; the knob is the largest
    // centred square in what remains.
    const juce::Rectangle<float> bounds ((float) (x + 2), (float) (y + 2), (float) std::max (width - 4, 0), (float) std::max (height - 4, 0));
    const auto diameter = std::min (bounds.getWidth(), bounds.getHeight());
    const auto square = juce::Rectangle<float> (diameter, diameter).withCentre (bounds.getCentre());
    const auto centre = square.getCentre();
    if (diameter <= 0.0f)
        return;

    // Stroke width grows with size but never drops below 2.5; a 60 px diameter gives 5.4, and
    // radius (60 - 5.4) / 2 = 27.3 keeps the whole stroke inside the square.
    const auto lineWidth = std::max (2.5f, 0.09f * diameter);
    const auto radius = std::max (diameter - lineWidth, 0.0f) / 2.0f;
    const auto valueAngle = startAngle + position * (endAngle - startAngle);
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    juce::Path background;
    background.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, true);
    g.setColour (palette::cardOutline);
    g.strokePath (background, stroke);

    const auto bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    // When the range spans zero, the value arc starts at the middle of the sweep; otherwise it
    // starts at the range start.
    const auto origin = bipolar ? (startAngle + endAngle) / 2.0f : startAngle;
    // Equal start and end angles would make an empty arc, so no value arc is drawn when the value
    // sits at the origin.
    if (! juce::approximatelyEqual (valueAngle, origin))
    {
        juce::Path value;
        // Angles are ordered so the arc runs from the smaller to the larger one, whichever side of
        // the origin the value lies on.
        value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, std::min (origin, valueAngle), std::max (origin, valueAngle), true);
        // A disabled slider shows its value arc in the dim text colour.
        g.setColour (slider.isEnabled() ? slider.findColour (juce::Slider::rotarySliderFillColourId) : palette::dimText);
        g.strokePath (value, stroke);
    }

    // The body leaves room for the arc plus a gap: a 60 px knob with a 5.4 px stroke gets a 60 -
    // 18.36 = 41.64 px body, and a knob too small for that gets no body or pointer.
    const auto bodyDiameter = std::max (diameter - 3.4f * lineWidth, 0.0f);
    if (bodyDiameter <= 0.0f)
        return;

    const auto body = juce::Rectangle<float> (bodyDiameter, bodyDiameter).withCentre (centre);
    g.setColour (palette::fill);
    g.fillEllipse (body);
    g.setColour (palette::outline);
    g.drawEllipse (body, 1.0f);

    juce::Path pointer;
    // The pointer is built around the origin, pointing up from 3 px inside the body's top edge and
    // 32% of the body long, then rotated by the value angle and moved to the centre.
    pointer.addRoundedRectangle (-1.5f, -bodyDiameter / 2.0f + 3.0f, 3.0f, 0.32f * bodyDiameter, 1.5f);
    g.setColour (juce::Colour (0xfff2efe8));
    g.fillPath (pointer, juce::AffineTransform::rotation (valueAngle).translated (centre));
}

void KrevLnF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    // Every style other than a bar over a range through zero keeps the base class drawing.
    if (! (style == juce::Slider::LinearBar && bipolar))
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // The bar spans from the pixel position of 0 to the value's position, ordered so negative
    // values grow the other way; it is inset half a pixel at top and bottom.
    const auto zero = slider.getPositionOfValue (0.0);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (std::min (zero, sliderPos), (float) y + 0.5f, std::max (zero, sliderPos), (float) (y + height) - 0.5f));
    // The outline is drawn after the fill, so it sits on top of the bar.
    drawLinearSliderOutline (g, x, y, width, height, style, slider);
}
