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
        auto j = (int) position; // floor without a libm call; positions stay far inside int range
        if ((float) j > position)
            --j;

        const auto t = position - (float) j;
        const auto a = buffer[(size_t) (j & mask)];
        const auto b = buffer[(size_t) ((j + 1) & mask)];
        return a + (b - a) * t;
    }

    /** A tap delaySamples behind the write position: 1 gives the most recent write. */
    float readDelayed (float delaySamples) const noexcept { return read ((float) writeIndex - delaySamples); }

    void write (float value) noexcept
    {
        buffer[(size_t) writeIndex] = value;
        writeIndex = (writeIndex + 1) & mask;
    }
};

} // namespace kx
