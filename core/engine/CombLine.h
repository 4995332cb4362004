#pragma once

#include <algorithm>
#include <vector>

namespace kx
{

/** A delay memory whose length is a power of two, so that every index, including negative
    read positions, wraps with a mask. Memory is only allocated by prepare(); reads and writes
    never allocate. Reading an unprepared (empty) line is not allowed: check isPrepared(). */
struct CombLine
{
    std::vector<float> buffer;
    int writeIndex = 0;
    int mask = 0;

    /** Smallest power of two not less than n (1 for n <= 1). */
    static int lengthFor (int n) noexcept
    {
        int length = 1;
        while (length < n)
            length <<= 1;
        return length;
    }

    /** Allocates a zeroed memory of lengthFor (minimumLength) samples. Not for the audio thread. */
    void prepare (int minimumLength)
    {
        buffer.assign ((size_t) lengthFor (minimumLength), 0.0f);
        writeIndex = 0;
        mask = (int) buffer.size() - 1;
    }

    bool isPrepared() const noexcept { return ! buffer.empty(); }

    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

    /** Linear interpolation at an absolute, possibly negative or fractional position. */
    float read (float position) const noexcept
    {
        const auto j = floorToInt (position);
        const auto t = position - (float) j;
        const auto a = buffer[(size_t) (j & mask)];
        const auto b = buffer[(size_t) ((j + 1) & mask)];
        return a + (b - a) * t;
    }

    /** A tap delaySamples behind the write position: 1 gives the most recent write. */
    float readDelayed (float delaySamples) const noexcept { return read ((float) writeIndex - delaySamples); }

    /** readDelayed for a line that counts as cleared `recentWrites` writes ago: older samples
        read as 0, so forgetting the line costs nothing instead of a clear of its whole memory.
        delaySamples is at least 1. */
    float readDelayedSince (float delaySamples, int recentWrites) const noexcept
    {
        const auto position = (float) writeIndex - delaySamples;
        const auto j = floorToInt (position);
        const auto t = position - (float) j;
        const auto age = writeIndex - j; // writes since the sample at j; the one at j + 1 is one younger
        const auto a = age <= recentWrites ? buffer[(size_t) (j & mask)] : 0.0f;
        const auto b = age - 1 <= recentWrites ? buffer[(size_t) ((j + 1) & mask)] : 0.0f;
        return a + (b - a) * t;
    }

    void write (float value) noexcept
    {
        buffer[(size_t) writeIndex] = value;
        writeIndex = (writeIndex + 1) & mask;
    }

private:
    // floor without a libm call; positions stay far inside int range
    static int floorToInt (float position) noexcept
    {
        auto j = (int) position;
        if ((float) j > position)
            --j;
        return j;
    }
};

} // namespace kx
