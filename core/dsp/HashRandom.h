#pragma once

#include <cstdint>

/** Deterministic hashing and random streams shared by the wavetable bank, the LFOs, the voices
    and the factory presets. Every result must be bit-identical on every platform, so everything
    here is plain 32-bit unsigned arithmetic and single-precision floats. */
namespace kx
{

inline uint32_t hashMix (uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

inline float lerp (float a, float b, float t) noexcept { return (b - a) * t + a; }

/** Not symmetric: hashPair (a, b) != hashPair (b, a). */
inline uint32_t hashPair (uint32_t a, uint32_t b) noexcept
{
    return hashMix (hashMix (b + 0x632BE59Bu) ^ (a * 0x9E3779B9u));
}

/** Never zero, so it is a valid xorshift state. */
inline uint32_t makeSeed (uint32_t x) noexcept { return hashMix (x ^ 0xA511E9B3u) | 1u; }

/** The top 24 bits of x as a float in [0, 1). */
inline float unitFromBits (uint32_t x) noexcept { return (float) (x >> 8) * (1.0f / 16777216.0f); }

/** One xorshift32 step; returns the top 24 bits as a float in [0, 1). */
inline float nextRandom (uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return unitFromBits (state);
}

inline bool randomChance (uint32_t& state, float probability) noexcept
{
    const auto r = nextRandom (state);
    return probability > r;
}

} // namespace kx
