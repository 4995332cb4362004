#include "core/presets/FactoryPresetList.h"

#include <benchmark/benchmark.h>

// The whole generation the first factoryPresets() call pays for (target: at most 5 ms).
static void factoryPresetGeneration (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<FactoryPreset> list;
        initFactoryPresetList (list);
        benchmark::DoNotOptimize (list.data());

        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
    }
}
BENCHMARK (factoryPresetGeneration)->Unit (benchmark::kMillisecond);
