#pragma once

#include "editor/pages/Page.h"
#include "editor/widgets/SlotRow.h"
#include "editor/widgets/StepEditor.h"

#include <memory>

class VelkorProcessor;

/** Everything that moves the sound: ENV 2 and ENV 3, the two LFOs, the step sequencer and the
    sixteen modulation slots. Laid out in a fixed 1090 x 516 space. */
class MotionPage : public Page
{
public:
    explicit MotionPage (VelkorProcessor& processor);
    ~MotionPage() override;

    void resized() override;

    static constexpr int kNumSlots = 16;

    widgets::StepEditor stepEditor;
    widgets::Card* env2Card = nullptr;
    widgets::Card* env3Card = nullptr;
    widgets::Card* lfoCards[2] {};
    widgets::Card* stepCard = nullptr;
    widgets::Card* slotCard = nullptr;
    Knob* env2Knobs[4] {};
    Knob* env3Knobs[4] {};
    Knob* lfoRateKnobs[2] {};
    Knob* stepLengthKnob = nullptr;
    Knob* stepGlideKnob = nullptr;
    ParamCombo* lfoShapeBoxes[2] {};
    ParamCombo* lfoSyncBoxes[2] {};
    ParamCombo* stepRateBox = nullptr;
    ParamToggle* loopToggle = nullptr;
    ParamToggle* lfoRestartToggles[2] {};
    std::unique_ptr<widgets::SlotRow> slotRows[kNumSlots]; // owned here, not by Page

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionPage)
};
