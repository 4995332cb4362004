#pragma once

namespace kx
{

/** sin (2 pi phase) for a phase in [0, 1], without a libm call so that a block of them
    vectorises. The phase is folded in double precision onto a quarter cycle and the odd Taylor
    series to x^11 is summed in float there; the error stays below 4e-7 of full scale. */
inline float hubSine (double phase) noexcept
{
    const auto r = phase - 0.5; // sin (2 pi phase) = -sin (2 pi r)
    const auto folded = r > 0.25 ? 0.5 - r : (r < -0.25 ? -0.5 - r : r);

    const auto x = (float) folded * 6.28318530717958647692f;
    const auto x2 = x * x;
    const auto series = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f + x2 * (-1.0f / 39916800.0f))))));
    return -series;
}

} // namespace kx
