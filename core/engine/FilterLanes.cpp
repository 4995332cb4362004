#include "core/engine/FilterLanes.h"

#include "core/engine/FilterLanesKernel.h"

namespace kx
{

bool processFilterLanes (FilterUnit* const* const* chain, int filters, int count, float* const* left, float* const* right, int len) noexcept
{
    if (count <= 4)
        return lanes::processLanes<4> (chain, filters, count, left, right, len);
    if (count <= 8)
        return lanes::processLanes<8> (chain, filters, count, left, right, len);
    return lanes::processLanes<16> (chain, filters, count, left, right, len);
}

} // namespace kx
