#pragma once

#include <cmath>

namespace kx
{

/** LFO cycle length in quarter notes by the sync choice; 0 runs freely at the rate in Hz. */
constexpr double lfoSyncQuarters[15] = { 0.0, 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0, 8.0, 16.0, 32.0 };

inline double lfoCycleQuarters (int syncIndex) noexcept
{
    return lfoSyncQuarters[syncIndex < 0 ? 0 : (syncIndex > 14 ? 14 : syncIndex)];
}

/** Phase in [0, 1) of an LFO that follows the song position. Negative positions (a host's
    pre-roll) wrap into the cycle as well, so the shape is never read outside it. */
inline float syncedLfoPhase (double ppq, double cycleQuarters) noexcept
{
    auto phase = std::fmod (ppq / cycleQuarters, 1.0);
    if (! (phase >= 0.0))
        phase = phase < 0.0 ? phase + 1.0 : 0.0; // NaN from a non-finite position -> 0
    const auto p = (float) phase;
    return p < 1.0f ? p : 0.0f; // a tiny negative phase rounds up to 1
}

/** A free-running LFO advanced by numSamples at rateHz; the phase comes back in [0, 1). */
inline float freeRunningLfoPhase (float phase, int numSamples, float rateHz, float sampleRate) noexcept
{
    const auto next = (float) numSamples * rateHz / sampleRate + phase;
    return next - std::floor (next);
}

/** A per-voice LFO advanced by one control step of len samples at rateHz: the new phase in
    [0, 1) and whether it passed the end of a cycle (when the random shapes draw). */
struct LfoStep
{
    float phase;
    bool newCycle;
};

inline LfoStep voiceLfoStep (float phase, float rateHz, int len, float sampleRate) noexcept
{
    const auto next = phase + rateHz * (float) len / sampleRate;
    return { next - std::floor (next), next >= 1.0f };
}

} // namespace kx
