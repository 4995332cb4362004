#include "core/engine/Envelope.h"
#include "core/engine/FilterUnit.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int controlStep = 32;
constexpr int blockLength = 1024;

std::vector<float> makeNoise()
{
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> v (blockLength);
    for (auto& x : v)
        x = distribution (generator);
    return v;
}

// Both channels of one filter as a voice runs them: setup per 32-sample step (with a moving
// cutoff, as an envelope would drive it), then the step's samples, either through the block
// path or one process() call per sample and channel. Items are samples of one channel.
template <bool perSample>
void filterUnit (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    kx::FilterUnit unit;
    unit.prepare (96000.0f);
    const auto input = makeNoise();
    std::vector<float> left (blockLength), right (blockLength);
    float cutoff = 800.0f;

    for (auto _ : state)
    {
        for (int pos = 0; pos < blockLength; pos += controlStep)
        {
            cutoff = cutoff > 8000.0f ? 800.0f : cutoff * 1.01f;
            unit.setup (type, cutoff, 0.6f);

            if constexpr (perSample)
            {
                for (int i = pos; i < pos + controlStep; ++i)
                {
                    left[(size_t) i] = unit.process (0, input[(size_t) i]);
                    right[(size_t) i] = unit.process (1, input[(size_t) i]);
                }
            }
            else
            {
                unit.processBlock (input.data() + pos, input.data() + pos, left.data() + pos, right.data() + pos, controlStep);
            }
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockLength * 2);
}

// The amp envelope steps once per sample; its decay and release reuse a cached coefficient.
void envelopePerSample (benchmark::State& state)
{
    struct
    {
        float a = 0.01f, d = 0.5f, s = 0.3f, r = 0.4f;
        bool loop = true; // keeps cycling through every stage
    } settings;

    kx::Envelope env;
    env.stage = kx::Envelope::attack;
    float sum = 0.0f;

    for (auto _ : state)
    {
        for (int i = 0; i < blockLength; ++i)
            sum += env.process (settings, 1);
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * blockLength);
}

void filterTypeArguments (benchmark::internal::Benchmark* b)
{
    b->ArgName ("type");
    for (int type = 0; type <= 8; ++type)
        b->Arg (type);
}
} // namespace

BENCHMARK_TEMPLATE (filterUnit, false)->Name ("filterUnitBlock")->Apply (filterTypeArguments);
BENCHMARK_TEMPLATE (filterUnit, true)->Name ("filterUnitPerSample")->Apply (filterTypeArguments);
BENCHMARK (envelopePerSample);
