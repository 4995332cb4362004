/*
 * Tests of the parameter-bound widgets Knob, ParamCombo and ParamToggle, and of DiceButton. Each
 * test attaches a widget to parameters in a LayoutHost and drives either the widget or the host,
 * checking that both sides follow. Covered cases are double-click reset, choice lists,
 * reattachment that leaves the old parameter alone and unknown ids binding nothing. The dice tests
 * render each face and read pixels at the pip spots, and check that a roll happens before onClick.
 */
#include "editor/widgets/DiceButton.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/ParamCombo.h"
#include "editor/widgets/ParamToggle.h"
#include "tests/unit/editor/EditorTestSupport.h"
#include "tests/unit/params/LayoutHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// One knob case: a parameter id and a value that must differ from that parameter's default.
struct KnobCase
{
    const char* id;
    float otherValue; // in the parameter's own range
};

class KnobDefaultTest : public testing::TestWithParam<KnobCase>
{
};

TEST_P (KnobDefaultTest, DoubleClickReturnsTheParameterToItsDefault)
{
    LayoutHost host;
    const auto& c = GetParam();
    // Moving away from the default first makes the reset observable; the ASSERT_NE rejects a case
    // whose otherValue equals the default.
    host.set (c.id, c.otherValue);

    Knob knob;
    knob.setSize (72, 96);
    knob.attach (host.apvts, c.id, utf8 ("NIV\xc3\x85"));
    ASSERT_NE (host.value (c.id), host.defaultValue (c.id));

    knob.slider.mouseDoubleClick (mouseEventOn (knob.slider, 2));

    const auto expected = host.defaultValue (c.id);
    // The tolerance is relative above magnitude 1: a default of 1000 allows 0.01.
    EXPECT_NEAR (host.value (c.id), expected, 1.0e-5f * std::max (1.0f, std::abs (expected)));
    EXPECT_NEAR (knob.slider.getValue(), expected, 1.0e-5 * std::max (1.0f, std::abs (expected)));
}

INSTANTIATE_TEST_SUITE_P (Parameters,
                          KnobDefaultTest,
                          testing::Values (KnobCase { "a_niva", 0.2f }, // linear, default 0.8
                                           KnobCase { "f1_env", 0.7f }, // bipolar, default 0
                                           KnobCase { "a_okt", 2.0f }, // stepped
                                           KnobCase { "amp_a", 3.0f }, // skewed
                                           KnobCase { "nav_kvot", 5.0f }, // default inside the range
                                           KnobCase { "lfo1_hast", 20.0f }));

} // namespace

TEST (ParameterControlsTest, UnknownParameterBindsNothing)
{
    LayoutHost host;

    Knob knob;
    knob.attach (host.apvts, "a_niva", utf8 ("NIV\xc3\x85"));
    // Attaching to a real parameter and then to an unknown id must drop the first binding as well:
    // attachment returns to null and double-click reset is off, while the label still takes the
    // new text.
    knob.attach (host.apvts, "finns_inte", "FIN");
    EXPECT_EQ (knob.attachment, nullptr);
    EXPECT_EQ (knob.label, "FIN");
    EXPECT_FALSE (knob.slider.isDoubleClickReturnEnabled());

    ParamCombo combo;
    combo.attach (host.apvts, "finns_inte");
    EXPECT_EQ (combo.attachment, nullptr);
    EXPECT_EQ (combo.getNumItems(), 0);

    ParamToggle toggle ("OMSTART");
    toggle.attach (host.apvts, "finns_inte");
    EXPECT_EQ (toggle.attachment, nullptr);
    // Even unbound, the toggle still flips its state on click.
    EXPECT_TRUE (toggle.getClickingTogglesState());
}

TEST (ParameterControlsTest, ComboOfAChoiceParameterListsItsSwedishChoicesAndFollowsTheHost)
{
    LayoutHost host;
    ParamCombo combo;
    combo.attach (host.apvts, "lfo1_form");

    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&host.parameter ("lfo1_form"));
    ASSERT_NE (choice, nullptr);
    ASSERT_EQ (combo.getNumItems(), choice->choices.size());
    for (int i = 0; i < combo.getNumItems(); ++i)
    {
        // Item ids start at 1 while choice indices start at 0, so item i has id i + 1.
        EXPECT_EQ (combo.getItemId (i), i + 1);
        EXPECT_EQ (combo.getItemText (i), choice->choices[i]);
    }
    EXPECT_EQ (combo.getItemText (2), utf8 ("S\xc3\x85G UPP"));

    // Host value 4 is the fifth choice, hence id 5; selecting id 2 writes index 1 back.
    host.set ("lfo1_form", 4.0f);
    EXPECT_EQ (combo.getSelectedId(), 5);

    combo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (host.value ("lfo1_form"), 1.0f);
}

