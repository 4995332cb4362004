#pragma once

#include "core/params/ParameterBlock.h"
#include "core/params/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

/** The parameters' values as the audio thread reads them, in their own ranges and in binding
    order, so that it never looks a parameter up by name. The binding keeps them by listening to
    the parameters, as the tree keeps its raw values; the processor's sound changes also set them
    at once, since listeners hear of a change made on a host's thread only later, from the message
    thread, and of a host's restore not at all. Following a parameter keeps the tree's raw value in
    step too, for the editor's views that read it (nothing here listens to the tree itself, which
    would then not hear of the change). */
class ParameterBinding final : private juce::AudioProcessorParameter::Listener
{
public:
    ParameterBinding() = default;
    ~ParameterBinding() override;

    juce::StringArray ids;
    std::array<std::atomic<float>, kNumParameters> values {};

    /** Per entry of ids: the range and default, so that a value a host or a state wrote as NaN or
        out of range never reaches the engine. */
    struct Limits
    {
        float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    };
    std::vector<Limits> limits;

    /** Takes the value the parameter with this host index holds now; any thread. Whichever of two
        threads moving the parameter at once follows last leaves the value it holds last. */
    void follow (int parameterIndex) noexcept;

private:
    friend void bindParameters (ParameterBinding&, juce::AudioProcessorValueTreeState&);

    std::vector<juce::RangedAudioParameter*> parameters; // binding order
    std::vector<std::atomic<float>*> treeValues;         // binding order
    std::vector<int> entryOfParameterIndex;

    void parameterValueChanged (int parameterIndex, float) override { follow (parameterIndex); }
    void parameterGestureChanged (int, bool) override {}

    JUCE_DECLARE_NON_COPYABLE (ParameterBinding)
};

/** Message thread, once, in the processor's constructor: the tree's parameters must outlive the
    binding. */
void bindParameters (ParameterBinding& binding, juce::AudioProcessorValueTreeState& tree);

/** Audio thread, once per block: loads, sanitises and converts all 156 values. */
void readParameters (const ParameterBinding& binding, ParameterBlock& block) noexcept;
