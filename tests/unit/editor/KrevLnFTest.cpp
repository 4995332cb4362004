/*
 * Checks the custom look-and-feel by painting real JUCE widgets through it and sampling pixels. It
 * tests where a rotary knob's value arc starts for unipolar, bipolar and negative-only ranges. It
 * also tests how combo boxes and toggled buttons are filled. Each widget gets the look-and-feel
 * only for its snapshot and is detached from it before either is destroyed.
 */
#include "editor/KrevLnF.h"
#include "editor/Palette.h"
#include "tests/unit/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A knob range and value, with the expected arc colour at the dial's left and right edges.
struct ArcCase
{
    const char* name;
    double minimum, maximum, value;
    bool enabled;
    bool nineOClockFilled; // value arc under 9 o'clock, else the background arc
    bool threeOClockFilled;
};

// Spanning zero starts the arc at the top, so each bipolar case fills one side only; a full
// negative-only range or a full disabled knob fills both sides.
const ArcCase arcCases[] = {
    { "UnipolarFromTheStart", 0.0, 1.0, 0.5, true, true, false },
    { "BipolarFromTheTopUpwards", -1.0, 1.0, 1.0, true, false, true },
    { "BipolarFromTheTopDownwards", -1.0, 1.0, -1.0, true, true, false },
    { "NegativeOnlyRangeFromTheStart", -1.0, 0.0, 0.0, true, true, true },
    { "DisabledInDimText", 0.0, 1.0, 1.0, false, true, true },
};

class KnobArcTest : public testing::TestWithParam<ArcCase>
{
};

TEST_P (KnobArcTest, ValueArcStartsWhereTheRangeSays)
{
    const auto& c = GetParam();
    KrevLnF lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    // Angles 1.25π to 2.75π span 270°, with the top at 2π and the bottom left open.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.setColour (juce::Slider::rotarySliderFillColourId, palette::teal);
    slider.setRange (c.minimum, c.maximum);
    slider.setValue (c.value, juce::dontSendNotification);
    slider.setEnabled (c.enabled);
    slider.setSize (100, 100);

    const auto image = slider.createComponentSnapshot (slider.getLocalBounds());
    // Detaching before lookAndFeel is destroyed keeps JUCE from asserting that a look-and-feel is
    // still in use.
    slider.setLookAndFeel (nullptr);

    // D = 96, line width 8.64: the arcs' centre line runs 43.68 from (50, 50).
    const auto arcColour = c.enabled ? palette::teal : palette::dimText;
    EXPECT_EQ (image.getPixelAt (6, 50), c.nineOClockFilled ? arcColour : palette::cardOutline);
    EXPECT_EQ (image.getPixelAt (93, 50), c.threeOClockFilled ? arcColour : palette::cardOutline);
    EXPECT_EQ (image.getPixelAt (50, 70), palette::fill); // the body, below any pointer
    EXPECT_EQ (image.getPixelAt (50, 97).getAlpha(), 0); // the open bottom of the dial
}

// The fourth argument names each instance after its case, such as
// Ranges/KnobArcTest.ValueArcStartsWhereTheRangeSays/BipolarFromTheTopUpwards.
INSTANTIATE_TEST_SUITE_P (Ranges, KnobArcTest, testing::ValuesIn (arcCases), [] (const auto& testCase) { return std::string (testCase.param.name); });

// Attaches the look-and-feel only for the snapshot and clears it again, so the component never
// points at a look-and-feel that has gone.
juce::Image snapshotWith (juce::LookAndFeel& lookAndFeel, juce::Component& component)
{
    component.setLookAndFeel (&lookAndFeel);
    auto image = component.createComponentSnapshot (component.getLocalBounds());
    component.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST (KrevLnFTest, ComboBoxIgnoresItsColourIdsAndDrawsAnAmberArrow)
{
    KrevLnF lookAndFeel;
    juce::ComboBox box;
    // Red is set for both colour ids, yet the checks expect palette colours at the centre, on the
    // arrow and on the top edge.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
    box.setSize (120, 28);

    const auto image = snapshotWith (lookAndFeel, box);
    EXPECT_EQ (image.getPixelAt (60, 14), palette::fill);
    EXPECT_EQ (image.getPixelAt (106, 13), palette::accent); // arrow: 102..110 wide, 12..17 high
    EXPECT_EQ (image.getPixelAt (60, 0), palette::outline);
}

TEST (KrevLnFTest, ToggledButtonIsFilledWithTheOnColour)
{
    KrevLnF lookAndFeel;
    for (const auto on : { false, true })
    {
        juce::TextButton button ("MOTOR");
        button.setToggleState (on, juce::dontSendNotification);
        button.setSize (100, 30);
        const auto image = snapshotWith (lookAndFeel, button);
        EXPECT_EQ (image.getPixelAt (5, 15), on ? palette::accent : palette::fill) << on;
    }
}
