#pragma once

#include "core/dsp/EngineMath.h"
#include "core/dsp/FastTanh.h"
#include "core/engine/VoicePath.h"

#include <cmath>

namespace kx
{

/** Drive types by the choice index of the drive type parameter. */
enum class DriveType
{
    off,
    tube,
    fold,
    crush,
    rectify
};

/** Rounds half away from zero, for |y| < 2^31 (the crusher's values stay below 2^13). */
inline float roundHalfAway (float y) noexcept
{
    const auto t = (float) (int) y;
    const auto d = y - t; // exact
    return t + ((d >= 0.5f ? 1.0f : 0.0f) + (d <= -0.5f ? -1.0f : 0.0f));
}

/** The voice's drive at an amount D in 0..1: what depends only on D is made once per control
    step, apply<type>() is the per-sample shape. */
struct DriveShape
{
    float amount, gain, offset, norm, steps;

    /** The square root and the power of two only for the shapes that use them. */
    static DriveShape make (DriveType type, float d) noexcept
    {
        const auto gain = 1.0f + 9.0f * d;
        return { d,
                 gain,
                 0.15f * d,
                 type == DriveType::tube ? std::sqrt (gain) : 1.0f,
                 type == DriveType::crush ? std::exp2 (12.0f - 9.0f * d) : 1.0f };
    }

    template <DriveType T>
    float apply (float x) const noexcept
    {
        if constexpr (T == DriveType::tube)
            return fastTanh (gain * x + offset) / norm * 1.3f;
        else if constexpr (T == DriveType::fold)
        {
            // Four folds at most; once inside -1..1 a fold changes nothing, so all four can run.
            auto y = (1.0f + 6.0f * amount) * x;
            for (int i = 0; i < 4; ++i)
                y = selectFloat (y > 1.0f, 2.0f - y, selectFloat (y < -1.0f, -2.0f - y, y));
            return 0.8f * y;
        }
        else if constexpr (T == DriveType::crush)
            return roundHalfAway (fastTanh ((1.0f + 2.0f * amount) * x) * steps) / steps;
        else if constexpr (T == DriveType::rectify)
            return x + (2.0f * std::abs (x) - 0.5f - x) * amount;
        else
            return x;
    }
};

/** The drive over a control step of both channels, in place. */
template <DriveType T>
KX_ALWAYS_INLINE void driveBlock (const DriveShape& shape, float* __restrict l, float* __restrict r, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        l[i] = shape.apply<T> (l[i]);
        r[i] = shape.apply<T> (r[i]);
    }
}

using DriveBlock = void (*) (const DriveShape&, float* l, float* r, int len) noexcept;

/** A path's drive blocks by type; Block<T>::run is driveBlock<T> built for its instruction set. */
struct DriveBlocks
{
    DriveBlock block[5]; // by type; "off" does nothing
};

template <template <DriveType> class Block>
constexpr DriveBlocks driveBlocksOf() noexcept
{
    return { { Block<DriveType::off>::run, Block<DriveType::tube>::run, Block<DriveType::fold>::run, Block<DriveType::crush>::run, Block<DriveType::rectify>::run } };
}

} // namespace kx
