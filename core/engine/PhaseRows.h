#pragma once

#include "core/engine/VoicePath.h"

#include <emmintrin.h>

namespace kx
{

/** The x86 phase lanes' common part: advance (out) moves every lane on by one sample, writes
    the lanes' phases as floats to out[0..Lanes) and returns the hub's double phase; the rows get
    those phases sample by sample, four samples at a time through a transposition. */
template <int Lanes, typename Advance>
KX_ALWAYS_INLINE void writePhaseRows (Advance& advance, float (*rows)[32], double* hubRow, int len) noexcept
{
    alignas (16) float block[4][(size_t) Lanes]; // [sample][lane]

    int i = 0;
    for (; i + 4 <= len; i += 4)
    {
        for (int s = 0; s < 4; ++s)
            hubRow[i + s] = advance (block[s]);

        for (int g = 0; g < Lanes; g += 4)
        {
            auto r0 = _mm_load_ps (block[0] + g), r1 = _mm_load_ps (block[1] + g);
            auto r2 = _mm_load_ps (block[2] + g), r3 = _mm_load_ps (block[3] + g);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (rows[g] + i, r0);
            _mm_storeu_ps (rows[g + 1] + i, r1);
            _mm_storeu_ps (rows[g + 2] + i, r2);
            _mm_storeu_ps (rows[g + 3] + i, r3);
        }
    }

    for (; i < len; ++i)
    {
        hubRow[i] = advance (block[0]);
        for (int l = 0; l < Lanes; ++l)
            rows[l][i] = block[0][l];
    }
}

} // namespace kx
