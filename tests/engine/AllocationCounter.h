#pragma once

/**
    Counts the allocations a thread makes. The engine's test binary replaces
    the global operator new with one that counts, on each thread, while that
    thread has a ScopedAllocationCount alive.
*/
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    /** Allocations made on this thread since construction. */
    int count() const;
};
