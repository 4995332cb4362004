/*
 * Checks that every factory preset entry names a parameter of the layout host and holds a value
 * the loader's snap would leave unchanged. whyIllegal turns one value into a reason string, empty
 * when the value is legal. The test reports the preset, ID, value and reason for each failure.
 */
#include "core/presets/FactoryPresetList.h"
#include "tests/unit/params/LayoutHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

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
        // A choice index must be whole and below the number of choices; for example, 3.0 with
        // three choices is out of range.
        return value >= 0.0f && value < (float) choice->choices.size() ? juce::String() : "choice index out of range";
    }

    const auto& range = parameter.getNormalisableRange();
    if (value < range.start || value > range.end)
        return "outside " + juce::String (range.start) + " .. " + juce::String (range.end);

    // An interval of 0 means a continuous range. Otherwise a value more than 1e-4 from its snapped
    // step fails, such as 2.5 on a step of 1.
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
            auto* parameter = host.apvts.getParameter (v.paramID);
            ASSERT_NE (parameter, nullptr) << "preset " << i << " unknown ID " << v.paramID;

            const auto problem = whyIllegal (*parameter, v.value);
            EXPECT_TRUE (problem.isEmpty()) << "preset " << i << " " << preset.name << ": " << v.paramID << " = " << v.value << " " << problem;
            ++checked;
        }
    }

    // Guards against an empty or shrunken list passing vacuously.
    EXPECT_GT (checked, 20000);
}
