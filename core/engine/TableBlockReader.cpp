/*
 * Reads a block of wavetable phases into out. The on-frame or two-frame variant is chosen once per
 * block, not per sample. With SSE2, four phases are handled per pass; a group that touches the
 * cycle's last sample, and the final fewer-than-four phases, go through the scalar loop, which
 * works one read at a time. Without SSE2, readTableBlock is just the scalar loop.
 */
#include "core/engine/TableBlockReader.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define KX_TABLE_READ_SSE2 1
#else
#define KX_TABLE_READ_SSE2 0
#endif

namespace kx
{

void readTableBlockScalar (const TableReader& reader, const float* u, float* out, int n) noexcept
{
    // The onFrame test runs once, outside the loop.
    if (reader.onFrame())
        for (int i = 0; i < n; ++i)
            out[i] = reader.readOnFrame (u[i]);
    else
        for (int i = 0; i < n; ++i)
            out[i] = reader.read (u[i]);
}

#if KX_TABLE_READ_SSE2
namespace
{
// (frame[idx + 1] - frame[idx]) * t + frame[idx] in four lanes, each pair from one 64-bit load.
inline __m128 interpolatePairs (const float* frame, const int* idx, __m128 t) noexcept
{
    const auto pair = [frame] (int j) { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (frame + j)); };
    const auto p01 = _mm_castsi128_ps (_mm_unpacklo_epi64 (pair (idx[0]), pair (idx[1])));
    const auto p23 = _mm_castsi128_ps (_mm_unpacklo_epi64 (pair (idx[2]), pair (idx[3])));
    // p01 holds f[i0], f[i0+1], f[i1], f[i1+1]; picking lanes 0 and 2 gives the left samples (a),
    // lanes 1 and 3 the right ones (b).
    const auto a = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (2, 0, 2, 0));
    const auto b = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_add_ps (_mm_mul_ps (_mm_sub_ps (b, a), t), a);
}

template <bool OnFrame>
void readBlock (const TableReader& reader, const float* u, float* out, int n) noexcept
{
    const auto* frame0 = reader.frame0;
    const auto* frame1 = reader.frame1;
    const auto size = _mm_set1_ps (reader.size);
    const auto mask = _mm_set1_epi32 (reader.mask);
    const auto weight = _mm_set1_ps (reader.frameWeight);
    alignas (16) int idx[4];

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto x = _mm_mul_ps (_mm_loadu_ps (u + i), size);
        // Truncation toward zero, like (int) x in TableReader::locate.
        const auto j = _mm_cvttps_epi32 (x);
        const auto t = _mm_sub_ps (x, _mm_cvtepi32_ps (j));
        // When j0 equals mask, the right neighbour wraps to index 0 and is not next in memory, so
        // a pair load would run past the cycle.
        const auto j0 = _mm_and_si128 (j, mask);

        // The last sample of a cycle pairs with the first: rare, so done one lane at a time.
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (j0, mask)) != 0)
        {
            // The whole group of four is redone with scalar reads.
            readTableBlockScalar (reader, u + i, out + i, 4);
            continue;
        }

        _mm_store_si128 (reinterpret_cast<__m128i*> (idx), j0);
        auto a = interpolatePairs (frame0, idx, t);
        if constexpr (! OnFrame)
        {
            const auto b = interpolatePairs (frame1, idx, t);
            // Blends the frames in the same order as TableReader::read: a + (b - a) * weight.
            a = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), weight));
        }
        _mm_storeu_ps (out + i, a);
    }

    // The remaining 0 to 3 phases.
    readTableBlockScalar (reader, u + i, out + i, n - i);
}
} // namespace

void readTableBlock (const TableReader& reader, const float* u, float* out, int n) noexcept
{
    if (reader.onFrame())
        readBlock<true> (reader, u, out, n);
    else
        readBlock<false> (reader, u, out, n);
}
#else
void readTableBlock (const TableReader& reader, const float* u, float* out, int n) noexcept
{
    readTableBlockScalar (reader, u, out, n);
}
#endif

} // namespace kx
