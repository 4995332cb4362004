#pragma once

#include "core/dsp/FastTanh.h"
#include "core/engine/FilterUnit.h"
#include "core/engine/VoicePath.h"

// The filter lanes' body, written once and compiled per instruction set: the x86 paths call it
// from functions built for their own target.

namespace kx::lanes
{

constexpr int kStep = 32;

template <int L>
struct SvfLanes
{
    float ic1[(size_t) L], ic2[(size_t) L], a1[(size_t) L], a2[(size_t) L], a3[(size_t) L], k[(size_t) L];

    KX_ALWAYS_INLINE void load (int l, const Svf& s) noexcept
    {
        ic1[l] = s.ic1eq;
        ic2[l] = s.ic2eq;
        a1[l] = s.a1;
        a2[l] = s.a2;
        a3[l] = s.a3;
        k[l] = s.k;
    }

    KX_ALWAYS_INLINE void clear (int l) noexcept { ic1[l] = ic2[l] = a1[l] = a2[l] = a3[l] = k[l] = 0.0f; }

    KX_ALWAYS_INLINE void store (int l, Svf& s) const noexcept
    {
        s.ic1eq = ic1[l];
        s.ic2eq = ic2[l];
    }
};

enum class SvfOut
{
    low,
    band,
    highPass,
    notch,
    rawBand
};

// svfStep and the type's output, lane by lane, in the same order of operations.
template <SvfOut O, int L>
KX_ALWAYS_INLINE void svfLanes (SvfLanes<L>& s, const float* __restrict x, float* __restrict y) noexcept
{
    for (int l = 0; l < L; ++l)
    {
        const auto d = x[l] - s.ic2[l];
        const auto band = s.a1[l] * s.ic1[l] + s.a2[l] * d;
        const auto low = s.ic2[l] + s.a2[l] * s.ic1[l] + s.a3[l] * d;
        s.ic1[l] = 2.0f * band - s.ic1[l];
        s.ic2[l] = 2.0f * low - s.ic2[l];

        if constexpr (O == SvfOut::low)
            y[l] = low;
        else if constexpr (O == SvfOut::band)
            y[l] = 1.4f * band;
        else if constexpr (O == SvfOut::highPass)
            y[l] = x[l] - s.k[l] * band - low;
        else if constexpr (O == SvfOut::notch)
            y[l] = x[l] - s.k[l] * band;
        else
            y[l] = band;
    }
}

template <int L>
struct LadderLanes
{
    float s[4][(size_t) L], g[(size_t) L], k[(size_t) L];
};

template <int L>
KX_ALWAYS_INLINE void ladderLanes (LadderLanes<L>& st, const float* __restrict x, float* __restrict y) noexcept
{
    for (int l = 0; l < L; ++l)
    {
        auto in = fastTanh (x[l] - st.k[l] * st.s[3][l]);
        for (int i = 0; i < 4; ++i)
        {
            const auto v = (in - st.s[i][l]) * st.g[l];
            const auto out = v + st.s[i][l];
            st.s[i][l] = out + v;
            in = out;
        }
        y[l] = (1.0f + 0.35f * st.k[l]) * in;
    }
}

/** The voices' samples turned sample-major, so that one sample of every lane sits together.
    Each filter reads one of the two buffers and writes the other. */
template <int L>
struct LaneBlock
{
    alignas (64) float data[2][2][kStep][(size_t) L]; // [buffer][channel][sample][lane]
    int in = 0;

    KX_ALWAYS_INLINE void gather (int count, float* const* left, float* const* right, int len) noexcept
    {
        auto& x = data[in];
        for (int i = 0; i < len; ++i)
        {
            for (int l = 0; l < count; ++l)
            {
                x[0][i][l] = left[l][i];
                x[1][i][l] = right[l][i];
            }
            for (int l = count; l < L; ++l)
                x[0][i][l] = x[1][i][l] = 0.0f;
        }
    }

    KX_ALWAYS_INLINE void scatter (int count, float* const* left, float* const* right, int len) const noexcept
    {
        const auto& y = data[in];
        for (int l = 0; l < count; ++l)
            for (int i = 0; i < len; ++i)
            {
                left[l][i] = y[0][i][l];
                right[l][i] = y[1][i][l];
            }
    }
};

// One state per channel; tick (state, x, y) runs one sample of every lane.
template <int L, typename State, typename Tick>
KX_ALWAYS_INLINE void runLanes (LaneBlock<L>& b, State (&state)[2], int len, const Tick& tick) noexcept
{
    const auto& x = b.data[b.in];
    auto& y = b.data[1 - b.in];
    for (int i = 0; i < len; ++i)
    {
        tick (state[0], x[0][i], y[0][i]);
        tick (state[1], x[1][i], y[1][i]);
    }
    b.in = 1 - b.in;
}

template <SvfOut O, int L>
struct SvfTick
{
    KX_ALWAYS_INLINE void operator() (SvfLanes<L>& st, const float* x, float* y) const noexcept { svfLanes<O> (st, x, y); }
};

template <int L>
struct LowPass24Lanes
{
    SvfLanes<L> first, second;

    KX_ALWAYS_INLINE void operator() (LowPass24Lanes& st, const float* x, float* y) const noexcept
    {
        alignas (64) float between[(size_t) L];
        svfLanes<SvfOut::low> (st.first, x, between);
        svfLanes<SvfOut::low> (st.second, between, y);
    }
};

template <int L>
struct FormantLanes
{
    SvfLanes<L> band[3];

