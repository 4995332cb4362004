#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kx
{

/** Equal to the bit: NaN equals the same NaN, and -0 differs from +0. */
inline bool sameBits (float a, float b) noexcept
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

/** A non-finite value as 0, so it can never poison a line or a filter state. */
inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

/** clamp (x, lo, hi) that also turns NaN into lo, so a bad value can never become an index. */
inline float clampFinite (float x, float lo, float hi) noexcept { return x >= lo ? (x > hi ? hi : x) : lo; }

/** c ? a : b, with both a and b already computed, as a bit mask. The build keeps strict
    floating-point semantics (trapping maths), under which compilers will not turn a conditional
    choice between two computed floats into a vector blend; a choice between bit patterns they
    will. Hot per-sample loops use it so that they vectorise. */
inline float selectFloat (bool c, float a, float b) noexcept
{
    uint32_t ai, bi;
    std::memcpy (&ai, &a, sizeof (ai));
    std::memcpy (&bi, &b, sizeof (bi));
    const auto mask = 0u - (uint32_t) c;
    const auto bits = (ai & mask) | (bi & ~mask);
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

/** floor() for floats of magnitude below 2^31, without a libm call. Written so that loops using
    it vectorise on a baseline x86-64 target (no SSE4.1 rounding instruction) under the build's
    strict floating-point rules: the correction is an added constant chosen by a compare, never
    a conditional subtraction. Callers keep their arguments in range by construction (phases,
    bounded products of them). */
inline float floorFloat (float x) noexcept
{
    const auto truncated = (float) (int) x;
    return truncated + (truncated > x ? -1.0f : 0.0f);
}

/** x - floor (x), in [0, 1] (a tiny negative x rounds up to exactly 1); the same bounds as
    floorFloat. x - trunc (x) is exact, so adding the correction rounds once, exactly like
    x - floor (x). */
inline float fracFloat (float x) noexcept
{
    const auto truncated = (float) (int) x;
    return (x - truncated) + (truncated > x ? 1.0f : 0.0f);
}

/** Phase wrap for a non-negative double phase (increments are never negative), identical to
    phase - floor (phase) but free of libm calls. Increments of one cycle or more per sample are reachable (high notes with octave,
    semitone and fine offsets; hub ratios up to 16), so a single subtraction is not enough.
    A phase too large to have a fraction, or NaN, wraps to 0. */
inline double wrapPhase (double phase) noexcept
{
    constexpr double twoPow52 = 4503599627370496.0;
    const auto rounded = (phase + twoPow52) - twoPow52; // nearest integer for 0 <= phase < 2^52
    const auto floored = rounded + (rounded > phase ? -1.0 : 0.0);
    return phase < twoPow52 ? phase - floored : 0.0;
}

} // namespace kx
