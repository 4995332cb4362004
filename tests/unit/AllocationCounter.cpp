/*
 * Replaces every global new and delete form, so that new calls made by a thread while at least one
 * ScopedAllocationCounter is alive on that thread are counted. Two thread_local values are shared
 * by all counters: how many are armed and a running total. Each counter snapshots the total when
 * built and reports the difference, so nested counters each see their own span. Plain forms go to
 * malloc and free, aligned forms to the platform's aligned allocator with the matching free.
 */
#include "tests/unit/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// A count rather than a flag, so an inner counter's destruction does not disarm an outer one.
thread_local int armedCounters = 0;
thread_local long allocations = 0;

// A null result becomes std::bad_alloc, as the standard throwing new requires; the nothrow forms
// catch it and return null.
void* counted (void* p)
{
    if (p == nullptr)
        throw std::bad_alloc();
    if (armedCounters > 0)
        ++allocations;
    return p;
}

// Memory from _aligned_malloc must be released with _aligned_free; memory from std::aligned_alloc
// is released with std::free.
void freeAligned (void* p) noexcept
{
#if defined(_MSC_VER)
    _aligned_free (p);
#else
    std::free (p);
#endif
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() noexcept : startCount (allocations) { ++armedCounters; }

ScopedAllocationCounter::~ScopedAllocationCounter() { --armedCounters; }

// If the total was 5 when armed and is 8 now, the count is 3.
long ScopedAllocationCounter::count() const noexcept { return allocations - startCount; }

// A zero size is raised to 1, so each call still returns a distinct non-null pointer.
void* operator new (std::size_t size) { return counted (std::malloc (size == 0 ? 1 : size)); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t> (alignment);
#if defined(_MSC_VER)
    return counted (_aligned_malloc (size == 0 ? 1 : size, align));
#else
    // std::aligned_alloc wants the size to be a multiple of the alignment, so it is rounded up: 10
    // bytes at alignment 16 gives (10 + 15) / 16 * 16 = 16.
    return counted (std::aligned_alloc (align, ((size == 0 ? 1 : size) + align - 1) / align * align));
#endif
}

void operator delete (void* p) noexcept { std::free (p); }

void operator delete (void* p, std::align_val_t) noexcept { freeAligned (p); }

// The sized forms ignore the size and free exactly as the unsized ones do.
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

void operator delete (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }

// Every form is replaced, not only the plain ones: under AddressSanitizer a form left out would
// come from the sanitizer's allocator and be freed here, which it reports as a mismatch.
void* operator new[] (std::size_t size) { return operator new (size); }

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept { return operator new (size, alignment, tag); }

void operator delete[] (void* p) noexcept { std::free (p); }

void operator delete[] (void* p, std::align_val_t) noexcept { freeAligned (p); }

void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }

void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }

void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeAligned (p); }

void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeAligned (p); }
