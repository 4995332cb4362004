/*
 * Tests the macro knob widget, which wraps a labelled knob bound to one of the processor's eight
 * macro parameters, makro1 to makro8. It checks the binding and the colour for each index. It
 * checks that refreshLabel shows the processor's macro name or falls back to MAKRO n. It also
 * checks that a refresh during a drag neither rebinds the knob nor breaks the host gesture.
 */
#include "editor/widgets/MacroKnob.h"
#include "core/processor/VelkorProcessor.h"
#include "editor/Palette.h"
#include "tests/unit/editor/EditorTestSupport.h"
#include "tests/unit/editor/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class MacroKnobTest : public testing::Test
{
protected:
    // Names every macro NAMN n except the third, which gets the given text; an empty string
    // exercises the fallback label.
    void nameMacros (const juce::String& third)
    {
        juce::String macros[8];
        for (int i = 0; i < 8; ++i)
            macros[i] = "NAMN " + juce::String (i + 1);
        macros[2] = third;
        processor.setPresetNames ("LJUD", macros);
    }

    VelkorProcessor processor;
};

TEST_F (MacroKnobTest, BindsItsMacroWithAlternatingColours)
{
    for (int index = 0; index < 8; ++index)
    {
        widgets::MacroKnob knob (processor, index);
        knob.setSize (70, 72);
        // The inner knob fills the whole widget.
        EXPECT_EQ (knob.knob.getBounds(), juce::Rectangle<int> (0, 0, 70, 72));
        EXPECT_EQ (knob.knob.label, "MAKRO " + juce::String (index + 1));
        // Even indices take the accent colour, odd ones teal.
        EXPECT_EQ (knob.knob.slider.findColour (juce::Slider::rotarySliderFillColourId), index % 2 == 0 ? palette::accent : palette::teal);

        const auto id = "makro" + juce::String (index + 1);
        // Moving the parameter must move the slider, which proves the binding; the parameter is
        // set back to 0 afterwards.
        setParameter (processor.apvts, id, 0.375f);
        EXPECT_NEAR (knob.knob.slider.getValue(), 0.375, 1.0e-6);
        setParameter (processor.apvts, id, 0.0f);
    }
}

TEST_F (MacroKnobTest, LabelFollowsTheProcessorsMacroNames)
{
    widgets::MacroKnob third (processor, 2);

    nameMacros (utf8 ("S\xc3\x85G"));
    third.refreshLabel();
    EXPECT_EQ (third.knob.label, utf8 ("S\xc3\x85G"));

    nameMacros ({});
    third.refreshLabel();
    EXPECT_EQ (third.knob.label, "MAKRO 3");

    // A preset load announces itself through namesVersion; the next refresh shows its names.
    for (const int preset : { 1, 40, 200 })
    {
        const auto version = processor.namesVersion.load();
        // Each factory load must change namesVersion; after a refresh the label must match the
        // preset's third macro name, or MAKRO 3 if that name is empty.
        processor.loadFactoryPreset (preset);
        ASSERT_NE (processor.namesVersion.load(), version);

        third.refreshLabel();
        juce::String name, macros[8];
        processor.getNames (name, macros);
        EXPECT_EQ (third.knob.label, macros[2].isNotEmpty() ? macros[2] : juce::String ("MAKRO 3")) << preset;
    }
}

TEST_F (MacroKnobTest, ARefreshDuringADragKeepsTheBindingAndItsGesture)
{
    widgets::MacroKnob knob (processor, 4);
    knob.setBounds (0, 0, 70, 72);
    GestureLog log (processor);

    // A new binding would put the parameter's default back as the double-click value.
    auto& slider = knob.knob.slider;
    const auto defaultValue = slider.getDoubleClickReturnValue();
    // A marker value: a rebinding during the refresh would restore the parameter's default, and
    // the check after the refresh would fail.
    slider.setDoubleClickReturnValue (true, 0.625);

    slider.mouseDown (mouseAt (slider, { 35.0f, 20.0f }));
    // The press starts exactly one host gesture.
    ASSERT_EQ (log.events.size(), 1u);

    nameMacros ("X");
    knob.refreshLabel();
    // Index 4 shows the fifth name, which nameMacros set to NAMN 5.
    EXPECT_EQ (knob.knob.label, "NAMN 5");
    EXPECT_EQ (slider.getDoubleClickReturnValue(), 0.625);

    slider.mouseDrag (mouseAt (slider, { 35.0f, 5.0f }));
    slider.mouseUp (mouseAt (slider, { 35.0f, 5.0f }));

    // One begin and one end on makro5 show that the refresh neither ended nor restarted the
    // gesture.
    const std::vector<std::pair<juce::String, bool>> expected { { "makro5", true }, { "makro5", false } };
    EXPECT_EQ (log.events, expected);
    EXPECT_GT (rawValue (processor.apvts, "makro5"), 0.0f);

    // After the drag a refresh binds anew, to the same parameter.
    knob.refreshLabel();
    // After mouseUp the refresh does rebind, and the default double-click value is back.
    EXPECT_EQ (slider.getDoubleClickReturnValue(), defaultValue);
    setParameter (processor.apvts, "makro5", 0.25f);
    EXPECT_NEAR (slider.getValue(), 0.25, 1.0e-6);
}
} // namespace
