#pragma once

#include "core/dsp/EngineMath.h"
#include "core/dsp/HashRandom.h"
#include "core/wavetables/TableBank.h"

namespace kx
{

/** Reads one level of a wavetable at a frame position, interpolating linearly along the cycle
    and between the two neighbouring frames. The voice and the wavetable display share it.

    make() resolves what is fixed for a control step (level, the two frames and the weight
    between them); read() is the per-sample part. Every index is masked or clamped after
    truncation, and a non-finite position or level never reaches one. */
struct TableReader
{
    const float* frame0 = nullptr;
    const float* frame1 = nullptr;
    float frameWeight = 0.0f; // between frame0 and frame1
    float size = 64.0f;
    int mask = 63;

    static TableReader make (const TableBank::Table& table, int level, float position) noexcept
    {
        const auto k = level < 0 ? 0 : (level >= kLevels ? kLevels - 1 : level);
        const auto p = clampFinite (position, 0.0f, 1.0f);

        const auto r = p * (float) (kFramesPerTable - 1);
        auto f0 = (int) r;
        f0 = f0 < 0 ? 0 : (f0 > kFramesPerTable - 1 ? kFramesPerTable - 1 : f0);
        const auto f1 = f0 + 1 < kFramesPerTable - 1 ? f0 + 1 : kFramesPerTable - 1;

        TableReader reader;
        reader.frameWeight = r - (float) f0;
        reader.size = (float) kLevelLength[k];
        reader.mask = kLevelMask[k];

        const auto* samples = table.samples.data();
        reader.frame0 = samples + table.frameOffset[f0][k];
        reader.frame1 = samples + table.frameOffset[f1][k];
        return reader;
    }

    /** True when the position sits exactly on a frame, so the second frame adds nothing. */
    bool onFrame() const noexcept { return ! (frameWeight > 0.0f); }

    /** The value at phase u in [0, 1]; u = 1 wraps to the start of the cycle. */
    float read (float u) const noexcept
    {
        const auto at = locate (u);
        const auto a = at.in (frame0);
        const auto b = at.in (frame1);
        return a + (b - a) * frameWeight;
    }

    /** read() for a position on a frame: the same value without touching the second frame. */
    float readOnFrame (float u) const noexcept { return locate (u).in (frame0); }

private:
    struct CyclePoint
    {
        int j0, j1;
        float t;

        float in (const float* frame) const noexcept { return lerp (frame[j0], frame[j1], t); }
    };

    CyclePoint locate (float u) const noexcept
    {
        const auto x = u * size;
        const auto j = (int) x;
        const auto j0 = j & mask;
        return { j0, (j0 + 1) & mask, x - (float) j };
    }
};

/** The level whose highest harmonic stays below 0.45 x the rate for a fundamental of
    highestFrequency Hz (the richest level that does not alias). */
inline int tableLevelFor (float highestFrequency, float sampleRate) noexcept
{
    const auto limit = 0.45f * sampleRate / highestFrequency;
    for (int k = 0; k < kLevels - 1; ++k)
        if ((float) (512 >> k) <= limit)
            return k;
    return kLevels - 1;
}

/** One value of table level `level` at frame position `position` (0..1) and phase u. */
inline float readTable (const TableBank::Table& table, int level, float position, float u) noexcept
{
    return TableReader::make (table, level, position).read (u);
}

} // namespace kx
