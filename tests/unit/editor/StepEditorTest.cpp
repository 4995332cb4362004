/*
 * Tests of widgets::StepEditor on the processor's 16 step parameters steg_1 to steg_16. The
 * fixture sizes the editor to 860 by 100, stops its timer so tests call timerCallback by hand, and
 * fills every step with kSentinel, so any step a gesture did not touch is recognisable. The mouse
 * helpers send synthesized events straight to the editor. Tests then read the parameters, a
 * gesture log, repaint areas, allocation counts or a snapshot.
 */
#include "editor/widgets/StepEditor.h"
#include "core/processor/VelkorProcessor.h"
#include "editor/Palette.h"
#include "tests/unit/AllocationCounter.h"
#include "tests/unit/editor/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
constexpr float kSentinel = 0.25f; // exact after the trip through the normalised range

// Indices here are 0-based and ids 1-based: step 0 is steg_1.
juce::String stepId (int step) { return "steg_" + juce::String (step + 1); }

const auto kLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto kRight = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

/** The motion page's step editor: 860 x 100, steps 53.75 wide, centre row 50, 45 px to +-1. */
class StepEditorTest : public testing::Test
{
protected:
    StepEditorTest()
    {
        editor->setBounds (0, 0, 860, 100);
        editor->setVisible (true);
        // With the timer stopped, display updates happen only at explicit timerCallback calls.
        editor->stopTimer();
        setAllSteps (kSentinel);
    }

    void setAllSteps (float value)
    {
        for (int i = 0; i < 16; ++i)
            setParameter (processor.apvts, stepId (i), value);
    }

    float step (int i) { return rawValue (processor.apvts, stepId (i)); }

    void press (float x, float y, juce::ModifierKeys mods = kLeft)
    {
        editor->mouseDown (mouseAt (*editor, { x, y }, mods));
    }

    void drag (float x, float y, juce::ModifierKeys mods = kLeft)
    {
        editor->mouseDrag (mouseAt (*editor, { x, y }, mods));
    }

    void release (float x, float y) { editor->mouseUp (mouseAt (*editor, { x, y })); }

    VelkorProcessor processor;
    // Held by unique_ptr so a test can destroy the editor mid-press.
    std::unique_ptr<widgets::StepEditor> editor = std::make_unique<widgets::StepEditor> (processor);
};

struct PressCase
{
    float x, y;
    bool rightButton;
    int step;
    float value;
};

class StepEditorPressTest : public StepEditorTest,
                            public testing::WithParamInterface<PressCase>
{
};

// x picks the step: 107 / 53.75 = 1.99 is step 2, 108 is step 3, and x outside the editor clamps
// to the first or last step. The value is (50 - y) / 45, clamped to ±1: y 28 gives 22/45. The
// right button writes 0 whatever the height.
TEST_P (StepEditorPressTest, APressSetsTheStepUnderThePointerToItsHeight)
{
    const auto& c = GetParam();
    press (c.x, c.y, c.rightButton ? kRight : kLeft);
    release (c.x, c.y);

    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (step (i), i == c.step ? c.value : kSentinel, 1.0e-5f) << "step " << i + 1;
}

INSTANTIATE_TEST_SUITE_P (Pointer,
                          StepEditorPressTest,
                          testing::Values (PressCase { 0.0f, 50.0f, false, 0, 0.0f }, // left edge, centre line
                                           PressCase { 859.0f, 50.0f, false, 15, 0.0f }, // right edge
                                           PressCase { 2000.0f, 50.0f, false, 15, 0.0f }, // beyond the right edge
                                           PressCase { -40.0f, 20.0f, false, 0, 30.0f / 45.0f }, // left of the editor
                                           PressCase { 107.0f, 28.0f, false, 1, 22.0f / 45.0f }, // last pixel of step 2
                                           PressCase { 108.0f, 72.0f, false, 2, -22.0f / 45.0f }, // first pixel of step 3
                                           PressCase { 430.0f, 5.0f, false, 8, 1.0f }, // 45 px above the centre
                                           PressCase { 430.0f, 2.0f, false, 8, 1.0f }, // top 5 % saturates
                                           PressCase { 430.0f, 98.0f, false, 8, -1.0f }, // bottom 5 % saturates
                                           PressCase { 600.0f, -50.0f, false, 11, 1.0f }, // above the editor
                                           PressCase { 600.0f, 300.0f, false, 11, -1.0f }, // below the editor
                                           PressCase { 300.0f, 10.0f, true, 5, 0.0f })); // right button

