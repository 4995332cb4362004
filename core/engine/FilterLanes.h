#pragma once

#include "core/engine/FilterUnit.h"

namespace kx
{

/** Runs one filter of several voices side by side over a control step: lane l is units[l] on
    left[l][0..len) and right[l][0..len), in place, with exactly the arithmetic of
    FilterUnit::processBlock. A filter is a chain of dependent steps per voice, so one voice
    alone waits on it; the voices of a patch share its filter type, which lets their chains run
    in vector lanes. Returns false and touches nothing when the units' types differ or the type
    is one kept per voice (the comb, whose memory each voice owns). Up to 16 units. Audio
    thread. */
bool processFilterLanes (FilterUnit* const* units, int count, float* const* left, float* const* right, int len) noexcept;

} // namespace kx
