/*
 * Draws the sequencer's step values as bars and lets the mouse write them into the step
 * parameters. Each mouse event maps to a step and a value. Steps skipped by a fast drag are filled
 * by linear interpolation, and every write goes through a change gesture, with at most one open at
 * a time. A 33 ms timer and each edit compare a fresh Shown snapshot with the last one and repaint
 * only the changed step columns and marker rows. paint draws only from that snapshot.
 */
#include "editor/widgets/StepEditor.h"

#include "core/dsp/EngineMath.h"
#include "core/processor/VelkorProcessor.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace widgets
{
namespace
{
constexpr float kStepFraction = 0.0625f; // every step is a sixteenth of the width
constexpr float kFullScale = 0.45f; // a step of +-1 reaches 45 % of the height from the centre

// With a height of 100, output 1 gives row 5, output 0 gives row 50 and output -1 gives row 95.
int markerRow (float output, float height)
{
    return (int) (height * 0.5f - height * output * kFullScale);
}

juce::Rectangle<int> markerArea (int row)
{
    // Covers the 6 px, one-row marker that paint draws at the left edge.
    return { 0, row, 6, 1 };
}
} // namespace

StepEditor::StepEditor (VelkorProcessor& processorToUse)
    : processor (processorToUse)
{
    auto& tree = processor.apvts;

    // IDs run steg_1..steg_16. A missing parameter stays null: setStep skips it and readShown
    // shows it as 0.
    for (int i = 0; i < kNumSteps; ++i)
    {
        const auto id = "steg_" + juce::String (i + 1);
        stepParameters[(size_t) i] = tree.getParameter (id);
        stepValues[(size_t) i] = tree.getRawParameterValue (id);
    }

    lengthValue = tree.getRawParameterValue ("steg_len");
    shown = readShown();
    startTimer (33);
}

StepEditor::~StepEditor()
{
    stopTimer();
    // Closes a gesture that the component's destruction cut off mid-press.
    switchGestureTo (nullptr);
}

void StepEditor::mouseDown (const juce::MouseEvent& event)
{
    // A new press must not fill in steps from where the previous press ended.
    pressActive = false;
    setStepFromMouse (event);
}

void StepEditor::mouseDrag (const juce::MouseEvent& event)
{
    setStepFromMouse (event);
}

void StepEditor::mouseUp (const juce::MouseEvent&)
{
    switchGestureTo (nullptr);
    pressActive = false;
}

void StepEditor::setStepFromMouse (const juce::MouseEvent& event)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    // Nothing to point at, and the divisions below need both.
    if (width <= 0.0f || height <= 0.0f)
        return;

    const auto position = event.getPosition();
    // The clamp comes before the cast, so points left or right of the view still pick step 0 or
    // 15. With a width of 320 each step is 20 px wide, and x 45 gives 2.25, which truncates to
    // step 2.
    const auto step = (int) juce::jlimit (0.0f, (float) (kNumSteps - 1), (float) position.x / (width * kStepFraction));
    // With a height of 100, y 5 gives (50-5)/45 = 1, and y 95 gives -1. Anything further out is
    // clamped.
    const auto value = event.mods.isRightButtonDown()
                           ? 0.0f
                           : juce::jlimit (-1.0f, 1.0f, (height * 0.5f - (float) position.y) / (height * kFullScale));

    // Mouse events come far apart on a fast drag; the steps between two of them follow the line.
    if (pressActive && std::abs (step - lastStep) > 1)
    {
        const auto direction = step > lastStep ? 1 : -1;
        const auto span = (float) (step - lastStep);

        for (int k = lastStep + direction; k != step; k += direction)
            setStep (k, lastValue + (value - lastValue) * ((float) (k - lastStep) / span));
    }

    setStep (step, value);

    pressActive = true;
    lastStep = step;
    lastValue = value;

    repaintChanges();
}

void StepEditor::setStep (int step, float value)
{
    auto* parameter = stepParameters[(size_t) step];
    if (parameter == nullptr)
        return;

    // Each step has its own parameter, so moving to another step ends the previous gesture and
    // begins a new one.
    switchGestureTo (parameter);
    const auto& range = parameter->getNormalisableRange();
    // The value is snapped to the parameter's legal range first and then normalised for the host.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (range.snapToLegalValue (value)));
}

