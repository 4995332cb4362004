#pragma once

#include <cmath>
#include <cstdint>

namespace kx
{

/** Length of one sequencer step in quarter notes, by the step-rate choice
    (1/32, 1/16T, 1/16, 1/8T, 1/8, 1/4). */
constexpr double stepRateQuarters[6] = { 0.125, 0.1666667, 0.25, 0.3333333, 0.5, 1.0 };

inline double stepLengthQuarters (int rateIndex) noexcept
{
    return stepRateQuarters[rateIndex < 0 ? 0 : (rateIndex > 5 ? 5 : rateIndex)];
}

/** The step (0..length - 1) under the quarter-note position ppq. The sequencer has no run state:
    its step is a function of the song position, so it follows the host transport, pre-roll
    (negative positions) included. A non-finite position counts as 0. */
inline int sequencerStepAt (double ppq, int rateIndex, int length) noexcept
{
    const auto n = (int64_t) (length < 1 ? 1 : (length > 16 ? 16 : length));
    auto steps = std::floor (ppq / stepLengthQuarters (rateIndex));
    constexpr double limit = 4.0e18; // inside int64_t, far beyond any song
    steps = steps >= -limit ? (steps <= limit ? steps : limit) : (steps < -limit ? -limit : 0.0);
    const auto q = (int64_t) steps;
    return (int) (((q % n) + n) % n);
}

/** Smoothing factor of the step output for one render call of numSamples: the glide time is
    `glide` of one step's length plus 2 ms; at most 0.001 the output jumps. */
inline float sequencerGlideCoefficient (int rateIndex, float glide, double bpm, int numSamples, float sampleRate) noexcept
{
    if (glide <= 0.001f)
        return 1.0f;

    const auto stepSeconds = (float) stepLengthQuarters (rateIndex) * glide * 60.0f / (float) bpm;
    return 1.0f - std::exp (-(float) numSamples / ((stepSeconds + 0.002f) * sampleRate));
}

} // namespace kx
