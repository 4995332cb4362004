#pragma once

#include "core/engine/EngineMath.h"

namespace kx
{

/** sin (2 pi t) for t in [-0.25, 0.25]: the odd Taylor series to x^11, whose truncation error
    there is below 6e-8. */
inline float quarterTurnSine (float t) noexcept
{
    const auto x = t * 6.28318530717958647692f;
    const auto x2 = x * x;
    return x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f + x2 * (-1.0f / 39916800.0f))))));
}

/** The phase of sin (2 pi phase), phase in [0, 1], folded in double precision onto a quarter
    turn t with sin (2 pi phase) = -sin (2 pi t). */
inline float hubSineFold (double phase) noexcept
{
    const auto r = phase - 0.5;
    return (float) selectDouble (r > 0.25, 0.5 - r, selectDouble (r < -0.25, -0.5 - r, r));
}

/** sin (2 pi phase) without a libm call, so that a block of them vectorises; the error stays
    below 4e-7 of full scale. */
inline float hubSine (double phase) noexcept { return -quarterTurnSine (hubSineFold (phase)); }

} // namespace kx
