/*
 * Pins the hash-based random helpers to fixed outputs. hashPair combines two values, and makeSeed
 * turns a hash into an odd starting state. nextRandom advances that state in place and returns a
 * float from it, and randomChance draws against a probability. Exact values catch any change to
 * the arithmetic.
 */
#include "core/dsp/HashRandom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST (HashRandomTest, MatchesRecordedVectors)
{
    const uint32_t pair = kx::hashPair (2981u, 0u);
    EXPECT_EQ (pair, 0xFF0BEF7Au);

    uint32_t state = kx::makeSeed (pair);
    EXPECT_EQ (state, 0x646641EDu);

    for (const uint32_t expected : { 0x272D4FC0u, 0x54741DEAu, 0x2EEFF7CEu })
    {
        kx::nextRandom (state);
        EXPECT_EQ (state, expected);
    }

    EXPECT_EQ (kx::makeSeed (1u), 0xCCF434B3u);
    // Argument order matters: swapped inputs give different hashes.
    EXPECT_NE (kx::hashPair (1u, 2u), kx::hashPair (2u, 1u));
}

TEST (HashRandomTest, NextRandomStepsXorshiftAndReturnsTop24Bits)
{
    uint32_t state = 1u;
    // From state 1, one step gives 270369, and the result is its top 24 bits (270369 >> 8 = 1056)
    // scaled by 2^−24.
    EXPECT_EQ (kx::nextRandom (state), 1056.0f * std::ldexp (1.0f, -24));
    EXPECT_EQ (state, 270369u);

    for (int i = 0; i < 1000; ++i)
    {
        const float r = kx::nextRandom (state);
        ASSERT_GE (r, 0.0f);
        ASSERT_LT (r, 1.0f);
        // Times 2^24 the result must be whole, so each value carries at most 24 bits.
        ASSERT_EQ (r * 16777216.0f, std::floor (r * 16777216.0f));
    }
}

TEST (HashRandomTest, SeedsAreOddAndChancesAtTheEndsAreCertain)
{
    for (const uint32_t x : { 0u, 1u, 0xA511E9B3u, 0xFFFFFFFFu })
        EXPECT_EQ (kx::makeSeed (x) & 1u, 1u) << x;

    uint32_t never = kx::makeSeed (5u);
    uint32_t always = never;

    for (int i = 0; i < 100; ++i)
    {
        const uint32_t before = never;
        EXPECT_FALSE (kx::randomChance (never, 0.0f));
        EXPECT_TRUE (kx::randomChance (always, 1.0f));
        // Even a chance of 0 still advances the state.
        EXPECT_NE (never, before);
    }
}

} // namespace
