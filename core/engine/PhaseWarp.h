#pragma once

#include "core/dsp/EngineMath.h"

#include <cmath>

namespace kx
{

/** Warp modes by the choice index of the chamber warp parameter. */
enum class WarpMode
{
    off,
    bend,
    mirror,
    sync,
    quantise
};

/** Phase warp of one chamber: bends, mirrors, multiplies (hard sync) or quantises the
    oscillator phase before the table read. The voice and the wavetable display share it.

    make() does the work that depends only on the amount (the knee, the sync factor, the
    quantiser's step count), so a control step pays for it once; apply() is the per-sample part,
    applyAs<mode>() the same with the mode fixed for a loop. An out-of-range mode is "off" and the
    amount is kept in 0..1 (NaN counts as 0). */
struct PhaseWarp
{
    WarpMode mode = WarpMode::off;
    float amount = 0.0f;
    float knee = 0.5f; // bend: where the first half of the cycle ends
    float syncFactor = 1.0f;
    float steps = 1024.0f; // quantise: levels per cycle

    static PhaseWarp make (int modeIndex, float warpAmount) noexcept
    {
        PhaseWarp w;
        w.mode = modeIndex >= 1 && modeIndex <= 4 ? static_cast<WarpMode> (modeIndex) : WarpMode::off;
        w.amount = clampFinite (warpAmount, 0.0f, 1.0f);
        w.knee = 0.5f - 0.48f * w.amount;
        w.syncFactor = 1.0f + 7.0f * w.amount;
        if (w.mode == WarpMode::quantise)
            w.steps = std::exp2 ((1.0f - w.amount) * 9.0f + 1.0f);
        return w;
    }

    template <WarpMode M>
    float applyAs (float p) const noexcept
    {
        if constexpr (M == WarpMode::bend)
            return selectFloat (p < knee, 0.5f * p / knee, 0.5f + 0.5f * (p - knee) / (1.0f - knee));
        else if constexpr (M == WarpMode::mirror)
        {
            const auto t = selectFloat (p < 0.5f, 2.0f * p, 2.0f - 2.0f * p);
            return p + (0.999f * t - p) * amount;
        }
        else if constexpr (M == WarpMode::sync)
            return fracFloat (p * syncFactor);
        else if constexpr (M == WarpMode::quantise)
            return floorFloat (p * steps) / steps;
        else
            return p;
    }

    float apply (float p) const noexcept
    {
        switch (mode)
        {
            case WarpMode::bend:
                return applyAs<WarpMode::bend> (p);
            case WarpMode::mirror:
                return applyAs<WarpMode::mirror> (p);
            case WarpMode::sync:
                return applyAs<WarpMode::sync> (p);
            case WarpMode::quantise:
                return applyAs<WarpMode::quantise> (p);
            case WarpMode::off:
            default:
                return p;
        }
    }
};

/** The warped phase for a phase in [0, 1) and an amount in 0..1. */
inline float warpPhase (int modeIndex, float phase, float amount) noexcept
{
    return PhaseWarp::make (modeIndex, amount).apply (phase);
}

} // namespace kx
