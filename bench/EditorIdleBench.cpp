// The open editor's cost: how long it takes to open once the wavetable bank exists, and how much
// of one core it takes while it sits idle on screen with its timers running. Both need a display:
// xvfb-run -a ./build/bench/velkor_bench --benchmark_filter=WindowIdle\|editor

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

/** Runs the blocking message loop, as a host does, for the given time and returns the process
    CPU time over the wall time in percent of one core. (runDispatchLoopUntil would poll every
    millisecond and measure mostly itself.) The loop can be stopped only once per message manager. */
double percentOfOneCoreWhileIdle (int milliseconds)
{
    struct Stopper : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    };

    Stopper stopper;
    stopper.startTimer (milliseconds);
    const auto cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    juce::MessageManager::getInstance()->runDispatchLoop();
    const auto cpuSeconds = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const auto wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    return wallSeconds > 0.0 ? 100.0 * cpuSeconds / wallSeconds : 0.0;
}

/** Puts the component on screen and lets it settle, then measures it idle for five seconds. */
void measureIdleWindow (benchmark::State& state, juce::Component& window)
{
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500); // first paint

    for (auto _ : state)
        state.counters["cpu_percent"] = percentOfOneCoreWhileIdle (5000);

    window.removeFromDesktop();
}

/** The baseline: an empty window of the editor's size. JUCE repaints and polls every window at
    the display's refresh rate, whatever it shows. */
void emptyWindowIdleBench (benchmark::State& state)
{
    if (! haveDisplay (state))
        return;

    const juce::ScopedJuceInitialiser_GUI juce;
    tolerateXErrors();
    juce::Component window;
    window.setSize (VelkorEditor::kDesignWidth, VelkorEditor::kDesignHeight);
    measureIdleWindow (state, window);
}

/** An editor window sitting idle for five seconds with its timers running, reported as the
    counter "cpu_percent" (process CPU time over wall time, percent of one core). */
void editorIdleBench (benchmark::State& state)
{
    if (! haveDisplay (state))
        return;

    const juce::ScopedJuceInitialiser_GUI juce;
    tolerateXErrors();
    VelkorProcessor processor;
    VelkorEditor editor (processor);
    measureIdleWindow (state, editor);
}
} // namespace

BENCHMARK (editorOpenBench)->Unit (benchmark::kMillisecond)->Iterations (10)->UseRealTime();
BENCHMARK (emptyWindowIdleBench)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK (editorIdleBench)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
