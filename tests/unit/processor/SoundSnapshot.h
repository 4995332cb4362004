#pragma once

#include "core/params/ParameterLayout.h"
#include "core/presets/FactoryPresetList.h"
#include "core/processor/VelkorProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

/** Everything about a processor's sound that a user or host can observe: the 156 values in their
    own ranges (layout order), the names, the program, the names counter and the undo depth.
    Message thread. */
struct SoundSnapshot
{
    std::vector<float> values;
    juce::String name;
    juce::String macroNames[8];
    int program = 0;
    int namesVersion = 0;
    size_t undoDepth = 0;

    static SoundSnapshot of (VelkorProcessor& processor)
    {
        SoundSnapshot s;
        for (const auto& id : parameterIdsInOrder())
            s.values.push_back (processor.apvts.getRawParameterValue (id)->load());
        processor.getNames (s.name, s.macroNames);
        s.program = processor.getCurrentProgram();
        s.namesVersion = processor.namesVersion.load();
        s.undoDepth = (size_t) processor.getUndoDepth();
        return s;
    }

    float value (const juce::String& id) const { return values[(size_t) parameterIdsInOrder().indexOf (id)]; }
};

/** The state a host saves of a fresh processor with the factory program loaded. */
inline juce::MemoryBlock stateOfProgram (int index)
{
    VelkorProcessor source;
    source.loadFactoryPreset (index);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

/** Values are compared relative to their size: they travel through normalised floats and text. */
inline bool nearlyEqual (float a, float b, float tolerance = 1.0e-6f)
{
    return std::abs (a - b) <= tolerance * std::max (1.0f, std::abs (b));
}

/** The IDs whose values differ between two snapshots. */
inline juce::StringArray changedIds (const SoundSnapshot& before, const SoundSnapshot& after, float tolerance = 1.0e-6f)
{
    juce::StringArray changed;
    for (size_t i = 0; i < before.values.size(); ++i)
        if (! nearlyEqual (after.values[i], before.values[i], tolerance))
            changed.add (parameterIdsInOrder()[(int) i]);
    return changed;
}

inline ::testing::AssertionResult sameValues (const SoundSnapshot& expected, const SoundSnapshot& actual, float tolerance = 1.0e-6f)
{
    const auto changed = changedIds (expected, actual, tolerance);
    if (changed.isEmpty())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "differing values:";
    for (const auto& id : changed)
        failure << " " << id << " (" << expected.value (id) << " -> " << actual.value (id) << ")";
    return failure;
}

inline ::testing::AssertionResult sameNames (const SoundSnapshot& expected, const SoundSnapshot& actual)
{
    if (actual.name != expected.name)
        return ::testing::AssertionFailure() << "name \"" << expected.name << "\" -> \"" << actual.name << "\"";
    for (int k = 0; k < 8; ++k)
        if (actual.macroNames[k] != expected.macroNames[k])
            return ::testing::AssertionFailure() << "macro name " << k + 1 << " \"" << expected.macroNames[k] << "\" -> \"" << actual.macroNames[k] << "\"";
    return ::testing::AssertionSuccess();
}

/** Values, names, program, names counter and undo depth all as they were. */
inline ::testing::AssertionResult unchanged (const SoundSnapshot& before, const SoundSnapshot& after)
{
    if (auto values = sameValues (before, after); ! values)
        return values;
    if (auto names = sameNames (before, after); ! names)
        return names;
    if (after.program != before.program)
        return ::testing::AssertionFailure() << "program " << before.program << " -> " << after.program;
    if (after.namesVersion != before.namesVersion)
        return ::testing::AssertionFailure() << "namesVersion " << before.namesVersion << " -> " << after.namesVersion;
    if (after.undoDepth != before.undoDepth)
        return ::testing::AssertionFailure() << "undo depth " << before.undoDepth << " -> " << after.undoDepth;
    return ::testing::AssertionSuccess();
}

/** The value a parameter takes when given v in its own range: clamped, snapped and stored
    through its normalised position. */
inline float legalValue (VelkorProcessor& processor, const juce::String& id, float v)
{
    auto* parameter = processor.apvts.getParameter (id);
    const auto& range = parameter->getNormalisableRange();
    return range.convertFrom0to1 (range.convertTo0to1 (range.snapToLegalValue (v)));
}

inline float defaultValue (VelkorProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

/** The values (layout order) that loading factory preset index must leave: defaults, then the
    preset's entries in list order. */
inline std::vector<float> factoryValues (VelkorProcessor& processor, int index)
{
    const auto& ids = parameterIdsInOrder();
    std::vector<float> values;
    for (const auto& id : ids)
        values.push_back (defaultValue (processor, id));
    for (const auto& entry : factoryPresets()[(size_t) index].values)
        if (const int i = ids.indexOf (entry.paramID); i >= 0)
            values[(size_t) i] = legalValue (processor, entry.paramID, entry.value);
    return values;
}

/** A preset's macro names as the processor shows them: empty ones become "MAKRO k". */
inline juce::String shownMacroName (int index, int macro)
{
    const auto& given = factoryPresets()[(size_t) index].macroNames[macro];
    return given.isNotEmpty() ? given : "MAKRO " + juce::String (macro + 1);
}

/** Sets a value in the parameter's own range as a host would, without the processor's help. */
inline void hostSets (VelkorProcessor& processor, const juce::String& id, float v)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
}

/** Loads factory preset index and moves a_pos off it, so that a wrongly applied preset shows. */
inline void loadAndEdit (VelkorProcessor& processor, int index)
{
    processor.loadFactoryPreset (index);
    hostSets (processor, "a_pos", 0.6f);
}
