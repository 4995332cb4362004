#include "core/params/ParameterLayout.h"
#include "core/presets/FactoryPresetList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

/** The smallest processor that can own a parameter tree built from the real layout. */
class LayoutHost final : public juce::AudioProcessor
{
public:
    LayoutHost() : tree (*this, nullptr, "VELKOR", createParameterLayout()) {}

    const juce::String getName() const override { return "LayoutHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};

/** Why a value would be changed by the loader's snap, or empty when it is already legal. */
juce::String whyIllegal (juce::RangedAudioParameter& parameter, float value)
{
    if (! std::isfinite (value))
        return "not finite";

    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return juce::exactlyEqual (value, 0.0f) || juce::exactlyEqual (value, 1.0f) ? juce::String() : "bool not 0 or 1";

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        if (! juce::exactlyEqual (value, std::floor (value)))
            return "choice index not whole";
        return value >= 0.0f && value < (float) choice->choices.size() ? juce::String() : "choice index out of range";
    }

    const auto& range = parameter.getNormalisableRange();
    if (value < range.start || value > range.end)
        return "outside " + juce::String (range.start) + " .. " + juce::String (range.end);

    if (range.interval > 0.0f && std::abs (range.snapToLegalValue (value) - value) > 1e-4f)
        return "off the " + juce::String (range.interval) + " step";

    return {};
}

} // namespace

TEST (FactoryPresetRangeTest, EveryValueNamesARealParameterAndFitsItsRange)
{
    LayoutHost host;
    int checked = 0;

    for (size_t i = 0; i < factoryPresets().size(); ++i)
    {
        const auto& preset = factoryPresets()[i];
        for (const auto& v : preset.values)
        {
            auto* parameter = host.tree.getParameter (v.paramID);
            ASSERT_NE (parameter, nullptr) << "preset " << i << " unknown ID " << v.paramID;

            const auto problem = whyIllegal (*parameter, v.value);
            EXPECT_TRUE (problem.isEmpty()) << "preset " << i << " " << preset.name << ": " << v.paramID << " = " << v.value << " " << problem;
            ++checked;
        }
    }

    EXPECT_GT (checked, 20000);
}
