// The open editor's cost: how long it takes to open once the wavetable bank exists, and how much
// of one core it takes while it sits idle on screen with its timers running. Both need a display:
// xvfb-run -a ./build/bench/velkor_bench --benchmark_filter=editor

#include "core/processor/VelkorProcessor.h"
#include "editor/VelkorEditor.h"
#include "tests/unit/editor/TolerantXErrors.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace
{
bool haveDisplay (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") != nullptr)
        return true;
    state.SkipWithError ("needs a display (run under xvfb-run -a)");
    return false;
}

/** Constructing the editor and painting it once, as a host's first frame does. The first
    editor, outside the timing, pays for the wavetable bank. */
void editorOpenBench (benchmark::State& state)
{
    if (! haveDisplay (state))
        return;

    const juce::ScopedJuceInitialiser_GUI juce;
    VelkorProcessor processor;
    {
        VelkorEditor first (processor);
    }

    for (auto _ : state)
    {
        VelkorEditor editor (processor);
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (600, 400));
    }
}

/** Process CPU time over wall time while an editor window sits idle for five seconds with the
    message loop running, reported as the counter "cpu_percent" (percent of one core). */
void editorIdleBench (benchmark::State& state)
{
    if (! haveDisplay (state))
        return;

    const juce::ScopedJuceInitialiser_GUI juce;
    tolerateXErrors();
    VelkorProcessor processor;
    VelkorEditor editor (processor);
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500); // first paint, settle

    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
    for (auto _ : state)
    {
        const auto cpuStart = std::clock();
        const auto wallStart = std::chrono::steady_clock::now();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5000);
        cpuSeconds += (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
        wallSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    }

    state.counters["cpu_percent"] = wallSeconds > 0.0 ? 100.0 * cpuSeconds / wallSeconds : 0.0;
    editor.removeFromDesktop();
}
} // namespace

BENCHMARK (editorOpenBench)->Unit (benchmark::kMillisecond)->Iterations (10)->UseRealTime();
BENCHMARK (editorIdleBench)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