TEST (ParameterControlsTest, ComboOfAFloatOrBoolParameterStaysEmpty)
{
    LayoutHost host;
    // Only choice parameters fill the combo; a float and a bool both leave it empty.
    for (const auto* id : { "a_niva", "e3_loop" })
    {
        ParamCombo combo;
        combo.attach (host.apvts, id);
        EXPECT_EQ (combo.getNumItems(), 0) << id;
    }
}

TEST (ParameterControlsTest, ReattachingAComboRefillsItAndLeavesTheOldParameterAlone)
{
    LayoutHost host;
    ParamCombo combo;
    combo.attach (host.apvts, "lfo1_form");
    // Reattaching replaces the old items with the second parameter's two choices, and a later
    // selection must reach only the new parameter.
    combo.attach (host.apvts, "rutt");

    ASSERT_EQ (combo.getNumItems(), 2);
    EXPECT_EQ (combo.getItemText (1), "PARALLELL");

    combo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (host.value ("rutt"), 1.0f);
    EXPECT_EQ (host.value ("lfo1_form"), 0.0f);
}

TEST (ParameterControlsTest, ReattachingAToggleLeavesTheOldParameterAlone)
{
    LayoutHost host;
    // The two parameters start at opposite values, so the toggle's state shows which one it
    // follows.
    ASSERT_EQ (host.value ("e3_loop"), 0.0f);
    ASSERT_EQ (host.value ("dl_pingpong"), 1.0f);

    ParamToggle toggle ("LOOP");
    toggle.attach (host.apvts, "e3_loop");
    toggle.attach (host.apvts, "dl_pingpong");
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (host.value ("e3_loop"), 0.0f);

    toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (host.value ("dl_pingpong"), 0.0f);
    EXPECT_EQ (host.value ("e3_loop"), 0.0f);

    // Host changes still reach the toggle, so the new binding works in both directions.
    host.set ("dl_pingpong", 1.0f);
    EXPECT_TRUE (toggle.getToggleState());
}

class DiceFaceTest : public testing::TestWithParam<int>
{
};

TEST_P (DiceFaceTest, DrawsThePipsOfItsFace)
{
    const auto face = GetParam();
    DiceButton die;
    // Pips are expected in this colour and empty spots in palette::fill.
    die.colour = juce::Colour (0xff47d6c4);
    die.face = face;
    die.setSize (60, 60);
    const auto image = die.createComponentSnapshot (die.getLocalBounds());

    // The square is 58 wide at (1, 1); pips sit at these fractions of it.
    struct Spot
    {
        float x, y;
        bool shown;
    };
    // The centre pip shows on odd faces, one diagonal from 2, the other from 4 and the side pair
    // only on 6, so the shown spots always total the face: 5 shows the centre and four corners.
    const auto odd = face % 2 == 1;
    const Spot spots[] = {
        { 0.5f, 0.5f, odd },
        { 0.27f, 0.27f, face >= 2 },
        { 0.73f, 0.73f, face >= 2 },
        { 0.73f, 0.27f, face >= 4 },
        { 0.27f, 0.73f, face >= 4 },
        { 0.27f, 0.5f, face == 6 },
        { 0.73f, 0.5f, face == 6 },
    };

    int pips = 0;
    for (const auto& spot : spots)
    {
        // Fraction 0.27 maps to 1 + 0.27 * 58 = 16.66, truncated to pixel 16.
        const auto colour = image.getPixelAt ((int) (1.0f + spot.x * 58.0f), (int) (1.0f + spot.y * 58.0f));
        EXPECT_EQ (colour, spot.shown ? die.colour : palette::fill) << spot.x << ", " << spot.y;
        pips += colour == die.colour ? 1 : 0;
    }
    EXPECT_EQ (pips, face);
}

// Faces 1 to 6; the end of Range is excluded.
INSTANTIATE_TEST_SUITE_P (Faces, DiceFaceTest, testing::Range (1, 7));

TEST (ParameterControlsTest, DieRollsAFaceBeforeItsClickAction)
{
    DiceButton die;
    std::set<int> seen;
    int clicks = 0;
    // The handler records the face it sees, which varies only if the roll happens before onClick
    // runs.
    die.onClick = [&] {
        ++clicks;
        seen.insert (die.face);
    };

    constexpr int kClicks = 60;
    for (int i = 0; i < kClicks; ++i)
        die.triggerClick();
    // Runs the loop for up to 50 ms before counting, so clicks delivered through the message queue
    // also arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (clicks, kClicks);
    // Over 60 rolls, every face must lie in 1 to 6 and more than one distinct face must appear.
    EXPECT_GE (*seen.begin(), 1);
    EXPECT_LE (*seen.rbegin(), 6);
    EXPECT_GT (seen.size(), 1u);
}
