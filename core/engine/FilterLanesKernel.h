#pragma once

#include "core/dsp/FastTanh.h"
#include "core/engine/FilterUnit.h"
#include "core/engine/VoicePath.h"

#include <cstring>

// The filter lanes' body, written once and compiled per instruction set: the x86 paths call it
// from functions built for their own target.

namespace kx::lanes
{

constexpr int kStep = 32;

// The lanes are held in registers of W floats, each operation written once per register, so
// that every path gets whole-register arithmetic whatever the compiler makes of loops over
// lanes. W = 1 is plain floats.
#if defined(__GNUC__) || defined(__clang__)
// Everything here is inlined into its path's own function, so no register is ever passed by the
// ABI that this warns about. The compiler reports it where a kernel file instantiates the lanes,
// after this header, so the two kernel files that include it keep it off.
#pragma GCC diagnostic ignored "-Wpsabi"

template <int W>
struct Register
{
    typedef float type __attribute__ ((vector_size (sizeof (float) * W), may_alias));
};

constexpr int kBaselineWidth = 4;
#else
template <int W>
struct Register
{
    static_assert (W == 1, "only GCC and Clang build wider registers");
};

constexpr int kBaselineWidth = 1;
#endif

template <>
struct Register<1>
{
    using type = float;
};

KX_ALWAYS_INLINE float& laneOf (float& r, int) noexcept { return r; }

template <typename R>
KX_ALWAYS_INLINE float& laneOf (R& r, int i) noexcept
{
    return reinterpret_cast<float*> (&r)[i];
}

// selectFloat, a register at a time.
KX_ALWAYS_INLINE float pick (bool c, float a, float b) noexcept { return selectFloat (c, a, b); }

template <typename Mask, typename R>
KX_ALWAYS_INLINE R pick (Mask c, R a, R b) noexcept
{
    return (R) ((c & (Mask) a) | (~c & (Mask) b));
}

// fastTanh, a register at a time.
template <typename R>
KX_ALWAYS_INLINE R fastTanhLanes (R x) noexcept
{
    const R low = R {} - 4.5f, high = R {} + 4.5f;
    const auto c = pick (x < low, low, pick (x > high, high, x));
    const auto c2 = c * c;
    return c * (27.0f + c2) / (27.0f + 9.0f * c2);
}

enum class SvfOut
{
    low,
    band,
    highPass,
    notch,
    rawBand
};

/** One register of lanes of an Svf. */
template <typename R>
struct SvfRegister
{
    R ic1, ic2, a1, a2, a3, k;

    KX_ALWAYS_INLINE void load (int lane, const Svf& s) noexcept
    {
        laneOf (ic1, lane) = s.ic1eq;
        laneOf (ic2, lane) = s.ic2eq;
        laneOf (a1, lane) = s.a1;
        laneOf (a2, lane) = s.a2;
        laneOf (a3, lane) = s.a3;
        laneOf (k, lane) = s.k;
    }

    KX_ALWAYS_INLINE void store (int lane, Svf& s) noexcept
    {
        s.ic1eq = laneOf (ic1, lane);
        s.ic2eq = laneOf (ic2, lane);
    }
};

// svfStep and the type's output, in the same order of operations.
template <SvfOut O, typename R>
KX_ALWAYS_INLINE R svfTick (SvfRegister<R>& s, R x) noexcept
{
    const auto d = x - s.ic2;
    const auto band = s.a1 * s.ic1 + s.a2 * d;
    const auto low = s.ic2 + s.a2 * s.ic1 + s.a3 * d;
    s.ic1 = 2.0f * band - s.ic1;
    s.ic2 = 2.0f * low - s.ic2;

    if constexpr (O == SvfOut::low)
        return low;
    else if constexpr (O == SvfOut::band)
        return 1.4f * band;
    else if constexpr (O == SvfOut::highPass)
        return x - s.k * band - low;
    else if constexpr (O == SvfOut::notch)
        return x - s.k * band;
    else
        return band;
}

template <SvfOut O>
struct SvfTick
{
    template <typename R>
    KX_ALWAYS_INLINE R operator() (SvfRegister<R>& s, R x) const noexcept
    {
        return svfTick<O> (s, x);
    }
};

template <typename R>
struct LowPass24Register
{
    SvfRegister<R> first, second;
};

struct LowPass24Tick
{
    template <typename R>
    KX_ALWAYS_INLINE R operator() (LowPass24Register<R>& s, R x) const noexcept
    {
        return svfTick<SvfOut::low> (s.second, svfTick<SvfOut::low> (s.first, x));
    }
};

template <typename R>
struct FormantRegister
{
    SvfRegister<R> band[3];
};

struct FormantTick
{
    template <typename R>
    KX_ALWAYS_INLINE R operator() (FormantRegister<R>& s, R x) const noexcept
    {
        const auto b0 = svfTick<SvfOut::rawBand> (s.band[0], x);
        const auto b1 = svfTick<SvfOut::rawBand> (s.band[1], x);
        const auto b2 = svfTick<SvfOut::rawBand> (s.band[2], x);
        return (b0 + 0.7f * b1 + 0.45f * b2) * 1.6f;
    }
};

template <typename R>
struct LadderRegister
{
    R s[4], g, k;
};

// FilterUnit's ladder tick.
struct LadderTick
{
    template <typename R>
    KX_ALWAYS_INLINE R operator() (LadderRegister<R>& st, R x) const noexcept
    {
        auto in = fastTanhLanes (x - st.k * st.s[3]);
        for (int i = 0; i < 4; ++i)
        {
            const auto v = (in - st.s[i]) * st.g;
            const auto out = v + st.s[i];
            st.s[i] = out + v;
            in = out;
        }
        return (1.0f + 0.35f * st.k) * in;
    }
};

/** The voices' samples turned sample-major, so that one sample of every lane sits together.
    Each filter reads one of the two buffers and writes the other. Held as rows of floats; the
    filters read a sample's row as registers. */
template <int L, int W>
struct LaneBlock
{
    using R = typename Register<W>::type;
    static constexpr auto N = (size_t) (L / W);
    alignas (64) float data[2][2][kStep][(size_t) L]; // [buffer][channel][sample][lane]
    int in = 0;

