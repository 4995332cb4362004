#pragma once

#include <cmath>

namespace kx
{

/** sin (2 pi phase) for a phase in [0, 1], without a libm call so that a block of them
    vectorises. The phase is folded onto a quarter turn t (sin (2 pi phase) = -sin (2 pi t)) and
    the odd Taylor series to x^13 is summed there, all in double precision: the error is below
    1e-9, so the float result is the correctly rounded sine but for a rare last bit. The hub
    pushes phases by up to 5 cycles times this value, through tables with 512 harmonics, which
    is why a float-precision sine is not good enough here. */
inline double hubSine (double phase) noexcept
{
    const auto r = phase - 0.5;
    const auto t = std::copysign (0.25 - std::abs (std::abs (r) - 0.25), r); // |t| <= 0.25, same sine
    const auto x = t * 6.283185307179586476925;
    const auto x2 = x * x;
    const auto series = x * (1.0 + x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0 + x2 * (-1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0)))))));
    return -series;
}

/** hubSine over a block, rounded to float; the buffers are parameters (not members read through
    `this`) so that the compiler knows they do not overlap and vectorises the loop. */
inline void hubSineBlock (const double* __restrict phase, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = (float) hubSine (phase[i]);
}

} // namespace kx
