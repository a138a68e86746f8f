/*
 * Replaces the global operator new and delete with ones over malloc and free that count a thread's
 * allocations while its ScopedAllocationCount is alive.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool countAllocations = false;
thread_local int allocationCount = 0;

void* allocate (std::size_t size)
{
    if (countAllocations)
        ++allocationCount;

    // malloc may answer a request for 0 bytes with null, which would look like a failure, so one
    // byte is asked for.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

ScopedAllocationCount::ScopedAllocationCount()
{
    // The counter belongs to the thread, not to the object, so scopes on one thread must not be
    // nested.
    allocationCount = 0;
    countAllocations = true;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    countAllocations = false;
}

int ScopedAllocationCount::count() const
{
    return allocationCount;
}
