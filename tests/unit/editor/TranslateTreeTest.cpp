/*
 * Checks translateTree on a small tree: a ParamCombo bound to the lfo1_form parameter of a
 * LayoutHost, a text button, a label and tooltips. The fixture counts every combo-box change and
 * every parameter value or gesture change. With those counters the tests show that English
 * rewrites texts and item lists without selecting a new item or touching the parameter, and that
 * Swedish leaves the tree as it was built.
 */
#include "editor/Translation.h"
#include "editor/widgets/ParamCombo.h"
#include "tests/unit/editor/EditorTestSupport.h"
#include "tests/unit/params/LayoutHost.h"

#include <gtest/gtest.h>

namespace
{
// Counts notifications from both sides of the binding; value and gesture changes share one
// counter, since the tests require no parameter traffic at all.
struct ChangeCounter : juce::ComboBox::Listener, juce::AudioProcessorParameter::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { ++comboChanges; }
    void parameterValueChanged (int, float) override { ++parameterChanges; }
    void parameterGestureChanged (int, bool) override { ++parameterChanges; }

    int comboChanges = 0;
    int parameterChanges = 0;
};

/** A bound combo box inside a small tree with a button, a label and tooltips. */
struct TranslateTreeTest : testing::Test
{
    TranslateTreeTest()
    {
        // Set before attaching, so the box takes this value on attach; the English test expects
        // selected id 3 for it.
        host.set ("lfo1_form", 2.0f); // "SÅG UPP"
        combo.attach (host.apvts, "lfo1_form");
        combo.setTooltip ("Kategori");
        button.setTooltip (utf8 ("\xc3\x85NGRA"));
        root.addAndMakeVisible (combo);
        root.addAndMakeVisible (button);
        root.addAndMakeVisible (label);

        // Listeners are added last, so attaching and building the tree are not counted.
        combo.addListener (&counter);
        host.parameter ("lfo1_form").addListener (&counter);
    }

    // Members are destroyed in reverse order, so counter dies before host; it must come off the
    // parameter here or the parameter would keep a dangling listener.
    ~TranslateTreeTest() override { host.parameter ("lfo1_form").removeListener (&counter); }

    LayoutHost host;
    ParamCombo combo;
    juce::TextButton button { "SNURRA" };
    juce::Label label { {}, "RESONANS" };
    juce::Component root;
    ChangeCounter counter;
};
} // namespace

TEST_F (TranslateTreeTest, BoundComboShowsEnglishWithoutTouchingItsParameter)
{
    const ScopedLanguage english (true);
    translateTree (&root);

    EXPECT_EQ (combo.getText(), "SAW UP");
    EXPECT_EQ (combo.getSelectedId(), 3);
    EXPECT_EQ (combo.getItemText (0), "SINE");
    EXPECT_EQ (combo.getItemText (5), "S&H");
    EXPECT_EQ (combo.getNumItems(), 7);
    // The raw value and both counters are unchanged: the translation only relabels.
    EXPECT_EQ (host.value ("lfo1_form"), 2.0f);
    EXPECT_EQ (counter.comboChanges, 0);
    EXPECT_EQ (counter.parameterChanges, 0);

    EXPECT_EQ (button.getButtonText(), "SPIN");
    EXPECT_EQ (button.getTooltip(), "UNDO");
    EXPECT_EQ (label.getText(), "RESONANCE");
    EXPECT_EQ (combo.getTooltip(), "Category");

    // The box still follows the host after the translation.
    host.set ("lfo1_form", 0.0f);
    // After the translation, host changes still reach the box and show in English.
    EXPECT_EQ (combo.getText(), "SINE");
}

TEST_F (TranslateTreeTest, SwedishTreeIsLeftAlone)
{
    const ScopedLanguage swedish (false);
    translateTree (&root);

    EXPECT_EQ (combo.getText(), utf8 ("S\xc3\x85G UPP"));
    EXPECT_EQ (combo.getItemText (0), "SINUS");
    EXPECT_EQ (button.getButtonText(), "SNURRA");
    EXPECT_EQ (label.getText(), "RESONANS");
    EXPECT_EQ (counter.comboChanges, 0);
}