TEST_F (StepEditorTest, ADragFillsTheStepsBetweenTwoEventsAlongTheLine)
{
    // Steps 2 to 4 between the two events are filled by linear interpolation, giving 0.5, 0 and
    // -0.5; step 6 is never reached.
    press (10.0f, 5.0f); // step 1 at +1
    drag (230.0f, 95.0f); // step 5 at -1
    release (230.0f, 95.0f);

    const std::array<float, 6> expected { 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, kSentinel };
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (step (i), expected[(size_t) i], 1.0e-5f) << "step " << i + 1;

    // Back the other way, skipping two steps again.
    press (230.0f, 50.0f); // step 5 at 0
    drag (60.0f, 5.0f); // step 2 at +1
    release (60.0f, 5.0f);
    // From step 5 at 0 to step 2 at +1 over three steps: step 4 gets 1/3 and step 3 gets 2/3,
    // while step 1 keeps its earlier 1.
    EXPECT_NEAR (step (3), 1.0f / 3.0f, 1.0e-5f);
    EXPECT_NEAR (step (2), 2.0f / 3.0f, 1.0e-5f);
    EXPECT_NEAR (step (0), 1.0f, 1.0e-5f);
}

TEST_F (StepEditorTest, ARightButtonDragZeroesEveryStepItPasses)
{
    press (30.0f, 10.0f, kRight);
    drag (200.0f, 20.0f, kRight);
    drag (500.0f, 90.0f, kRight);
    release (500.0f, 90.0f);

    // x 500 is step 10 (500 / 53.75 = 9.3), so steps 1 to 10 are zeroed and the rest keep the
    // sentinel.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (step (i), i <= 9 ? 0.0f : kSentinel) << "step " << i + 1;
}

TEST_F (StepEditorTest, ADragFromStepThreeToFiveGivesEachStepItsOwnGesture)
{
    GestureLog log (processor);
    press (120.0f, 30.0f); // step 3
    drag (125.0f, 20.0f); // still step 3: the gesture stays open
    drag (240.0f, 40.0f); // step 5, skipping step 4
    // Begin and end for step 3, begin and end for the skipped step 4, then begin for step 5; step
    // 5's end comes only on release.
    EXPECT_EQ (log.events.size(), 5u); // step 5's gesture is still open
    release (240.0f, 40.0f);

    const std::vector<std::pair<juce::String, bool>> expected {
        { "steg_3", true }, { "steg_3", false }, { "steg_4", true }, { "steg_4", false }, { "steg_5", true }, { "steg_5", false }
    };
    EXPECT_EQ (log.events, expected);
}

TEST_F (StepEditorTest, DestroyingTheEditorMidPressEndsTheOpenGesture)
{
    GestureLog log (processor);
    press (700.0f, 30.0f); // step 14
    editor.reset();

    const std::vector<std::pair<juce::String, bool>> expected { { "steg_14", true }, { "steg_14", false } };
    EXPECT_EQ (log.events, expected);
}

TEST_F (StepEditorTest, AnEditorWithoutAreaIgnoresTheMouse)
{
    GestureLog log (processor);

    for (const auto size : { juce::Point<int> (0, 100), juce::Point<int> (860, 0), juce::Point<int> (0, 0) })
    {
        editor->setSize (size.x, size.y);
        press (0.0f, 0.0f);
        drag (10.0f, -10.0f);
        release (10.0f, -10.0f);
    }

    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (step (0), kSentinel);
}

