#pragma once

#include "core/params/Utf8.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The 156 automatable parameters: IDs, names, ranges, defaults and value texts. The layout order
    is also the host's parameter order and the order in which ParameterBinding reads the values. */

constexpr int kNumParameters = 156;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** "a_" + name for chamber 0, "b_" + name for any other chamber. */
juce::String chamberParamId (int chamber, const char* name);

/** "f1_" + name for filter 0, "f2_" + name for any other filter. */
juce::String filterParamId (int filter, const char* name);

/** "m" + (slot + 1) + "_" + field, e.g. slot 0 and "kalla" give "m1_kalla". */
juce::String slotParamId (int slot, const char* field);

/** The 156 IDs in layout (and binding) order. */
const juce::StringArray& parameterIdsInOrder();
