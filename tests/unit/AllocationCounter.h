#pragma once

/** Counts the global operator new calls (every form) that the current thread makes while an
    instance is alive, so that a test can arm it around exactly the calls it measures; other
    threads and the test's own set-up are not counted. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations since this counter was armed. */
    long count() const noexcept;

private:
    long startCount;
};