TEST_F (StepEditorTest, TheTimerRepaintsOnlyWhatMoved)
{
    processor.engine.sequencerStep = 3;
    processor.engine.sequencerValue = 0.0f;
    editor->timerCallback();

    auto& probe = RepaintProbe::attachTo (*editor);
    // Step i's span widened to whole pixels: step 3 runs from floor(161.25) = 161 to ceil(215) =
    // 215.
    const auto column = [] (int i) { return juce::Rectangle<int> ((int) std::floor (i * 53.75f), 0, (int) std::ceil ((i + 1) * 53.75f) - (int) std::floor (i * 53.75f), 100); };
    const auto covered = [&probe] (juce::Rectangle<int> area) {
        for (const auto& r : probe.areas)
            if (r.contains (area))
                return true;
        return false;
    };

    // The first tick recorded the state, so an unchanged second tick must repaint nothing.
    editor->timerCallback();
    EXPECT_EQ (probe.count(), 0);

    processor.engine.sequencerStep = 4;
    editor->timerCallback();
    // Moving the playing step repaints only the old and the new column.
    EXPECT_EQ (probe.count(), 2);
    EXPECT_TRUE (covered (column (3)));
    EXPECT_TRUE (covered (column (4)));

    probe.clear();
    setParameter (processor.apvts, "steg_10", -0.7f);
    editor->timerCallback();
    ASSERT_EQ (probe.count(), 1);
    EXPECT_TRUE (covered (column (9)));
    // One changed step repaints one area narrower than 60 px, not the whole editor.
    EXPECT_LT (probe.areas[0].getWidth(), 60);

    probe.clear();
    // Shortening to 14 repaints just the two columns whose dimming changes.
    setParameter (processor.apvts, "steg_len", 14.0f); // steps 15 and 16 dim
    editor->timerCallback();
    EXPECT_EQ (probe.count(), 2);
    EXPECT_TRUE (covered (column (14)));
    EXPECT_TRUE (covered (column (15)));

    probe.clear();
    // -0.001 moves the marker 0.045 px, so it stays on row 50 and nothing repaints; 1.0 moves it
    // 45 px up to row 5, repainting both rows.
    processor.engine.sequencerValue = -0.001f; // the marker stays on its row
    editor->timerCallback();
    EXPECT_EQ (probe.count(), 0);
    processor.engine.sequencerValue = 1.0f; // row 50 to row 5
    editor->timerCallback();
    EXPECT_EQ (probe.count(), 2);
    EXPECT_TRUE (covered ({ 0, 50, 6, 1 }));
    EXPECT_TRUE (covered ({ 0, 5, 6, 1 }));
}

TEST_F (StepEditorTest, TimerTicksAllocateNothing)
{
    editor->timerCallback();

    for (int tick = 0; tick < 3; ++tick)
    {
        setParameter (processor.apvts, "steg_2", 0.1f * (float) tick);
        processor.engine.sequencerStep = tick;
        processor.engine.sequencerValue = 0.3f * (float) tick;

        // The counter spans only the callback, so the parameter writes above are not counted.
        const ScopedAllocationCounter counter;
        editor->timerCallback();
        EXPECT_EQ (counter.count(), 0) << tick;
    }
}

TEST_F (StepEditorTest, PaintsDimmedStepsAndThePlayingStep)
{
    setAllSteps (1.0f);
    setParameter (processor.apvts, "steg_len", 8.0f);
    setParameter (processor.apvts, "steg_3", -1.0f);
    // Step 12 plays although the length is 8; it must be highlighted while step 10 is drawn
    // dimmed.
    processor.engine.sequencerStep = 11; // beyond the length
    processor.engine.sequencerValue = -1.0f;
    editor->timerCallback();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto at = [&image] (int x, int y) { return image.getPixelAt (x, y); };
    // Expected colours are the background with the given colour laid over it at that alpha, and
    // pixels may differ by 2 per channel.
    const auto over = [] (juce::Colour c, float alpha) { return palette::background.overlaidWith (c.withAlpha (alpha)); };
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    // x 27 lies in step 1 and x 134 in step 3; y 20 and 80 lie above and below the centre row, so
    // a bar at +1 fills only above and one at -1 only below.
    EXPECT_TRUE (near (at (27, 20), over (palette::teal, 0.9f))); // step 1, up from the centre
    EXPECT_TRUE (near (at (27, 80), palette::background));
    EXPECT_TRUE (near (at (134, 80), over (palette::teal, 0.9f))); // step 3 points down
    EXPECT_TRUE (near (at (134, 20), palette::background));
    EXPECT_TRUE (near (at (510, 20), over (palette::teal, 0.2f))); // step 10, beyond the length
    EXPECT_TRUE (near (at (618, 20), over (palette::text, 0.2f))); // step 12 plays
    // At -1 the output marker sits 45 px below the centre, at y 95, at the left edge.
    EXPECT_TRUE (near (at (3, 95), palette::accent)); // output marker at -1
}
} // namespace
