#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

class VelkorProcessor;

namespace widgets
{
/** The 16 steps of the step sequencer as bars about a centre line, drawn with the mouse: a press
    or drag sets the step under the pointer to the pointer's height (the right button to 0). Steps
    beyond the length are dimmed, the playing step is highlighted and the sequencer's output is
    marked at the left edge. */
class StepEditor : public juce::Component,
                   public juce::Timer
{
public:
    explicit StepEditor (VelkorProcessor& processor);

    /** Ends a change gesture that a press left open. */
    ~StepEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Every 33 ms: repaints the parts whose steps, length, playing step or output mark moved. */
    void timerCallback() override;

    static constexpr int kNumSteps = 16;

private:
    /** What the picture shows; paint draws this, so a partial repaint never mixes two states. */
    struct Shown
    {
        std::array<float, kNumSteps> steps {};
        int length = 0;
        int playingStep = -1;
        float output = 0.0f; // the sequencer's, -1..1
        int markerY = 0; // output's row at the height it was read with
    };

    void setStepFromMouse (const juce::MouseEvent& event);
    void setStep (int step, float value);
    void switchGestureTo (juce::RangedAudioParameter* parameter);
    Shown readShown() const;
    void repaintChanges();
    juce::Rectangle<int> stepArea (int step) const;

    VelkorProcessor& processor;
    juce::RangedAudioParameter* gestureParameter = nullptr;

    std::array<juce::RangedAudioParameter*, kNumSteps> stepParameters {};
    std::array<std::atomic<float>*, kNumSteps> stepValues {};
    std::atomic<float>* lengthValue = nullptr;

    Shown shown;

    // Where the previous event of the press landed, so a fast drag fills the steps it skipped.
    bool pressActive = false;
    int lastStep = 0;
    float lastValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepEditor)
};
} // namespace widgets
