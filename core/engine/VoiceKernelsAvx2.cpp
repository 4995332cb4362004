/*
 * Supplies the AVX2 voice kernels. Phases advance four doubles per register, and table reads take
 * eight floats at a time, with one 64-bit load per neighbouring pair. The hub sine, filter,
 * chamber and drive kernels are wrappers so that their shared bodies are compiled under the AVX2
 * target. avx2VoiceKernels builds the table once, and voiceKernelsFor reaches it only for a path
 * that passed its availability check. Table-read lanes at a cycle's last sample, and tails shorter
 * than eight, go through readTableBlockScalar.
 */
#include "core/engine/VoiceKernels.h"

#if KX_VOICE_PATH_AVX2

#include "core/engine/FilterLanesKernel.h"
#include "core/engine/HubSine.h"
#include "core/engine/PhaseRows.h"
#include "core/engine/TableBlockReader.h"

#include <cstdint>
#include <immintrin.h>

// Everything here is built for AVX2 function by function (the file itself stays baseline, so no
// shared inline code is ever emitted with AVX2 instructions), and only called when the CPU has
// it. No fused multiply-adds: every lane rounds exactly as the portable code does.
#define KX_AVX2 __attribute__ ((target ("avx2")))

namespace kx
{

namespace
{
//==============================================================================
// Phases: four lanes per register instead of two.
template <bool FullWrap>
KX_AVX2 inline __m256d wrap (__m256d x) noexcept
{
    const auto minusOne = _mm256_set1_pd (-1.0);
    if constexpr (FullWrap)
    {
        // Adding and subtracting 2^52 rounds a phase between 0 and 2^52 to an integer, and the
        // compare turns a round-up into a floor. For x = 2.7 it rounds to 3, floors to 2 and
        // returns 0.7. The final mask gives 0 for x at or above 2^52, or NaN.
        const auto twoPow52 = _mm256_set1_pd (4503599627370496.0);
        const auto rounded = _mm256_sub_pd (_mm256_add_pd (x, twoPow52), twoPow52);
        const auto floored = _mm256_add_pd (rounded, _mm256_and_pd (_mm256_cmp_pd (rounded, x, _CMP_GT_OQ), minusOne));
        return _mm256_and_pd (_mm256_cmp_pd (x, twoPow52, _CMP_LT_OQ), _mm256_sub_pd (x, floored));
    }
    else
    {
        // x - 1 where x >= 1: the subtraction runs beside the compare, which shortens the chain
        // from one sample to the next.
        return _mm256_blendv_pd (x, _mm256_add_pd (x, minusOne), _mm256_cmp_pd (x, _mm256_set1_pd (1.0), _CMP_GE_OQ));
    }
}

template <int Quads, bool FullWrap>
struct LaneQuads
{
    // Phase and increment of four lanes per register, for the lanes given by quad v.
    __m256d p[(size_t) Quads], d[(size_t) Quads];

