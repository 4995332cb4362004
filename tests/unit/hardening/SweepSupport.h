#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

/** What every hostile-input sweep shares, in the processor's tests and in the host's. Every sweep
    draws from juce::Random seeded with a fixed number; VELKOR_SWEEP_SEED in the environment
    replaces it, so a failure printed with its seed can be run again, or a sweep run with fresh
    seeds. */
namespace hostile
{

/** The limiter's ceiling, -0.3 dBFS: no output sample may exceed it, silence included. */
inline const float kCeiling = std::pow (10.0f, -0.3f / 20.0f);

inline uint32_t sweepSeed (uint32_t fixedSeed)
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("VELKOR_SWEEP_SEED", {});
    return text.isEmpty() ? fixedSeed : (uint32_t) text.getLargeIntValue();
}

inline juce::String seedTrace (uint32_t seed)
{
    return "seed " + juce::String (seed) + " (VELKOR_SWEEP_SEED=" + juce::String (seed) + " repeats it)";
}

/** One stream per case, so a case's draws do not depend on how many draws earlier cases made. */
inline juce::Random caseRandom (uint32_t seed, int caseIndex)
{
    return juce::Random ((juce::int64) seed * 1000003 + caseIndex);
}

inline ::testing::AssertionResult finiteWithinCeiling (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample (ch, i);
            if (! std::isfinite (x) || std::abs (x) > kCeiling * (1.0f + 1.0e-6f))
                return ::testing::AssertionFailure() << "sample " << i << " of channel " << ch << " is " << x;
        }
    return ::testing::AssertionSuccess();
}

} // namespace hostile
