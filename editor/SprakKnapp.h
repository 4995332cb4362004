#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sprak
{
/** The language button: "SV" and "EN" side by side, the active one in the accent colour. */
class Knapp : public juce::Button
{
public:
    Knapp();
    ~Knapp() override;

    juce::Colour accentColour { 0xffff8a1f };
    juce::Colour inactiveColour { 0xff8b8e91 };
    juce::Colour frameColour { 0xff34383b };

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knapp)
};
} // namespace sprak
