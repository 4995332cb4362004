#pragma once

#include "editor/pages/Page.h"
#include "editor/widgets/WaveView.h"

class VelkorProcessor;

/** The sound source and the voice path: chambers A and B, hub, noise, drive, voices, the two
    filters with their routing and the amp envelope. Laid out in a fixed 1090 x 516 space. */
class MotorPage : public Page
{
public:
    explicit MotorPage (VelkorProcessor& processor);
    ~MotorPage() override;

    void resized() override;

    widgets::WaveView waveA;
    widgets::WaveView waveB;
    widgets::Card* chamberCards[2] {};
    ParamCombo* tableBoxes[2] {};
    ParamCombo* warpBoxes[2] {};
    Knob* chamberKnobs[2][9] {}; // position, warp amount, level, octave, semitone, fine, unison, detune, spread
    widgets::Card* hubCard = nullptr;
    widgets::Card* noiseCard = nullptr;
    widgets::Card* driveCard = nullptr;
    widgets::Card* voiceCard = nullptr;
    widgets::Card* ampCard = nullptr;
    widgets::Card* filterCards[2] {};
    Knob* hubKnobs[4] {};
    Knob* noiseKnobs[2] {};
    ParamCombo* driveTypeBox = nullptr;
    Knob* driveKnob = nullptr;
    ParamCombo* voiceModeBox = nullptr;
    Knob* voiceKnobs[5] {};
    ParamCombo* filterTypeBoxes[2] {};
    Knob* filterKnobs[2][4] {}; // frequency, resonance, ENV 2 amount, key tracking
    ParamCombo* routeBox = nullptr;
    Knob* ampKnobs[4] {};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotorPage)
};
