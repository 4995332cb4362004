#pragma once

#include "editor/pages/Page.h"

class VelkorProcessor;

/** The effects chain and the output: chorus, delay, reverb and master in a row, and below them a
    note on modulating the effects and on the output limiter. Laid out in a fixed 1090 x 516 space. */
class FxPage : public Page
{
public:
    explicit FxPage (VelkorProcessor& processor);
    ~FxPage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The information text below the cards, UTF-8. */
    static const char* const infoText;

    widgets::Card* chorusCard = nullptr;
    widgets::Card* delayCard = nullptr;
    widgets::Card* reverbCard = nullptr;
    widgets::Card* masterCard = nullptr;
    Knob* chorusKnobs[3] {};
    Knob* delayKnobs[3] {};
    Knob* reverbKnobs[3] {};
    Knob* masterKnobs[2] {};
    ParamCombo* delayTimeBox = nullptr;
    ParamToggle* pingPongToggle = nullptr;
    juce::Rectangle<int> infoArea; // empty until the first resized

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPage)
};
