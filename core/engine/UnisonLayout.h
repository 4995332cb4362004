#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace kx
{

constexpr int kMaxUnison = 7;

/** Place of copy k of m in the unison spread: -1 (left edge) .. +1 (right edge), 0 for one copy. */
inline float unisonSpread (int k, int m) noexcept
{
    return m <= 1 ? 0.0f : 2.0f * (float) k / (float) (m - 1) - 1.0f;
}

/** Detune of copy k of m in cents for a detune amount d in 0..1. The slight sine term keeps the
    copies from sitting on an even grid, so their beating never lines up. */
inline float unisonCents (int k, int m, float d) noexcept
{
    return (1.0f + 0.13f * std::sin (2.3f * (float) k)) * (d * d) * unisonSpread (k, m) * 60.0f;
}

/** One chamber's unison copies for a control step: phase increments, pan gains and the highest
    copy frequency (which picks the table level). update() recomputes only the parts whose inputs
    changed since the previous step (a held note without pitch modulation reuses everything), and
    what it reuses is exactly what a fresh computation would give. */
struct UnisonLayout
{
    int copies = 0;
    float detune = -1.0f;
    float spread = -1.0f;
    float pitch = 0.0f;
    float rate = 0.0f;
    bool pitchValid = false;

    float cents[kMaxUnison] = {};
    float gainLeft[kMaxUnison] = {};
    float gainRight[kMaxUnison] = {};
    double increment[kMaxUnison] = {};
    float highestFrequency = 1.0f; // at least 1 Hz

    /** chamberPitch in semitones on the MIDI note scale, copies 1..7, detune and spread 0..1,
        rate the oversampled rate in Hz. */
    void update (float chamberPitch, int numCopies, float detuneAmount, float spreadAmount, float oversampledRate) noexcept
    {
        constexpr float pi = 3.14159265358979323846f;

        const bool newCopies = numCopies != copies;
        const bool newDetune = newCopies || ! juce::exactlyEqual (detuneAmount, detune);

        if (newDetune)
            for (int k = 0; k < numCopies; ++k)
                cents[k] = unisonCents (k, numCopies, detuneAmount);

        if (newCopies || ! juce::exactlyEqual (spreadAmount, spread))
        {
            const auto g = 1.0f / std::sqrt ((float) numCopies);
            for (int k = 0; k < numCopies; ++k)
            {
                const auto theta = (0.5f + 0.5f * unisonSpread (k, numCopies) * spreadAmount) * pi / 2.0f;
                gainLeft[k] = std::cos (theta) * g;
                gainRight[k] = std::sin (theta) * g;
            }
        }

        if (newDetune || ! pitchValid || ! juce::exactlyEqual (chamberPitch, pitch) || ! juce::exactlyEqual (oversampledRate, rate))
        {
            auto highest = 1.0f;
            for (int k = 0; k < numCopies; ++k)
            {
                const auto f = 440.0f * std::exp2 ((chamberPitch + 0.01f * cents[k] - 69.0f) / 12.0f);
                increment[k] = (double) f / (double) oversampledRate;
                highest = f > highest ? f : highest;
            }
            highestFrequency = highest;
        }

        copies = numCopies;
        detune = detuneAmount;
        spread = spreadAmount;
        pitch = chamberPitch;
        rate = oversampledRate;
        pitchValid = ! std::isnan (chamberPitch); // a NaN pitch is redone every step
    }
};

} // namespace kx
