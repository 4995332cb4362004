#pragma once

#include "core/dsp/HashRandom.h"

#include <cmath>
#include <cstdint>

namespace kx
{

/** LFO waveforms by the choice index of the LFO form parameter. */
enum class LfoForm
{
    sine,
    triangle,
    sawUp,
    sawDown,
    square,
    sampleAndHold,
    smoothRandom
};

/** The LFO output in -1..1 for a phase in [0, 1).

    The random shapes keep their memory in the caller (one held / previous / randomState set per
    LFO instance) and draw only when newCycle is true, i.e. on the first call after the phase has
    wrapped. Sample-and-hold holds one value per cycle; the smooth shape glides from the previous
    cycle's value to the new one along a half cosine, so it is continuous at the cycle boundary.
    The draws are a deterministic stream and must stay bit-exact. Any shape index outside 0..5
    gives the smooth random shape. */
inline float lfoShape (int shape, float phase, float& held, float& previous, uint32_t& randomState, bool newCycle) noexcept
{
    constexpr float pi = 3.14159265358979323846f;
    constexpr float twoPi = 6.28318530717958647692f;

    const auto draw = [&randomState] {
        randomState = hashMix (randomState + 0x9E37u);
        return kx::unitFromBits (randomState) * 2.0f - 1.0f;
    };

    switch (shape)
    {
        case (int) LfoForm::sine:
            return std::sin (twoPi * phase);
        case (int) LfoForm::triangle:
            return 1.0f - 4.0f * std::abs (phase - 0.5f);
        case (int) LfoForm::sawUp:
            return 2.0f * phase - 1.0f;
        case (int) LfoForm::sawDown:
            return 1.0f - 2.0f * phase;
        case (int) LfoForm::square:
            return phase < 0.5f ? 1.0f : -1.0f;
        case (int) LfoForm::sampleAndHold:
            if (newCycle)
                held = draw();
            return held;
        default:
            if (newCycle)
            {
                previous = held;
                held = draw();
            }
            return previous + (held - previous) * (0.5f - 0.5f * std::cos (pi * phase));
    }
}

} // namespace kx
