/*
 * Replaces the global operator new and delete forms with versions built on malloc, posix_memalign
 * and free. These count calls made on the calling thread while it is armed. arm() zeroes the
 * thread's count and raises its flag. From then on each allocation, and each delete of a non-null
 * pointer, adds one, until disarm() lowers the flag and returns the total.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
// Per thread, so arming on a test thread leaves allocations made by other threads out of its
// count.
thread_local bool armed = false;
thread_local long count = 0;

void* allocate (std::size_t size)
{
    if (armed)
        ++count;
    // A zero-size request asks malloc for one byte, so new of size 0 still yields a non-null
    // pointer instead of throwing.
    if (auto* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (armed)
        ++count;
    void* p = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof (void*), so a smaller
    // request, such as 4 on a 64-bit target, is raised to 8.
    const auto a = std::max (sizeof (void*), static_cast<std::size_t> (alignment));
    if (posix_memalign (&p, a, size > 0 ? size : 1) != 0)
        throw std::bad_alloc();
    return p;
}

void release (void* p) noexcept
{
    // Deleting null adds nothing to the count.
    if (p != nullptr && armed)
        ++count;
    // Blocks from malloc and from posix_memalign can both go to free, which lets every delete form
    // below share this one path.
    std::free (p);
}
} // namespace

namespace allocationcounter
{
void arm() noexcept
{
    count = 0;
    armed = true;
}

long disarm() noexcept
{
    armed = false;
    return count;
}
} // namespace allocationcounter

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn allocate's bad_alloc into nullptr.
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