    KX_ALWAYS_INLINE static const R& at (const float* row, size_t j) noexcept { return reinterpret_cast<const R*> (row)[j]; }
    KX_ALWAYS_INLINE static R& at (float* row, size_t j) noexcept { return reinterpret_cast<R*> (row)[j]; }

    // Gather and scatter go voice by voice: each voice's two rows are then read or written in
    // order, and their pointers loaded once rather than once a sample.
    KX_ALWAYS_INLINE void gather (int count, float* const* left, float* const* right, int len) noexcept
    {
        auto& x = data[in];
        for (int l = 0; l < count; ++l)
            for (int i = 0; i < len; ++i)
            {
                x[0][i][l] = left[l][i];
                x[1][i][l] = right[l][i];
            }
        for (int i = 0; i < len; ++i)
            for (int l = count; l < L; ++l)
                x[0][i][l] = x[1][i][l] = 0.0f;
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

/** The state of one filter over all lanes: [channel][register]. Lanes beyond the voices start
    at zero (silence in, silence out). */
template <template <typename> class State, int L, int W>
struct LaneStates
{
    static constexpr auto N = (size_t) (L / W);
    State<typename Register<W>::type> of[2][N];

    // With every lane loaded nothing needs clearing.
    explicit LaneStates (int count) noexcept
    {
        if (count < L)
            std::memset (of, 0, sizeof (of));
    }

    // visit (state of the lane's register, lane within it, channel, voice); register by register,
    // so that finding a lane's place takes no division.
    template <typename Visit>
    KX_ALWAYS_INLINE void forEachVoice (int count, const Visit& visit) noexcept
    {
        for (int c = 0; c < 2; ++c)
            for (size_t j = 0; j < N; ++j)
                for (int w = 0; w < W; ++w)
                {
                    const auto l = (int) j * W + w;
                    if (l >= count)
                        break;
                    visit (of[c][j], w, c, l);
                }
    }
};

// Each register of lanes runs the whole step, both channels together: one sample depends on the
// one before, so the two channels' chains overlap. The state is worked on in place; the compiler
// keeps in registers what fits, and a copy would only add a block move per register.
template <int L, int W, template <typename> class State, typename Tick>
KX_ALWAYS_INLINE void runLanes (LaneBlock<L, W>& b, LaneStates<State, L, W>& states, int len, const Tick& tick) noexcept
{
    const auto& x = b.data[b.in];
    auto& y = b.data[1 - b.in];
    for (size_t j = 0; j < LaneBlock<L, W>::N; ++j)
    {
        auto& left = states.of[0][j];
        auto& right = states.of[1][j];
        for (int i = 0; i < len; ++i)
        {
            LaneBlock<L, W>::at (y[0][i], j) = tick (left, LaneBlock<L, W>::at (x[0][i], j));
            LaneBlock<L, W>::at (y[1][i], j) = tick (right, LaneBlock<L, W>::at (x[1][i], j));
        }
    }
    b.in = 1 - b.in;
}

template <int L, int W, SvfOut O>
KX_ALWAYS_INLINE void runSvf (FilterUnit* const* units, int count, LaneBlock<L, W>& b, int len) noexcept
{
    LaneStates<SvfRegister, L, W> s (count);
    s.forEachVoice (count, [units] (auto& r, int lane, int c, int v) { r.load (lane, units[v]->svf[c]); });
    runLanes (b, s, len, SvfTick<O>());
    s.forEachVoice (count, [units] (auto& r, int lane, int c, int v) { r.store (lane, units[v]->svf[c]); });
}

template <int L, int W>
KX_ALWAYS_INLINE void runLowPass24 (FilterUnit* const* units, int count, LaneBlock<L, W>& b, int len) noexcept
{
    LaneStates<LowPass24Register, L, W> s (count);
    s.forEachVoice (count, [units] (auto& r, int lane, int c, int v) {
        r.first.load (lane, units[v]->svf[c]);
        r.second.load (lane, units[v]->svf[2 + c]);
    });
    runLanes (b, s, len, LowPass24Tick());
    s.forEachVoice (count, [units] (auto& r, int lane, int c, int v) {
        r.first.store (lane, units[v]->svf[c]);
        r.second.store (lane, units[v]->svf[2 + c]);
    });
}

template <int L, int W>
KX_ALWAYS_INLINE void runFormant (FilterUnit* const* units, int count, LaneBlock<L, W>& b, int len) noexcept
{
    LaneStates<FormantRegister, L, W> s (count);
    s.forEachVoice (count, [units] (auto& r, int lane, int c, int v) {
        for (int q = 0; q < 3; ++q)
            r.band[q].load (lane, units[v]->formantSvf[c][q]);
    });
    runLanes (b, s, len, FormantTick());
    s.forEachVoice (count, [units] (auto& r, int lane, int c, int v) {
        for (int q = 0; q < 3; ++q)
            r.band[q].store (lane, units[v]->formantSvf[c][q]);
    });
}

template <int L, int W>
KX_ALWAYS_INLINE void runLadder (FilterUnit* const* units, int count, LaneBlock<L, W>& b, int len) noexcept
{
    LaneStates<LadderRegister, L, W> s (count);
    s.forEachVoice (count, [units] (auto& r, int lane, int c, int v) {
        for (int i = 0; i < 4; ++i)
            laneOf (r.s[i], lane) = units[v]->ladder[c][i];
        laneOf (r.g, lane) = units[v]->ladderG;
        laneOf (r.k, lane) = units[v]->ladderK;
    });
    runLanes (b, s, len, LadderTick());
    s.forEachVoice (count, [units] (auto& r, int lane, int c, int v) {
        for (int i = 0; i < 4; ++i)
            units[v]->ladder[c][i] = laneOf (r.s[i], lane);
    });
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

template <int L, int W>
KX_ALWAYS_INLINE void runFilter (FilterUnit* const* units, int count, LaneBlock<L, W>& b, int len) noexcept
{
    switch (static_cast<FilterType> (units[0]->type))
    {
        case FilterType::lowPass12:
            return runSvf<L, W, SvfOut::low> (units, count, b, len);
        case FilterType::bandPass:
            return runSvf<L, W, SvfOut::band> (units, count, b, len);
        case FilterType::highPass:
            return runSvf<L, W, SvfOut::highPass> (units, count, b, len);
        case FilterType::notch:
            return runSvf<L, W, SvfOut::notch> (units, count, b, len);
        case FilterType::lowPass24:
            return runLowPass24<L, W> (units, count, b, len);
        case FilterType::ladder:
            return runLadder<L, W> (units, count, b, len);
        case FilterType::formant:
            return runFormant<L, W> (units, count, b, len);
        case FilterType::off:
        case FilterType::comb:
        default:
            return;
    }
}

/** A chain of filters (one, or two in series) over `count` voices; false when one of them
    cannot run in lanes. L lanes in registers of W. */
template <int L, int W>
KX_ALWAYS_INLINE bool processLanes (FilterUnit* const* const* chain, int filters, int count, float* const* left, float* const* right, int len) noexcept
{
    for (int f = 0; f < filters; ++f)
        if (! runsInLanes (chain[f], count))
            return false;

    LaneBlock<L, W> b;
    b.gather (count, left, right, len);
    for (int f = 0; f < filters; ++f)
        runFilter<L, W> (chain[f], count, b, len);
    b.scatter (count, left, right, len);
    return true;
}

/** processLanes in `lanes` lanes (4, 8 or 16; more when count needs them), registers of up to
    W floats. */
template <int W>
KX_ALWAYS_INLINE bool processInLanes (int lanes, FilterUnit* const* const* chain, int filters, int count, float* const* left, float* const* right, int len) noexcept
{
    if (lanes <= 4 && count <= 4)
        return processLanes<4, (W < 4 ? W : 4)> (chain, filters, count, left, right, len);
    if (lanes <= 8 && count <= 8)
        return processLanes<8, (W < 8 ? W : 8)> (chain, filters, count, left, right, len);
    return processLanes<16, W> (chain, filters, count, left, right, len);
}

} // namespace kx::lanes
