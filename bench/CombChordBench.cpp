#include "core/engine/SynthEngine.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
constexpr double kSampleRate = 192000.0;
constexpr int kCallSize = 64; // a small host block: its budget is 64 / 192 kHz = 0.333 ms
constexpr int kChordSize = 16;
constexpr int kCallsToFillCombs = 300; // 0.1 s: longer than a comb line at the oversampled rate

// One copy of chamber A into two comb filters in series: at 192 kHz each voice carries four
// comb lines of 32,768 samples.
ParameterBlock combPatch()
{
    ParameterBlock block;
    block.chambers[0].tab = 1;
    block.chambers[1].niva = 0.0f;
    for (auto& filter : block.filters)
    {
        filter.typ = 7;
        filter.res = 0.7f;
    }
    block.rutt = 0;
    block.poly = kChordSize;
    block.envelopes[0] = { 0.002f, 0.3f, 0.8f, 0.05f, false };
    return block;
}

void playChord (SynthEngine& engine, const ParameterBlock& block)
{
    for (int v = 0; v < kChordSize; ++v)
        engine.noteOn (block, 36 + 3 * v, 0.8f);
}

void renderCall (SynthEngine& engine, const ParameterBlock& block, juce::AudioBuffer<float>& buffer)
{
    engine.render (block, 124.0, 0.0, buffer, 0, kCallSize);
    benchmark::DoNotOptimize (buffer.getReadPointer (0));
}

/** The render call in which a 16-note chord starts from silence, its note-ons included, after
    the same chord has filled the comb lines and been cut off. */
void combChordFirstCall (benchmark::State& state)
{
    const auto block = combPatch();
    SynthEngine engine;
    engine.prepare (kSampleRate, kCallSize);
    juce::AudioBuffer<float> buffer (2, kCallSize);

    for (auto _ : state)
    {
        playChord (engine, block);
        for (int call = 0; call < kCallsToFillCombs; ++call)
            renderCall (engine, block, buffer);
        engine.allNotesOff();
        renderCall (engine, block, buffer);

        // Processor time, as the other benchmarks report it, so that a busy machine does not count.
        const auto start = std::clock();
        playChord (engine, block);
        renderCall (engine, block, buffer);
        state.SetIterationTime ((double) (std::clock() - start) / CLOCKS_PER_SEC);
    }
}

/** A render call of the same chord while it holds. */
void combChordSteadyCall (benchmark::State& state)
{
    const auto block = combPatch();
    SynthEngine engine;
    engine.prepare (kSampleRate, kCallSize);
    juce::AudioBuffer<float> buffer (2, kCallSize);

    playChord (engine, block);
    for (int call = 0; call < kCallsToFillCombs; ++call)
        renderCall (engine, block, buffer);

    for (auto _ : state)
        renderCall (engine, block, buffer);
}
} // namespace

BENCHMARK (combChordFirstCall)->UseManualTime()->Iterations (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (combChordSteadyCall)->Unit (benchmark::kMicrosecond);
