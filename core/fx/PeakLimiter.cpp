/*
 * Sets the limiter's one-pole coefficients from the rate (at 48 kHz the attack spans 19.2 samples)
 * and returns it to a cleared ring at unity gain.
 */
#include "core/fx/PeakLimiter.h"

#include <iterator>

namespace kx
{

void PeakLimiter::prepare (float sampleRate) noexcept
{
    releaseCoef = 1.0f - std::exp (-1.0f / (sampleRate * 0.08f));
    attackCoef = 1.0f - std::exp (-1.0f / (sampleRate * 0.0004f));
    peakDecay = std::exp (-1.0f / (sampleRate * 0.004f));
    ceiling = ceilingGain;

    for (auto& channel : ring)
        std::fill (std::begin (channel), std::end (channel), 0.0f);

    writeIndex = 0;
    holdCounter = 0;
    gain = 1.0f;
    peak = 0.0f;
}

} // namespace kx
