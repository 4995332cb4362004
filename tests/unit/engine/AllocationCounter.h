#pragma once

/** Counts heap allocations and frees made by the calling thread while armed. The global
    operator new and delete of the test executable are replaced in AllocationCounter.cpp, so
    exactly one file may do that: use this counter rather than replacing them again. */
namespace allocationcounter
{
void arm() noexcept;
/** Disarms and returns the number of allocations and frees since arm(). */
long disarm() noexcept;
} // namespace allocationcounter
