#pragma once

#include "engine/RenderFence.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/**
    A list of pointers that the audio thread walks without a lock while another
    thread changes it.

    The writing side (the message thread, or any thread that is not rendering)
    keeps the list itself and, after every change, publishes an immutable copy
    with one atomic swap. The audio thread reads the copy through a Reader,
    which never waits and never allocates; it sees the list either before or
    after a change, never half-updated. Every change returns only once no
    reader can still see the previous copy, so an object taken out of the list
    can be deleted as soon as the change returns.

    The list does not own what it points to.
*/
template <typename Item>
class RealtimeList
{
public:
    RealtimeList() : published (new Snapshot()) {}

    ~RealtimeList() { delete published.load(); }

    //==============================================================================
    // Writing side

    /** The list as the writing side sees it, in order. */
    const juce::Array<Item*>& getItems() const noexcept { return items; }

    int size() const noexcept { return items.size(); }
    bool contains (const Item* item) const { return items.contains (const_cast<Item*> (item)); }

    /** Appends an item; null and items already in the list are ignored. Returns true if added. */
    bool add (Item* item)
    {
        const std::lock_guard<std::mutex> lock (writeLock);

        if (item == nullptr || items.contains (item))
            return false;

        items.add (item);
        publish();
        return true;
    }

    /** Removes an item; returns true if it was in the list. No reader sees it afterwards. */
    bool remove (const Item* item)
    {
        const std::lock_guard<std::mutex> lock (writeLock);

        const int index = items.indexOf (const_cast<Item*> (item));

        if (index < 0)
            return false;

        items.remove (index);
        publish();
        return true;
    }

    /** Replaces the whole list (one publication); returns false, publishing
        nothing, when it already held exactly these items in this order. */
    bool assign (const juce::Array<Item*>& newItems)
    {
        const std::lock_guard<std::mutex> lock (writeLock);

        if (newItems == items)
            return false;

        items = newItems;
        publish();
        return true;
    }

    /** Empties the list; no reader sees any of its items afterwards. */
    void clear()
    {
        const std::lock_guard<std::mutex> lock (writeLock);

        if (items.isEmpty())
            return;

        items.clearQuick();
        publish();
    }

    //==============================================================================
    // Reading side

    /** A read of the list on the audio thread: no lock, no allocation. */
    class Reader
    {
    public:
        explicit Reader (const RealtimeList& list) noexcept
            : read (list.fence), snapshot (*list.published.load())
        {
        }

        Item* const* begin() const noexcept { return snapshot.items.data(); }
        Item* const* end() const noexcept { return snapshot.items.data() + snapshot.items.size(); }
        int size() const noexcept { return (int) snapshot.items.size(); }
        bool isEmpty() const noexcept { return snapshot.items.empty(); }
        Item* operator[] (int index) const noexcept { return snapshot.items[(size_t) index]; }

    private:
        RenderFence::ScopedRead read;
        const typename RealtimeList::Snapshot& snapshot;
    };

private:
    struct Snapshot
    {
        std::vector<Item*> items;
    };

    void publish()
    {
        auto next = std::make_unique<Snapshot>();
        next->items.assign (items.begin(), items.end());

        std::unique_ptr<Snapshot> previous (published.exchange (next.release()));
        fence.synchronise();
    }

    juce::Array<Item*> items;
    std::atomic<Snapshot*> published;
    RenderFence fence;
    std::mutex writeLock;

    JUCE_DECLARE_NON_COPYABLE (RealtimeList)
};
