#pragma once

#include "core/params/ParameterBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <vector>

/** Pointers to the tree's raw values in binding order, resolved once so that the audio thread
    never looks a parameter up by name. */
struct ParameterBinding
{
    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::map<juce::String, std::atomic<float>*> rawValues;
    juce::StringArray ids;
    std::vector<std::atomic<float>*> values;

    /** Per entry of ids: the range and default, so that a value a host or a state wrote as NaN or
        out of range never reaches the engine. */
    struct Limits
    {
        float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    };
    std::vector<Limits> limits;
};

/** Message thread, once, in the processor's constructor. */
void bindParameters (ParameterBinding& binding, juce::AudioProcessorValueTreeState& tree);

/** Audio thread, once per block: loads, sanitises and converts all 156 values. */
void readParameters (const ParameterBinding& binding, ParameterBlock& block) noexcept;
