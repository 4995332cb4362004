/*
 * Compiles the shared filter-lane kernel at the baseline register width, giving the plain entry
 * point.
 */
#include "core/engine/FilterLanes.h"

#include "core/engine/FilterLanesKernel.h"

namespace kx
{

bool processFilterLanes (int lanes, FilterUnit* const* const* chain, int filters, int count, float* const* left, float* const* right, int len) noexcept
{
    // Registers of four floats under GCC or Clang, plain floats with other compilers.
    return lanes::processInLanes<lanes::kBaselineWidth> (lanes, chain, filters, count, left, right, len);
}

} // namespace kx
