#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look-and-feel: the palette on every JUCE widget, flat rounded buttons and combo
    boxes, and arc knobs whose value arc starts at the top for bipolar ranges. */
class KrevLnF : public juce::LookAndFeel_V4
{
public:
    KrevLnF();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle, float endAngle, juce::Slider& slider) override;

    /** A bar over a range through 0 grows from its zero mark to the value, so 0 shows no bar. */
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    /** A combo box whose longest choice needs it may show its text smaller than the usual 13;
        the box takes it when it is next laid out. */
    static void setComboBoxTextHeight (juce::ComboBox& box, float height);
};
