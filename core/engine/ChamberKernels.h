#pragma once

#include "core/dsp/EngineMath.h"
#include "core/engine/PhaseWarp.h"
#include "core/engine/UnisonLayout.h"
#include "core/engine/VoicePath.h"

namespace kx::chamber
{

constexpr int kStep = 32;

// The phases a copy reads its table at: warped, pushed by the hub and (chamber A) by chamber B,
// wrapped into the cycle. The buffers are parameters, not locals, so that their restrict promise
// holds and the loop vectorises. Without a push (chamber B, or B -> A at zero) its term adds
// exactly nothing and is left out.
template <WarpMode M, bool Push>
KX_ALWAYS_INLINE void pushedPhases (const PhaseWarp& warp,
                                    float hubDepth,
                                    float pushDepth,
                                    const float* __restrict phase,
                                    const float* __restrict hub,
                                    const float* __restrict push,
                                    float* __restrict u,
                                    int len) noexcept
{
    const auto w = warp;
    for (int i = 0; i < len; ++i)
    {
        if constexpr (Push)
            u[i] = fracFloat (w.applyAs<M> (phase[i]) + hubDepth * hub[i] + pushDepth * push[i]);
        else
            u[i] = fracFloat (w.applyAs<M> (phase[i]) + hubDepth * hub[i]);
    }
}

// The copies' shares of the channel sums (and of the chamber's sum of copies when it is wanted),
// added copy after copy for each sample as a plain loop would; with the copy count fixed the
// sums stay in registers across the copies.
template <int Copies, bool Sum>
KX_ALWAYS_INLINE void accumulateCopies (const float* __restrict gainLeft,
                                        const float* __restrict gainRight,
                                        float level,
                                        const float (*__restrict value)[kStep],
                                        float* __restrict left,
                                        float* __restrict right,
                                        float* __restrict sum,
                                        int len) noexcept
{
    float gl[(size_t) Copies], gr[(size_t) Copies];
    for (int k = 0; k < Copies; ++k)
    {
        gl[k] = gainLeft[k];
        gr[k] = gainRight[k];
    }

    for (int i = 0; i < len; ++i)
    {
        auto l = left[i], r = right[i], s = Sum ? sum[i] : 0.0f;
        for (int k = 0; k < Copies; ++k)
        {
            const auto v = value[k][i];
            if constexpr (Sum)
                s += v;
            l += v * gl[k] * level;
            r += v * gr[k] * level;
        }
        left[i] = l;
        right[i] = r;
        if constexpr (Sum)
            sum[i] = s;
    }
}

template <bool Sum>
KX_ALWAYS_INLINE void accumulateAnyCopies (int copies, const float* gainLeft, const float* gainRight, float level, const float (*value)[kStep], float* left, float* right, float* sum, int len) noexcept
{
    switch (copies)
    {
        case 1:
            return accumulateCopies<1, Sum> (gainLeft, gainRight, level, value, left, right, sum, len);
        case 2:
            return accumulateCopies<2, Sum> (gainLeft, gainRight, level, value, left, right, sum, len);
        case 3:
            return accumulateCopies<3, Sum> (gainLeft, gainRight, level, value, left, right, sum, len);
        case 4:
            return accumulateCopies<4, Sum> (gainLeft, gainRight, level, value, left, right, sum, len);
        case 5:
            return accumulateCopies<5, Sum> (gainLeft, gainRight, level, value, left, right, sum, len);
        case 6:
            return accumulateCopies<6, Sum> (gainLeft, gainRight, level, value, left, right, sum, len);
        default:
            return accumulateCopies<kMaxUnison, Sum> (gainLeft, gainRight, level, value, left, right, sum, len);
    }
}

using PhasePusher = void (*) (const PhaseWarp&, float hubDepth, float pushDepth, const float* phase, const float* hub, const float* push, float* u, int len) noexcept;
using CopyAccumulator = void (*) (int copies, const float* gainLeft, const float* gainRight, float level, const float (*value)[kStep], float* left, float* right, float* sum, int len) noexcept;

/** A path's chamber kernels: Kernels<M, Push>::push and Kernels<M, Sum>::accumulate are its
    functions, built for its instruction set. */
struct Table
{
    PhasePusher push[5][2]; // [warp mode][with a push from chamber B]
    CopyAccumulator accumulate[2]; // [with the sum of copies]
};

template <template <WarpMode, bool> class Kernels>
constexpr Table tableOf() noexcept
{
    return { { { Kernels<WarpMode::off, false>::push, Kernels<WarpMode::off, true>::push },
               { Kernels<WarpMode::bend, false>::push, Kernels<WarpMode::bend, true>::push },
               { Kernels<WarpMode::mirror, false>::push, Kernels<WarpMode::mirror, true>::push },
               { Kernels<WarpMode::sync, false>::push, Kernels<WarpMode::sync, true>::push },
               { Kernels<WarpMode::quantise, false>::push, Kernels<WarpMode::quantise, true>::push } },
             { Kernels<WarpMode::off, false>::accumulate, Kernels<WarpMode::off, true>::accumulate } };
}

} // namespace kx::chamber
