/*
 * Times VelkorProcessor::processBlock at 48 kHz on one stereo buffer with an empty MIDI buffer,
 * once for 64-sample blocks and once for 512-sample blocks.
 */
#include "core/processor/VelkorProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kSampleRate = 48000.0;

/** CPU time spent per second of rendered audio, reported as the counter "cpu_per_audio_s". */
void processBlockBench (benchmark::State& state)
{
    // Sets up JUCE's message manager for the whole run, before the processor is built.
    const juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);
    VelkorProcessor processor;
    processor.prepareToPlay (kSampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // For example, 1000 iterations of 512 samples give 10.67 s of audio.
    const double audioSeconds = (double) state.iterations() * blockSize / kSampleRate;
    state.counters["audio_s"] = audioSeconds;
    state.counters["cpu_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (processBlockBench)->Arg (64)->Arg (512);