void StepEditor::switchGestureTo (juce::RangedAudioParameter* parameter)
{
    // Keeps one gesture open across a drag that stays on the same step.
    if (parameter == gestureParameter)
        return;

    if (gestureParameter != nullptr)
        gestureParameter->endChangeGesture();

    gestureParameter = parameter;

    if (gestureParameter != nullptr)
        gestureParameter->beginChangeGesture();
}

StepEditor::Shown StepEditor::readShown() const
{
    Shown s;

    for (size_t i = 0; i < stepValues.size(); ++i)
        s.steps[i] = stepValues[i] != nullptr ? stepValues[i]->load (std::memory_order_relaxed) : 0.0f;

    // Without a length parameter, all 16 steps count as in use.
    const auto length = lengthValue != nullptr ? lengthValue->load (std::memory_order_relaxed) : (float) kNumSteps;
    // The length is rounded and kept within 0..16, so a stored 7.6 lights 8 steps.
    s.length = (int) std::round (kx::clampFinite (length, 0.0f, (float) kNumSteps));

    s.playingStep = processor.engine.sequencerStep.load (std::memory_order_relaxed);
    s.output = kx::clampFinite (processor.engine.sequencerValue.load (std::memory_order_relaxed), -1.0f, 1.0f);
    // The row is stored with the height it was read at, so a change of output or of size both move
    // the marker.
    s.markerY = markerRow (s.output, (float) getHeight());
    return s;
}

juce::Rectangle<int> StepEditor::stepArea (int step) const
{
    const auto stepWidth = (float) getWidth() * kStepFraction;
    // Floor on the left and ceil on the right make neighbouring areas touch or overlap by a pixel.
    // With a width of 20.5, step 1 spans 20..41, so no column edge is missed.
    const auto left = (int) std::floor ((float) step * stepWidth);
    const auto right = (int) std::ceil ((float) (step + 1) * stepWidth);
    return { left, 0, right - left, getHeight() };
}

void StepEditor::repaintChanges()
{
    const auto now = readShown();

    for (int i = 0; i < kNumSteps; ++i)
    {
        const auto index = (size_t) i;
        // Exact comparison: any change, however small, may move a bar's edge by a pixel.
        const auto changed = ! kx::sameBits (now.steps[index], shown.steps[index])
                             || (i < now.length) != (i < shown.length)
                             || (i == now.playingStep) != (i == shown.playingStep);
        if (changed)
            repaint (stepArea (i));
    }

    if (now.markerY != shown.markerY)
    {
        // Both rows are repainted: the old one to erase the marker and the new one to draw it.
        repaint (markerArea (shown.markerY));
        repaint (markerArea (now.markerY));
    }

    // Updated after queuing the repaints, so the paint that follows draws this snapshot.
    shown = now;
}

void StepEditor::timerCallback()
{
    repaintChanges();
}

void StepEditor::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (palette::background);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 4.0f);

    const auto stepWidth = width * kStepFraction;
    const auto centre = height * 0.5f;

    if (width > 0.0f)
    {
        g.setColour (palette::outline);
        g.drawHorizontalLine ((int) centre, 0.0f, width);
    }

    for (int i = 0; i < kNumSteps; ++i)
    {
        const auto t = shown.steps[(size_t) i];
        const auto colour = i == shown.playingStep ? palette::text : palette::teal;
        // Steps at or beyond the length are dimmed to 0.2 alpha.
        g.setColour (colour.withAlpha (i < shown.length ? 0.9f : 0.2f));
        // Positive values grow upward from the centre and negative ones downward. With a height of
        // 100 and t 0.5, the bar spans 27.5..50, and with t -0.5 it spans 50..72.5.
        g.fillRoundedRectangle ((float) i * stepWidth + 2.0f,
                                std::min (centre - height * t * kFullScale, centre),
                                std::max (0.0f, stepWidth - 4.0f),
                                std::abs (t) * height * kFullScale,
                                2.0f);
    }

    g.setColour (palette::accent);
    // Drawn from the stored output at the current height, so it matches markerY unless the height
    // has changed since the last read.
    g.drawHorizontalLine (markerRow (shown.output, height), 0.0f, 6.0f);
}
} // namespace widgets