    // Advances every quad by one sample and stores its floats at out + 4v, which _mm_store_ps
    // needs 16-byte aligned. It returns lane 0's double, which VoiceRenderer fills with the hub
    // phase.
    KX_AVX2 double operator() (float* out) noexcept
    {
        for (int v = 0; v < Quads; ++v)
        {
            p[v] = wrap<FullWrap> (_mm256_add_pd (p[v], d[v]));
            _mm_store_ps (out + 4 * v, _mm256_cvtpd_ps (p[v]));
        }
        return _mm256_cvtsd_f64 (p[0]);
    }
};

template <int Lanes, bool FullWrap>
KX_AVX2 void runPhaseLanes (double (&phase)[16], const double (&increment)[16], float (*rows)[32], double* hubRow, int len) noexcept
{
    // Lanes / 4 registers: 1, 2 or 4.
    LaneQuads<Lanes / 4, FullWrap> lanes;
    for (int v = 0; v < Lanes / 4; ++v)
    {
        lanes.p[v] = _mm256_loadu_pd (phase + 4 * v);
        lanes.d[v] = _mm256_loadu_pd (increment + 4 * v);
    }

    writePhaseRows<Lanes> (lanes, rows, hubRow, len);

    // The advanced phases go back to the caller so the next step continues from them.
    for (int v = 0; v < Lanes / 4; ++v)
        _mm256_storeu_pd (phase + 4 * v, lanes.p[v]);
}

template <bool FullWrap>
KX_AVX2 void runPhaseLanes (double (&phase)[16], const double (&increment)[16], int lanes, float (*rows)[32], double* hubRow, int len) noexcept
{
    // Rounds the lane count up, so 6 lanes run the 8-lane kernel. The arrays hold 16 entries, so
    // the extra lanes stay in bounds.
    if (lanes <= 4)
        runPhaseLanes<4, FullWrap> (phase, increment, rows, hubRow, len);
    else if (lanes <= 8)
        runPhaseLanes<8, FullWrap> (phase, increment, rows, hubRow, len);
    else
        runPhaseLanes<16, FullWrap> (phase, increment, rows, hubRow, len);
}

KX_AVX2 void advancePhasesAvx2 (double (&phase)[16], const double (&increment)[16], int lanes, float (*rows)[32], double* hubRow, int len) noexcept
{
    // A full wrap is needed once any used increment is 1 or more, or NaN. An increment of 1.5 from
    // 0.8 gives 2.3, which one subtraction would leave at 1.3.
    bool fullWrap = false;
    for (int l = 0; l < lanes; ++l)
        fullWrap = fullWrap || ! (increment[l] < 1.0);

    if (fullWrap)
        runPhaseLanes<true> (phase, increment, lanes, rows, hubRow, len);
    else
        runPhaseLanes<false> (phase, increment, lanes, rows, hubRow, len);
}

//==============================================================================
// Table reads: eight lanes; each lane's two neighbouring samples come in with one 64-bit load
// (gathers are slower on many CPUs than these loads).
KX_AVX2 inline __m256 interpolatePairs (const float* frame, const uint32_t* idx, __m256 t) noexcept
{
    // One 64-bit load brings frame[j] and frame[j + 1] together.
    const auto pair = [frame] (uint32_t j) { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (frame + j)); };
    const auto p01 = _mm_unpacklo_epi64 (pair (idx[0]), pair (idx[1]));
    const auto p23 = _mm_unpacklo_epi64 (pair (idx[2]), pair (idx[3]));
    const auto p45 = _mm_unpacklo_epi64 (pair (idx[4]), pair (idx[5]));
    const auto p67 = _mm_unpacklo_epi64 (pair (idx[6]), pair (idx[7]));
    // low holds the pairs of lanes 0, 1 | 4, 5, and high those of lanes 2, 3 | 6, 7, matching the
    // per-half shuffles below.
    const auto low = _mm256_castsi256_ps (_mm256_inserti128_si256 (_mm256_castsi128_si256 (p01), p45, 1));
    const auto high = _mm256_castsi256_ps (_mm256_inserti128_si256 (_mm256_castsi128_si256 (p23), p67, 1));
    // Picking elements 0 and 2 of each half gives the first samples of lanes 0 to 7 in order;
    // picking 1 and 3 gives the second samples. The multiply and add are kept separate, with no
    // fused form.
    const auto a = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
    const auto b = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (b, a), t), a);
}

