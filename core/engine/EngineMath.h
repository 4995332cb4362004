#pragma once

#include <cmath>

namespace kx
{

/** clamp (x, lo, hi) that also turns NaN into lo, so a bad value can never become an index. */
inline float clampFinite (float x, float lo, float hi) noexcept { return x >= lo ? (x > hi ? hi : x) : lo; }

/** floor() for floats without a libm call, so that loops using it still vectorise on a
    baseline x86-64 target (no SSE4.1 rounding instruction). Exact for every finite float:
    beyond 2^23 every float is already an integer. A NaN comes back as NaN. */
inline float floorFloat (float x) noexcept
{
    const auto truncated = (float) (int) (std::abs (x) < 8388608.0f ? x : 0.0f);
    const auto floored = truncated > x ? truncated - 1.0f : truncated;
    return std::abs (x) < 8388608.0f ? floored : x;
}

/** x - floor (x), in [0, 1] for finite x (a tiny negative x rounds up to exactly 1). */
inline float fracFloat (float x) noexcept { return x - floorFloat (x); }

/** Phase wrap for a non-negative double phase (increments are never negative), identical to
    phase - floor (phase) but free of libm calls. Increments of one cycle or more per sample are reachable (high notes with octave,
    semitone and fine offsets; hub ratios up to 16), so a single subtraction is not enough.
    A phase too large to have a fraction, or NaN, wraps to 0. */
inline double wrapPhase (double phase) noexcept
{
    constexpr double twoPow52 = 4503599627370496.0;
    const auto rounded = (phase + twoPow52) - twoPow52; // nearest integer for 0 <= phase < 2^52
    const auto floored = rounded > phase ? rounded - 1.0 : rounded;
    return phase < twoPow52 ? phase - floored : 0.0;
}

} // namespace kx
