#include "core/wavetables/TableBank.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// Argument 0 builds as the shared bank does (all cores); 1 builds on the calling thread alone.
// Process CPU time counts every builder thread, real time is what the first caller waits.
void tableBankBuild (benchmark::State& state)
{
    const int threads = (int) state.range (0);

    for (auto _ : state)
    {
        auto bank = threads == 0 ? std::make_unique<kx::TableBank>() : std::make_unique<kx::TableBank> (threads);
        benchmark::DoNotOptimize (bank->tables[0].samples.data());
    }
}

BENCHMARK (tableBankBuild)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
