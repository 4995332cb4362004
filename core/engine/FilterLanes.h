#pragma once

#include "core/engine/FilterUnit.h"

namespace kx
{

/** Runs a chain of filters (one, or two in series) of several voices side by side over a
    control step, in 4, 8 or 16 lanes (at least `count`): lane l is chain[0][l], then
    chain[1][l], on left[l][0..len) and right[l][0..len), in place, with exactly the arithmetic
    of FilterUnit::processBlock. A filter is a chain of dependent steps per voice, so one voice
    alone waits on it; the voices of a patch share its filter types, which lets their chains run
    in vector lanes. Returns false
    and touches nothing when a filter's types differ between the voices or its type is one kept
    per voice (the comb, whose memory each voice owns). Up to 16 voices. Audio thread. */
bool processFilterLanes (int lanes, FilterUnit* const* const* chain, int filters, int count, float* const* left, float* const* right, int len) noexcept;

} // namespace kx
