#pragma once

#include <algorithm>
#include <cmath>

namespace kx
{

/** Three one-pole low-passes that colour the delay's feedback. Each is run by its user as
    state += (input - state) * coefficient. */
struct OnePoleTriple
{
    float state0 = 0.0f;
    float coefficient0 = 0.0f;
    float state1 = 0.0f;
    float coefficient1 = 0.0f;
    float state2 = 0.0f;
    float coefficient2 = 0.0f;
};

/** Sets the three coefficients for 3 kHz, 3 kHz and 15 kHz, each kept below 0.49 x the rate;
    the states are left as they are. */
inline void setOnePoleTriple (OnePoleTriple& t, float sampleRate) noexcept
{
    constexpr float twoPi = 6.28318530717958647692f;

    const auto coefficientFor = [sampleRate] (float hz) {
        return 1.0f - std::exp (-twoPi * std::min (hz, 0.49f * sampleRate) / sampleRate);
    };

    t.coefficient0 = coefficientFor (3000.0f);
    t.coefficient1 = coefficientFor (3000.0f);
    t.coefficient2 = coefficientFor (15000.0f);
}

} // namespace kx
