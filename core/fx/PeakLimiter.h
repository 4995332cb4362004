#pragma once

#include <algorithm>
#include <cmath>

namespace kx
{

/** Look-ahead peak limiter at the end of the output chain. The gain is driven by the newest
    sample and applied to the sample lookAhead positions older, so it has fallen before a peak
    leaves the ring; the held peak spans the whole ring. The final clamp makes the ceiling a hard
    guarantee even where the smoothed gain lags. Plain data: the engine keeps one by value. */
struct PeakLimiter
{
    static constexpr int lookAhead = 64;

    /** 10^(-0.3 / 20), i.e. -0.3 dBFS. */
    static constexpr float ceilingGain = 0.966050879f;

    float ring[2][lookAhead] = {};
    int writeIndex = 0;
    int holdCounter = 0;
    float gain = 1.0f;
    float releaseCoef = 0.0f;
    float attackCoef = 0.0f;
    float ceiling = ceilingGain;
    float peak = 0.0f;
    float peakDecay = 0.999f;

    /** Coefficients for the rate (gain falls with 0.4 ms, recovers with 80 ms, the held peak
        decays with 4 ms) and a cleared ring at unity gain. */
    void prepare (float sampleRate) noexcept;

    /** One stereo sample in, the sample lookAhead positions older out. */
    void process (float left, float right, float& outLeft, float& outRight) noexcept
    {
        const auto p = std::max (std::abs (left), std::abs (right));
        if (p >= peak)
        {
            peak = p;
            holdCounter = lookAhead;
        }
        else
        {
            // Stopping at 0 behaves the same as counting on, but cannot overflow when a
            // denormal peak never decays to zero.
            if (holdCounter > 0)
                --holdCounter;
            if (holdCounter <= 0)
                peak *= peakDecay;
        }

        const auto target = peak > ceiling ? ceiling / peak : 1.0f;
        gain += (target - gain) * (target < gain ? attackCoef : releaseCoef);

        const auto delayedLeft = ring[0][writeIndex];
        const auto delayedRight = ring[1][writeIndex];
        ring[0][writeIndex] = left;
        ring[1][writeIndex] = right;
        writeIndex = (writeIndex + 1) % lookAhead;

        outLeft = std::clamp (delayedLeft * gain, -ceiling, ceiling);
        outRight = std::clamp (delayedRight * gain, -ceiling, ceiling);
    }
};

} // namespace kx
