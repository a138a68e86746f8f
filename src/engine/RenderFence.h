#pragma once

#include <atomic>
#include <mutex>

/**
    Lets the audio thread read shared objects without a lock while another
    thread replaces or deletes them.

    The audio thread wraps every use of such objects in a ScopedRead: two
    atomic additions, never a wait, never an allocation. A writer first makes
    the new state visible (for instance by swapping an atomic pointer), then
    calls synchronise(), which returns once every read that might still see
    the old state has ended; after that the old state can be freed.

    Reads may overlap and come from several threads. synchronise() waits only
    for the reads that began before it: reads that start during the wait are
    counted apart, so a busy audio thread cannot hold a writer back for more
    than one of its own reads. Writers are serialised with each other and may
    block; they must never call synchronise() from inside a read.
*/
class RenderFence
{
public:
    RenderFence() = default;

    class ScopedRead
    {
    public:
        explicit ScopedRead (const RenderFence& f) noexcept
            : fence (f), side (fence.beginRead())
        {
        }

        ~ScopedRead() noexcept { fence.endRead (side); }

    private:
        const RenderFence& fence;
        const int side;

        ScopedRead (const ScopedRead&) = delete;
        ScopedRead& operator= (const ScopedRead&) = delete;
    };

    /** Returns once every read that started before this call has ended. */
    void synchronise();

private:
    int beginRead() const noexcept;
    void endRead (int side) const noexcept;

    mutable std::atomic<int> currentSide { 0 };
    mutable std::atomic<int> readers[2] { { 0 }, { 0 } };
    std::mutex writers;

    RenderFence (const RenderFence&) = delete;
    RenderFence& operator= (const RenderFence&) = delete;
};
