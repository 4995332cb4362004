#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace widgets
{
/** The emblem at the top left: a rotor of eight blades that its owner turns a little on every
    tick, with the title and subtitle beside it. Any mouse-up on it calls onClick. */
class Logo : public juce::Component
{
public:
    Logo();
    ~Logo() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Turns the rotor by the angle (radians) and repaints the rotor alone. Whole turns are taken
        off once the phase reaches one, so it stays small and exact without changing the picture;
        a non-finite result starts again at 0. */
    void advance (float radians);

    /** The rotor angle in radians, in [0, 2 pi). */
    float getPhase() const noexcept { return phase; }

    /** The area the rotor can cover, whatever its angle. */
    juce::Rectangle<int> getRotorArea() const;

    /** Where the subtitle is drawn, and its font. */
    juce::Rectangle<int> getSubtitleArea() const;
    static juce::Font subtitleFont();

    std::function<void()> onClick;

private:
    float phase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};
} // namespace widgets
