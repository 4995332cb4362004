#pragma once

#include "core/params/ParameterLayout.h"

#include <juce_core/juce_core.h>

#include <array>

/** One whole sound as a save holds it: every parameter's value, the program and the names. Values
    are indexed as the processor's parameters are. */
struct Sound
{
    /** In each parameter's own range, exactly as a state gave it or a change set it. */
    std::array<float, kNumParameters> values {};

    /** Where each parameter stands, normalised, with that value: while a parameter still stands
        there, the exact value above is its value (a round trip through the normalised position
        would move it by rounding). */
    std::array<float, kNumParameters> normalised {};

    int program = 0;
    juce::String name;
    juce::String macroNames[8];
};
