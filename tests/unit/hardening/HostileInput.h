#pragma once

#include "core/params/ParameterLayout.h"
#include "core/processor/VelkorProcessor.h"
#include "tests/unit/hardening/SweepSupport.h"

#include <memory>

/** The processor's side of the hostile-input sweeps. Message thread. */
namespace hostile
{

/** Every raw value finite and inside its parameter's own range, every normalised value in 0..1. */
inline ::testing::AssertionResult parametersInRange (VelkorProcessor& processor)
{
    for (const auto& id : parameterIdsInOrder())
    {
        auto* parameter = processor.apvts.getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        const float raw = processor.apvts.getRawParameterValue (id)->load();
        const float normalised = parameter->getValue();
        if (! std::isfinite (raw) || raw < range.start || raw > range.end)
            return ::testing::AssertionFailure() << id << " raw value " << raw << " outside " << range.start << ".." << range.end;
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return ::testing::AssertionFailure() << id << " normalised value " << normalised;
    }
    return ::testing::AssertionSuccess();
}

/** What a host, the editor or the user could see change: the saved state (every value, the
    program and the names), the names counter and the undo depth. */
struct Observed
{
    juce::MemoryBlock state;
    int namesVersion = 0;
    size_t undoDepth = 0;

    static Observed of (VelkorProcessor& processor)
    {
        Observed o;
        processor.getStateInformation (o.state);
        o.namesVersion = processor.namesVersion.load();
        o.undoDepth = (size_t) processor.getUndoDepth();
        return o;
    }
};

inline ::testing::AssertionResult unchanged (const Observed& before, const Observed& after)
{
    if (after.state != before.state)
        return ::testing::AssertionFailure() << "saved state changed";
    if (after.namesVersion != before.namesVersion)
        return ::testing::AssertionFailure() << "namesVersion " << before.namesVersion << " -> " << after.namesVersion;
    if (after.undoDepth != before.undoDepth)
        return ::testing::AssertionFailure() << "undo depth " << before.undoDepth << " -> " << after.undoDepth;
    return ::testing::AssertionSuccess();
}

inline std::unique_ptr<VelkorProcessor> preparedProcessor (double sampleRate = 48000.0, int blockSize = 512)
{
    auto processor = std::make_unique<VelkorProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

/** Plays a four-note chord from the first sample for numBlocks blocks (held notes keep sounding
    across calls) and checks every block. */
inline ::testing::AssertionResult rendersWithinCeiling (VelkorProcessor& processor, int numBlocks = 2, int blockSize = 256)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < numBlocks; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            for (int note : { 36, 55, 64, 79 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
        processor.processBlock (buffer, midi);
        if (auto result = finiteWithinCeiling (buffer); ! result)
            return result << " in block " << block;
    }
    return ::testing::AssertionSuccess();
}

} // namespace hostile
