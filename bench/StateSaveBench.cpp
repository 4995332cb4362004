#include "core/processor/VelkorProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// A host that saves the plug-in's state on a thread of its own (some do so from the audio thread)
// while the sound changes back to back on the message thread, restores of a state and spins in
// turn, and the host spends 10 us on each parameter change it is told of. What a host feels is the
// longest save, not the mean: "longest_ms" and "median_ms" of the saves made in one second, and
// "changes", how many sound changes they ran against.

namespace
{
struct SlowHost : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 0.01;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
        }
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

void saveDuringSoundChanges (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    VelkorProcessor processor;
    processor.setRandomSeed (7);
    processor.loadFactoryPreset (150);
    juce::MemoryBlock restored;
    processor.getStateInformation (restored);
    SlowHost host;
    processor.addListener (&host);

    for (auto _ : state)
    {
        std::atomic<bool> done { false };
        std::vector<double> took;
        std::thread saving ([&] {
            while (! done)
            {
                juce::MemoryBlock saved;
                const auto start = juce::Time::getMillisecondCounterHiRes();
                processor.getStateInformation (saved);
                took.push_back (juce::Time::getMillisecondCounterHiRes() - start);
            }
        });

        int changes = 0;
        for (const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0; juce::Time::getMillisecondCounterHiRes() < end; ++changes)
        {
            if (changes % 2 == 0)
                processor.setStateInformation (restored.getData(), (int) restored.getSize());
            else
                processor.spin();
        }
        done = true;
        saving.join();

        std::sort (took.begin(), took.end());
        state.counters["longest_ms"] = took.back();
        state.counters["median_ms"] = took[took.size() / 2];
        state.counters["saves"] = (double) took.size();
        state.counters["changes"] = changes;
    }
    processor.removeListener (&host);
}
} // namespace

BENCHMARK (saveDuringSoundChanges)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
