#pragma once

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The die that randomizes one section: each click rolls a new face before the click action
    runs. Its creator gives it tooltip, cursor, colour and action. */
class DiceButton : public juce::Button
{
public:
    DiceButton();
    ~DiceButton() override;

    juce::Colour colour = palette::accent;
    int face = 5; // 1 to 6

protected:
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiceButton)
};
