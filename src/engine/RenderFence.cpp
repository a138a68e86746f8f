#include "engine/RenderFence.h"

#include <thread>

int RenderFence::beginRead() const noexcept
{
    // A read that picks the side just before a writer flips it is still safe:
    // it counts itself before it loads anything shared, so the writer either
    // sees it and waits, or it loads the state the writer published first.
    const int side = currentSide.load();
    readers[side].fetch_add (1);
    return side;
}

void RenderFence::endRead (int side) const noexcept
{
    readers[side].fetch_sub (1);
}

void RenderFence::synchronise()
{
    const std::lock_guard<std::mutex> serialised (writers);

    // Two flips: a read may have picked a side before an earlier writer's flip
    // and counted itself on it only afterwards, so after one flip it can sit on
    // the side that is current now. Draining each side once after the state
    // was published covers every read that could still hold the old state.
    for (int flip = 0; flip < 2; ++flip)
    {
        const int oldSide = currentSide.load();
        currentSide.store (1 - oldSide);

        for (int spins = 0; readers[oldSide].load() != 0; ++spins)
        {
            if (spins < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    }
}
