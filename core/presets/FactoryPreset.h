#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One parameter setting of a factory preset, in the parameter's own units (seconds, cents, dB,
    0..1 amounts; whole numbers for stepped parameters, the 0-based index for choices, 1 or 0 for
    switches). Values are not range-checked here: the loader snaps them to the parameter. */
struct PresetValue
{
    juce::String paramID;
    float value = 0.0f;
};

/** A generated factory preset. An ID may occur twice in values; the loader resets every parameter
    to its default and then applies the entries in order, so the later entry wins. */
struct FactoryPreset
{
    juce::String category;
    juce::String name;
    std::vector<PresetValue> values;
    /** An empty name means the macro has none of its own. */
    juce::String macroNames[8];
};