template <bool OnFrame>
KX_AVX2 void readBlock (const TableReader& reader, const float* u, float* out, int n) noexcept
{
    const auto size = _mm256_set1_ps (reader.size);
    const auto mask = _mm256_set1_epi32 (reader.mask);
    const auto weight = _mm256_set1_ps (reader.frameWeight);

    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        // x = u * size; j is its truncated index and t the fraction between j and j + 1.
        const auto x = _mm256_mul_ps (_mm256_loadu_ps (u + i), size);
        const auto j = _mm256_cvttps_epi32 (x);
        const auto t = _mm256_sub_ps (x, _mm256_cvtepi32_ps (j));
        const auto masked = _mm256_and_si256 (j, mask);

        // The last sample of a cycle pairs with the first: rare, so those lanes read a safe pair
        // here and are redone one at a time below.
        const auto edge = _mm256_cmpeq_epi32 (masked, mask);
        const auto edgeLanes = _mm256_movemask_ps (_mm256_castsi256_ps (edge));
        const auto j0 = _mm256_andnot_si256 (edge, masked);
        // Two indices per 64-bit move out of the register: half the moves on the shuffle port
        // that the pairs below keep busy.
        const auto low = _mm256_castsi256_si128 (j0);
        const auto high = _mm256_extracti128_si256 (j0, 1);
        // Two 32-bit indices come out per 64-bit move and are split by shifts.
        const uint64_t q[4] { (uint64_t) _mm_cvtsi128_si64 (low), (uint64_t) _mm_extract_epi64 (low, 1),
                              (uint64_t) _mm_cvtsi128_si64 (high), (uint64_t) _mm_extract_epi64 (high, 1) };
        const uint32_t idx[8] { (uint32_t) q[0], (uint32_t) (q[0] >> 32), (uint32_t) q[1], (uint32_t) (q[1] >> 32),
                                (uint32_t) q[2], (uint32_t) (q[2] >> 32), (uint32_t) q[3], (uint32_t) (q[3] >> 32) };
        auto a = interpolatePairs (reader.frame0, idx, t);
        // Between frames, the second frame's value is blended in by frameWeight.
        if constexpr (! OnFrame)
        {
            const auto b = interpolatePairs (reader.frame1, idx, t);
            a = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), weight));
        }
        _mm256_storeu_ps (out + i, a);

        for (int l = 0; edgeLanes != 0 && l < 8; ++l)
            if ((edgeLanes >> l) & 1)
                readTableBlockScalar (reader, u + i + l, out + i + l, 1);
    }

    // The remaining 0 to 7 samples; n = 20 runs two vector blocks and leaves a tail of 4.
    readTableBlockScalar (reader, u + i, out + i, n - i);
}

KX_AVX2 void readTableAvx2 (const TableReader& reader, const float* u, float* out, int n) noexcept
{
    if (reader.onFrame())
        readBlock<true> (reader, u, out, n);
    else
        readBlock<false> (reader, u, out, n);
}

//==============================================================================
KX_AVX2 bool filterLanesAvx2 (int lanes, FilterUnit* const* const* chain, int filters, int count, float* const* left, float* const* right, int len) noexcept
{
    // A false return makes renderFilters process each voice's filter on its own.
    return lanes::processInLanes<8> (lanes, chain, filters, count, left, right, len);
}

// This wrapper exists so the inline hubSineBlock body is compiled with AVX2 here.
KX_AVX2 void hubSineAvx2 (const double* phase, float* out, int n) noexcept { hubSineBlock (phase, out, n); }

template <WarpMode M, bool Flag>
struct Avx2Chamber
{
    KX_AVX2 static void push (const PhaseWarp& w, float hubDepth, float pushDepth, const float* phase, const float* hub, const float* pushes, float* u, int len) noexcept
    {
        chamber::pushedPhases<M, Flag> (w, hubDepth, pushDepth, phase, hub, pushes, u, len);
    }

    KX_AVX2 static void accumulate (int copies, const float* gainLeft, const float* gainRight, float level, const float (*value)[chamber::kStep], float* left, float* right, float* sum, int len) noexcept
    {
        chamber::accumulateAnyCopies<Flag> (copies, gainLeft, gainRight, level, value, left, right, sum, len);
    }
};

template <DriveType T>
struct Avx2Drive
{
    KX_AVX2 static void run (const DriveShape& shape, float* l, float* r, int len) noexcept { driveBlock<T> (shape, l, r, len); }
};
} // namespace

const VoiceKernels& avx2VoiceKernels() noexcept
{
    // The function pointers follow the field order of VoiceKernels.
    static const VoiceKernels kernels { readTableAvx2, advancePhasesAvx2, hubSineAvx2, filterLanesAvx2, chamber::tableOf<Avx2Chamber>(), driveBlocksOf<Avx2Drive>() };
    return kernels;
}

} // namespace kx

#endif
