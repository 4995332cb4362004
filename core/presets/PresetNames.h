#pragma once

#include <juce_core/juce_core.h>

constexpr int kNumAdjectiveWords = 30;
constexpr int kNumNounWords = 36;

/** UTF-8 word tables of the generated preset names; convert with juce::String::fromUTF8. */
extern const char* const adjectiveWords[kNumAdjectiveWords];
extern const char* const nounWords[kNumNounWords];

/** "Adjective Noun" for a preset's index inside its category; independent of the preset's random
    stream, so it can be recomputed from the two numbers alone. */
juce::String makePresetName (int index, int categoryCode);
