/*
 * Times one prepared kx::EffectsChain on the same 256-sample stereo input in every iteration, with
 * the ParameterBlock and the three sends set once before the loop. The counters turn the iteration
 * count into samples per second and into the share of a core per audio second.
 */
#include "core/fx/EffectsChain.h"
#include "core/params/ParameterBlock.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// The whole chain with every effect running, per host sample at 48 kHz in 256-sample calls.
// cpuSecondsPerAudioSecond is the share of one core it takes (target: at most 0.01).
static void effectsChainAllOn (benchmark::State& state)
{
    constexpr int blockSize = 256;
    constexpr double rate = 48000.0;

    kx::EffectsChain chain;
    chain.prepare (rate, blockSize);

    ParameterBlock block;
    block.ch_hast = 0.7f;
    block.ch_djup = 0.8f;
    block.dl_tid = 3;
    block.dl_aterk = 0.6f;
    block.dl_ton = 0.8f;
    block.dl_pingpong = true;
    block.rv_storlek = 0.9f;
    block.rv_damp = 0.3f;
    block.bredd = 1.4f;
    const kx::EffectsChain::Sends sends { 0.5f, 0.4f, 0.5f };

    // A fixed seed gives the same input on every run, so results compare across builds.
    std::mt19937 random (1);
    std::uniform_real_distribution<float> between (-0.7f, 0.7f);
    std::vector<float> left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        left[(size_t) i] = between (random);
        right[(size_t) i] = between (random);
    }
    juce::AudioBuffer<float> out (2, blockSize);

    for (auto _ : state)
        benchmark::DoNotOptimize (chain.process (block, sends, 120.0, left.data(), right.data(), out, 0, blockSize));

    state.SetItemsProcessed (state.iterations() * blockSize);
    // The invariant rate multiplies 256 / 48000 s by the iterations and divides by elapsed time,
    // and kInvert flips it: 0.01 means each 5.33 ms of audio costs 53 us.
    state.counters["cpuSecondsPerAudioSecond"] = benchmark::Counter ((double) blockSize / rate,
                                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (effectsChainAllOn);
