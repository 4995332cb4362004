#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// The array and nothrow forms call these by default.
namespace
{
thread_local int armedCounters = 0;
thread_local long allocations = 0;

void* counted (void* p)
{
    if (p == nullptr)
        throw std::bad_alloc();
    if (armedCounters > 0)
        ++allocations;
    return p;
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() noexcept : startCount (allocations) { ++armedCounters; }

ScopedAllocationCounter::~ScopedAllocationCounter() { --armedCounters; }

long ScopedAllocationCounter::count() const noexcept { return allocations - startCount; }

void* operator new (std::size_t size) { return counted (std::malloc (size == 0 ? 1 : size)); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t> (alignment);
    return counted (std::aligned_alloc (align, ((size == 0 ? 1 : size) + align - 1) / align * align));
}

void operator delete (void* p) noexcept { std::free (p); }

void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }

void operator delete (void* p, std::size_t) noexcept { std::free (p); }

void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