    KX_ALWAYS_INLINE void operator() (FormantLanes& st, const float* x, float* y) const noexcept
    {
        alignas (64) float b0[(size_t) L], b1[(size_t) L], b2[(size_t) L];
        svfLanes<SvfOut::rawBand> (st.band[0], x, b0);
        svfLanes<SvfOut::rawBand> (st.band[1], x, b1);
        svfLanes<SvfOut::rawBand> (st.band[2], x, b2);
        for (int l = 0; l < L; ++l)
            y[l] = (b0[l] + 0.7f * b1[l] + 0.45f * b2[l]) * 1.6f;
    }
};

template <int L>
struct LadderTick
{
    KX_ALWAYS_INLINE void operator() (LadderLanes<L>& st, const float* x, float* y) const noexcept { ladderLanes (st, x, y); }
};

template <int L, SvfOut O>
KX_ALWAYS_INLINE void runSvf (FilterUnit* const* units, int count, LaneBlock<L>& b, int len) noexcept
{
    SvfLanes<L> s[2];
    for (int c = 0; c < 2; ++c)
        for (int l = 0; l < L; ++l)
            l < count ? s[c].load (l, units[l]->svf[c]) : s[c].clear (l);

    runLanes (b, s, len, SvfTick<O, L>());

    for (int c = 0; c < 2; ++c)
        for (int l = 0; l < count; ++l)
            s[c].store (l, units[l]->svf[c]);
}

template <int L>
KX_ALWAYS_INLINE void runLowPass24 (FilterUnit* const* units, int count, LaneBlock<L>& b, int len) noexcept
{
    LowPass24Lanes<L> s[2];
    for (int c = 0; c < 2; ++c)
        for (int l = 0; l < L; ++l)
        {
            l < count ? s[c].first.load (l, units[l]->svf[c]) : s[c].first.clear (l);
            l < count ? s[c].second.load (l, units[l]->svf[2 + c]) : s[c].second.clear (l);
        }

    runLanes (b, s, len, LowPass24Lanes<L>());

    for (int c = 0; c < 2; ++c)
        for (int l = 0; l < count; ++l)
        {
            s[c].first.store (l, units[l]->svf[c]);
            s[c].second.store (l, units[l]->svf[2 + c]);
        }
}

template <int L>
KX_ALWAYS_INLINE void runFormant (FilterUnit* const* units, int count, LaneBlock<L>& b, int len) noexcept
{
    FormantLanes<L> s[2];
    for (int c = 0; c < 2; ++c)
        for (int q = 0; q < 3; ++q)
            for (int l = 0; l < L; ++l)
                l < count ? s[c].band[q].load (l, units[l]->formantSvf[c][q]) : s[c].band[q].clear (l);

    runLanes (b, s, len, FormantLanes<L>());

    for (int c = 0; c < 2; ++c)
        for (int q = 0; q < 3; ++q)
            for (int l = 0; l < count; ++l)
                s[c].band[q].store (l, units[l]->formantSvf[c][q]);
}

template <int L>
KX_ALWAYS_INLINE void runLadder (FilterUnit* const* units, int count, LaneBlock<L>& b, int len) noexcept
{
    LadderLanes<L> s[2];
    for (int c = 0; c < 2; ++c)
        for (int l = 0; l < L; ++l)
        {
            for (int i = 0; i < 4; ++i)
                s[c].s[i][l] = l < count ? units[l]->ladder[c][i] : 0.0f;
            s[c].g[l] = l < count ? units[l]->ladderG : 0.0f;
            s[c].k[l] = l < count ? units[l]->ladderK : 0.0f;
        }

    runLanes (b, s, len, LadderTick<L>());

    for (int c = 0; c < 2; ++c)
        for (int l = 0; l < count; ++l)
            for (int i = 0; i < 4; ++i)
                units[l]->ladder[c][i] = s[c].s[i][l];
}

KX_ALWAYS_INLINE bool runsInLanes (FilterUnit* const* units, int count) noexcept
{
    for (int l = 1; l < count; ++l)
        if (units[l]->type != units[0]->type)
            return false;

    switch (static_cast<FilterType> (units[0]->type))
    {
        case FilterType::off:
        case FilterType::lowPass12:
        case FilterType::lowPass24:
        case FilterType::bandPass:
        case FilterType::highPass:
        case FilterType::notch:
        case FilterType::ladder:
        case FilterType::formant:
            return true;
        case FilterType::comb:
        default:
            return false;
    }
}

template <int L>
KX_ALWAYS_INLINE void runFilter (FilterUnit* const* units, int count, LaneBlock<L>& b, int len) noexcept
{
    switch (static_cast<FilterType> (units[0]->type))
    {
        case FilterType::lowPass12:
            return runSvf<L, SvfOut::low> (units, count, b, len);
        case FilterType::bandPass:
            return runSvf<L, SvfOut::band> (units, count, b, len);
        case FilterType::highPass:
            return runSvf<L, SvfOut::highPass> (units, count, b, len);
        case FilterType::notch:
            return runSvf<L, SvfOut::notch> (units, count, b, len);
        case FilterType::lowPass24:
            return runLowPass24<L> (units, count, b, len);
        case FilterType::ladder:
            return runLadder<L> (units, count, b, len);
        case FilterType::formant:
            return runFormant<L> (units, count, b, len);
        case FilterType::off:
        case FilterType::comb:
        default:
            return;
    }
}

/** A chain of filters (one, or two in series) over `count` voices; false when one of them
    cannot run in lanes. */
template <int L>
KX_ALWAYS_INLINE bool processLanes (FilterUnit* const* const* chain, int filters, int count, float* const* left, float* const* right, int len) noexcept
{
    for (int f = 0; f < filters; ++f)
        if (! runsInLanes (chain[f], count))
            return false;

    LaneBlock<L> b;
    b.gather (count, left, right, len);
    for (int f = 0; f < filters; ++f)
        runFilter<L> (chain[f], count, b, len);
    b.scatter (count, left, right, len);
    return true;
}

} // namespace kx::lanes
