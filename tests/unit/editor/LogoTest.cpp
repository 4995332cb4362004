/*
 * Tests the animated logo widget. Clicks go to an optional callback, and advance wraps a rotor
 * phase into [0, 2π). The rotor's picture repeats every quarter turn. Each advance repaints only
 * the rotor area and allocates nothing. Pictures are compared channel by channel with small
 * tolerances.
 */
#include "editor/widgets/Logo.h"
#include "tests/unit/AllocationCounter.h"
#include "tests/unit/editor/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;

juce::Image rotorPicture (widgets::Logo& logo)
{
    // A snapshot of only the rotor area at scale 1, clipped to the component's bounds.
    return logo.createComponentSnapshot (logo.getRotorArea(), true, 1.0f);
}

/** Largest difference of any channel between two pictures of the same size. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    // Returns 0 for identical pictures and at most 255; both pictures must be the size of a.
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    return largest;
}

TEST (LogoTest, EveryMouseUpCallsTheClickActionWhenThereIsOne)
{
    widgets::Logo logo;
    logo.setBounds (12, 8, 230, 54);
    // With onClick unset the release is ignored and nothing is counted.
    logo.mouseUp (mouseAt (logo, { 10.0f, 10.0f })); // nothing set: ignored

    int clicks = 0;
    logo.onClick = [&clicks] { ++clicks; };
    logo.mouseUp (mouseAt (logo, { 10.0f, 10.0f }));
    // A right-button release far outside the bounds still counts, so neither the button nor the
    // position is checked.
    logo.mouseUp (mouseAt (logo, { 500.0f, -20.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (clicks, 2);

    logo.mouseEnter (mouseAt (logo, { 10.0f, 10.0f }));
    EXPECT_EQ (logo.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (LogoTest, PhaseStaysWithinOneTurnAndKeepsItsAngle)
{
    widgets::Logo logo;

    double expected = 0.0;
    for (int tick = 0; tick < 100000; ++tick)
    {
        // Steps cycle through 0.02, 0.0825, 0.145, 0.2075 and 0.27; 100000 of them add up to about
        // 14500 radians, or some 2300 wraps.
        const auto step = 0.02f + 0.25f * (float) (tick % 5) * 0.25f;
        logo.advance (step);
        expected += step;
        ASSERT_GE (logo.getPhase(), 0.0f);
        ASSERT_LT (logo.getPhase(), kTwoPi);
    }
    // Float steps add their rounding; the angle stays within a hundredth of a radian of the sum.
    EXPECT_NEAR (logo.getPhase(), std::fmod (expected, (double) kTwoPi), 1.0e-2);

    widgets::Logo other;
    // Three turns plus 1.25 wrap to 1.25; then −2 gives −0.75, which wraps up to 2π − 0.75.
    other.advance (3.0f * kTwoPi + 1.25f);
    EXPECT_NEAR (other.getPhase(), 1.25f, 1.0e-5f);
    other.advance (-2.0f);
    EXPECT_NEAR (other.getPhase(), kTwoPi - 0.75f, 1.0e-5f);
    // Infinity has no meaningful remainder, and the phase resets to 0.
    other.advance (std::numeric_limits<float>::infinity());
    EXPECT_EQ (other.getPhase(), 0.0f);
}

TEST (LogoTest, RotorLooksTheSameAfterAQuarterTurnAndRepaintsAlone)
{
    widgets::Logo still, quarter, whole, turned;
    for (auto* logo : { &still, &quarter, &whole, &turned })
        logo->setBounds (12, 8, 230, 54);

    // A quarter turn and a whole turn made of two advances must match the still picture within 2
    // per channel, while 0.4 rad must differ by more than 64.
    quarter.advance (kTwoPi * 0.25f);
    whole.advance (kTwoPi * 0.999999f);
    whole.advance (kTwoPi * 0.000001f);
    turned.advance (0.4f);

    const auto reference = rotorPicture (still);
    EXPECT_LE (largestDifference (reference, rotorPicture (quarter)), 2);
    EXPECT_LE (largestDifference (reference, rotorPicture (whole)), 2);
    EXPECT_GT (largestDifference (reference, rotorPicture (turned)), 64);

    {
        // Advancing, including the repaint request it makes, must allocate nothing while the
        // counter is live.
        const ScopedAllocationCounter counter;
        turned.advance (0.02f);
        EXPECT_EQ (counter.count(), 0);
    }

    // The hub is a disc of the background colour on the rotor's centre (24, 27).
    EXPECT_EQ (still.createComponentSnapshot (still.getLocalBounds()).getPixelAt (24, 27), juce::Colour (0xff0e1014));

    // Made visible so repaint requests reach the probe; one advance must give exactly one repaint,
    // of the rotor area.
    still.setVisible (true);
    auto& probe = RepaintProbe::attachTo (still);
    still.advance (0.1f);
    ASSERT_EQ (probe.count(), 1);
    EXPECT_EQ (probe.areas[0], still.getRotorArea());
    // The rotor area must at least cover the 36 × 36 square centred on the hub at (24, 27).
    EXPECT_TRUE (still.getRotorArea().contains (juce::Rectangle<int> (6, 9, 36, 36)));
}
} // namespace
