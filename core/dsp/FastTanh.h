#pragma once

#include "core/dsp/EngineMath.h"

namespace kx
{

/** Rational tanh approximation (a Padé form) that is cheap enough for per-sample use.
    Odd, exactly 1 at x = 3, and about 1.02 at the clamp of 4.5, beyond which it is flat.
    The clamp is written as selects (not std::clamp, whose branches keep a loop of it from
    vectorising under strict floating point). */
inline float fastTanh (float x) noexcept
{
    const auto c = selectFloat (x < -4.5f, -4.5f, selectFloat (x > 4.5f, 4.5f, x));
    const auto c2 = c * c;
    return c * (27.0f + c2) / (27.0f + 9.0f * c2);
}

} // namespace kx
