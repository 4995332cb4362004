/*
 * Advances up to 16 phase lanes over one control step, either with a scalar loop or, where SSE2 is
 * available, two lanes per register. advancePhaseLanes scans the increments first: any increment
 * of 1 or more, or NaN, selects the floor-based wrap, and otherwise a single conditional
 * subtraction does. The lane count is rounded up to 4, 8 or 16. The SSE2 path loads phases and
 * increments into LanePairs, lets writePhaseRows step it sample by sample, and then stores the
 * final phases back.
 */
#include "core/engine/PhaseLanes.h"

#include "core/dsp/EngineMath.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include "core/engine/PhaseRows.h"
#define KX_PHASE_LANES_SSE2 1
#else
#define KX_PHASE_LANES_SSE2 0
#endif

namespace kx
{

namespace
{
// A phase stays in [0, 1), so while every increment is below 1 a single conditional subtraction
// is exactly phase - floor (phase); larger increments take the full wrap.
bool needsFullWrap (const double (&increment)[16], int lanes) noexcept
{
    // A NaN increment fails the test, so it also selects the full wrap.
    for (int l = 0; l < lanes; ++l)
        if (! (increment[l] < 1.0))
            return true;
    return false;
}
} // namespace

void advancePhaseLanesScalar (double (&phase)[16], const double (&increment)[16], int lanes, float (*rows)[32], double* hubRow, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        for (int l = 0; l < lanes; ++l)
        {
            phase[l] = wrapPhase (phase[l] + increment[l]);
            rows[l][i] = (float) phase[l];
        }
        // The hub row takes lane 0's phase at full double precision.
        hubRow[i] = phase[0];
    }
}

#if KX_PHASE_LANES_SSE2
namespace
{
template <bool FullWrap>
inline __m128d wrap (__m128d x) noexcept
{
    const auto minusOne = _mm_set1_pd (-1.0);
    if constexpr (FullWrap)
    {
        // wrapPhase, two lanes at a time.
        const auto twoPow52 = _mm_set1_pd (4503599627370496.0);
        // Adding and then subtracting 2^52 rounds x to an integer. If that rounded up, one is
        // subtracted to give the floor: x = 2.7 rounds to 3, which is floored to 2, leaving 0.7.
        const auto rounded = _mm_sub_pd (_mm_add_pd (x, twoPow52), twoPow52);
        const auto floored = _mm_add_pd (rounded, _mm_and_pd (_mm_cmpgt_pd (rounded, x), minusOne));
        // Lanes whose x is not below 2^52, NaN included, come out as 0.
        return _mm_and_pd (_mm_cmplt_pd (x, twoPow52), _mm_sub_pd (x, floored));
    }
    else
    {
        // For example, 0.9 + 0.3 = 1.2 is at least 1, so it becomes 0.2.
        return _mm_add_pd (x, _mm_and_pd (_mm_cmpge_pd (x, _mm_set1_pd (1.0)), minusOne));
    }
}

template <int Pairs, bool FullWrap>
struct LanePairs
{
    __m128d p[(size_t) Pairs], d[(size_t) Pairs];

    // Pairs are stepped two at a time, so each aligned store packs four floats. Lanes is a
    // multiple of 4, which keeps out + 2v on a 16-byte boundary.
    KX_ALWAYS_INLINE double operator() (float* out) noexcept
    {
        for (int v = 0; v < Pairs; v += 2)
        {
            p[v] = wrap<FullWrap> (_mm_add_pd (p[v], d[v]));
            p[v + 1] = wrap<FullWrap> (_mm_add_pd (p[v + 1], d[v + 1]));
            _mm_store_ps (out + 2 * v, _mm_movelh_ps (_mm_cvtpd_ps (p[v]), _mm_cvtpd_ps (p[v + 1])));
        }
        return _mm_cvtsd_f64 (p[0]);
    }
};

template <int Lanes, bool FullWrap>
void runLanes (double (&phase)[16], const double (&increment)[16], float (*rows)[32], double* hubRow, int len) noexcept
{
    // All Lanes elements of the 16-element arrays are loaded, so the lanes beyond `lanes` are
    // advanced and stored as well.
    LanePairs<Lanes / 2, FullWrap> lanes;
    for (int v = 0; v < Lanes / 2; ++v)
    {
        lanes.p[v] = _mm_loadu_pd (phase + 2 * v);
        lanes.d[v] = _mm_loadu_pd (increment + 2 * v);
    }

    writePhaseRows<Lanes> (lanes, rows, hubRow, len);

    for (int v = 0; v < Lanes / 2; ++v)
        _mm_storeu_pd (phase + 2 * v, lanes.p[v]);
}

template <bool FullWrap>
void runLanes (double (&phase)[16], const double (&increment)[16], int lanes, float (*rows)[32], double* hubRow, int len) noexcept
{
    // For example, lanes = 5 runs the 8-lane version, so rows must have room for 8 rows.
    if (lanes <= 4)
        runLanes<4, FullWrap> (phase, increment, rows, hubRow, len);
    else if (lanes <= 8)
        runLanes<8, FullWrap> (phase, increment, rows, hubRow, len);
    else
        runLanes<16, FullWrap> (phase, increment, rows, hubRow, len);
}
} // namespace

void advancePhaseLanes (double (&phase)[16], const double (&increment)[16], int lanes, float (*rows)[32], double* hubRow, int len) noexcept
{
    if (needsFullWrap (increment, lanes))
        runLanes<true> (phase, increment, lanes, rows, hubRow, len);
    else
        runLanes<false> (phase, increment, lanes, rows, hubRow, len);
}
#else
void advancePhaseLanes (double (&phase)[16], const double (&increment)[16], int lanes, float (*rows)[32], double* hubRow, int len) noexcept
{
    advancePhaseLanesScalar (phase, increment, lanes, rows, hubRow, len);
}
#endif

} // namespace kx
