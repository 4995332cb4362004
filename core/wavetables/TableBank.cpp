#include "core/wavetables/TableBank.h"

#include "core/dsp/HashRandom.h"
#include "core/wavetables/WaveFrameGenerator.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace kx
{
namespace
{

constexpr float kHalfPi = 3.14159265358979323846f / 2.0f;

/** One builder's transforms and scratch memory; each thread owns its own, since the tables
    share nothing but the read-only constants. */
struct TableBuilder
{
    TableBuilder()
    {
        for (int k = 0; k < kLevels; ++k)
            inverse.push_back (std::make_unique<juce::dsp::FFT> (levelOrder (k)));
    }

    static int levelOrder (int k)
    {
        int order = 0;

        while ((1 << order) < kLevelLength[k])
            ++order;

        return order;
    }

    void build (int t, TableBank::Table& table)
    {
        table.name = tableNames[t];
        table.samples.assign ((size_t) kTableSize, 0.0f);

        uint32_t randomState = makeSeed (hashMix ((uint32_t) t + 1u));
        int writeOffset = 0;

        for (int m = 0; m < kFramesPerTable; ++m)
        {
            const float position = (float) m / 63.0f;
            std::fill (cycle.begin(), cycle.end(), 0.0f);
            std::fill (spectrum.begin(), spectrum.end(), 0.0f);
            std::fill (harmonics.begin(), harmonics.end(), 0.0f);

            if (generateWaveFrame (t, position, cycle.data(), harmonics.data(), &randomState))
            {
                // A sin (x + phi) = Re (A e^(i (x + phi - pi/2))), scaled so the inverse
                // transform's 1/N and the mirrored negative bin give back amplitude A.
                for (int h = 1; h <= kMaxHarmonic; ++h)
                {
                    const float magnitude = harmonics[(size_t) h] * 2048.0f * 0.5f;
                    const float angle = harmonics[(size_t) (kPhaseIndex + h)] - kHalfPi;
                    spectrum[(size_t) (2 * h)] = magnitude * std::cos (angle);
                    spectrum[(size_t) (2 * h + 1)] = magnitude * std::sin (angle);
                }
            }
            else
            {
                std::copy (cycle.begin(), cycle.begin() + kCycleLength, spectrum.begin());
                forward.performRealOnlyForwardTransform (spectrum.data());
            }

            for (int k = 0; k < kLevels; ++k)
            {
                const int length = kLevelLength[k];
                std::fill (work.begin(), work.begin() + 2 * length, 0.0f);
                // Bin 0 stays empty, so no level carries DC.
                std::copy (spectrum.begin() + 2, spectrum.begin() + 2 * (kLevelHarmonics[k] + 1), work.begin() + 2);
                inverse[(size_t) k]->performRealOnlyInverseTransform (work.data());

                const float scale = (float) length / 2048.0f;
                float* out = table.samples.data() + writeOffset;

                for (int n = 0; n < length; ++n)
                    out[n] = work[(size_t) n] * scale;

                table.frameOffset[m][k] = writeOffset;
                writeOffset += length;
            }
        }

        for (int m = 0; m < kFramesPerTable; ++m)
        {
            float* frame = table.samples.data() + table.frameOffset[m][0];
            float peak = 0.000001f;

            for (int n = 0; n < kLevelLength[0]; ++n)
                peak = std::max (peak, std::abs (frame[n]));

            const float gain = 0.9f / peak;

            for (int n = 0; n < kFrameSize; ++n)
                frame[n] *= gain;
        }
    }

    juce::dsp::FFT forward { 11 };
    std::vector<std::unique_ptr<juce::dsp::FFT>> inverse;
    std::vector<float> cycle = std::vector<float> (2 * kCycleLength);
    std::vector<float> spectrum = std::vector<float> (2 * kCycleLength);
    std::vector<float> harmonics = std::vector<float> (kHarmonicArraySize);
    std::vector<float> work = std::vector<float> (2 * kCycleLength);
};

int defaultThreadCount()
{
    return (int) std::min (std::max (1u, std::thread::hardware_concurrency()), (unsigned) kNumTables);
}

} // namespace

TableBank::TableBank() : TableBank (defaultThreadCount()) {}

TableBank::TableBank (int numThreads)
{
    numThreads = std::clamp (numThreads, 1, kNumTables);

    // Tables are handed out one at a time, so a slow table does not hold up a whole group.
    std::atomic<int> nextTable { 0 };
    std::vector<std::exception_ptr> failures ((size_t) numThreads);

    auto runBuilder = [this, &nextTable, &failures] (int slot) {
        try
        {
            TableBuilder builder;

            for (int t = nextTable++; t < kNumTables; t = nextTable++)
                builder.build (t, tables[(size_t) t]);
        }
        catch (...)
        {
            failures[(size_t) slot] = std::current_exception();
            nextTable = kNumTables;
        }
    };

    std::vector<std::thread> workers;
    workers.reserve ((size_t) numThreads - 1); // growing later could throw past running threads

    for (int slot = 1; slot < numThreads; ++slot)
    {
        try
        {
            workers.emplace_back (runBuilder, slot);
        }
        catch (const std::system_error&)
        {
            break; // fewer threads only make the build slower
        }
    }

    runBuilder (0);

    for (auto& worker : workers)
        worker.join();

    for (auto& failure : failures)
        if (failure != nullptr)
            std::rethrow_exception (failure);
}

std::shared_ptr<TableBank> getSharedTableBank()
{
    static std::mutex mutex;
    static std::weak_ptr<TableBank> lastBank;

    // Held for the whole build, so later callers wait and then share the same bank; the guard
    // also releases it if the build throws.
    const std::lock_guard<std::mutex> lock (mutex);

    if (auto bank = lastBank.lock())
        return bank;

    auto bank = std::make_shared<TableBank>();
    lastBank = bank;
    return bank;
}

} // namespace kx
