#pragma once

#include <algorithm>

namespace kx
{

/** Rational tanh approximation (a Padé form) that is cheap enough for per-sample use.
    Odd, exactly 1 at x = 3, and about 1.02 at the clamp of 4.5, beyond which it is flat. */
inline float fastTanh (float x) noexcept
{
    const auto c = std::clamp (x, -4.5f, 4.5f);
    const auto c2 = c * c;
    return c * (27.0f + c2) / (27.0f + 9.0f * c2);
}

} // namespace kx
