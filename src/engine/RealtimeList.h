#pragma once

#include "engine/RenderFence.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

/** What a RealtimeList publishes beside its items when nothing else is asked for. */
struct NoListIndex
{
};

template <typename Item, typename Index = NoListIndex>
class RealtimeList;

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

    Many changes in a row (a whole project loaded or deleted) are published
    once: between holdPublishing() and the matching releasePublishing() the
    changes are made on the writing side only, and the release publishes them
    together and waits for the readers once. Readers go on seeing the list as
    it was before the hold until then, so an item removed during a hold must
    stay alive until the release has returned.

    Looking an item up and adding it take constant time, and so does removing
    it during a hold; publishing copies the whole list.

    An index can travel with every published copy: a structure built from the
    items on the writing side each time they are published (for instance the
    items ordered by some key) that readers find beside the items. It lives
    exactly as long as the copy, so what it points to is as safe to use as the
    items are. The reading side may also keep its own working state in it
    (scratch space sized by the builder); the list's owner then sees to it
    that one thread at a time reads such a list.

    The list does not own what it points to.
*/
template <typename Item, typename Index>
class RealtimeList
{
public:
    /** Builds the index of a copy about to be published, from its items. */
    using IndexBuilder = std::function<void (Index&, const std::vector<Item*>&)>;

    explicit RealtimeList (IndexBuilder indexBuilder = {})
        : buildIndex (std::move (indexBuilder)), published (new Snapshot())
    {
    }

    ~RealtimeList() { delete published.load(); }

    //==============================================================================
    // Writing side

    /** The list as the writing side sees it, in order. */
    const juce::Array<Item*>& getItems() const
    {
        const std::lock_guard<std::mutex> lock (writeLock);
        dropRemovedItems();
        return items;
    }

    int size() const noexcept { return (int) members.size(); }
    bool contains (const Item* item) const { return members.count (item) > 0; }

    /** How many copies have been published so far: each one waited for the
        readers once. */
    int getNumPublications() const noexcept { return publications; }

    /** Appends an item; null and items already in the list are ignored. Returns
        true if added. An item removed and added again during one hold keeps
        its place. */
    bool add (Item* item)
    {
        const std::lock_guard<std::mutex> lock (writeLock);

        if (item == nullptr || ! members.insert (item).second)
            return false;

        if (removedWhileHeld.erase (item) == 0)
            items.add (item);

        changed();
        return true;
    }

    /** Removes an item; returns true if it was in the list. No reader sees it
        afterwards (after the release, during a hold). */
    bool remove (const Item* item)
    {
        const std::lock_guard<std::mutex> lock (writeLock);

        if (members.erase (item) == 0)
            return false;

        // During a hold the list is closed up once, when it is next read or published.
        if (holds > 0)
            removedWhileHeld.insert (item);
        else
            items.removeFirstMatchingValue (const_cast<Item*> (item));

        changed();
        return true;
    }

    /** Replaces the whole list (one publication); returns false, publishing
        nothing, when it already held exactly these items in this order. */
    bool assign (const juce::Array<Item*>& newItems)
    {
        const std::lock_guard<std::mutex> lock (writeLock);
        dropRemovedItems();

        if (newItems == items)
            return false;

        items = newItems;
        members.clear();
        members.insert (items.begin(), items.end());
        changed();
        return true;
    }

    /** Empties the list; no reader sees any of its items afterwards (after
        the release, during a hold). */
    void clear()
    {
        const std::lock_guard<std::mutex> lock (writeLock);

        if (items.isEmpty())
            return;

        items.clearQuick();
        members.clear();
        removedWhileHeld.clear();
        changed();
    }

    /** Publishes the same items again with their index built afresh (the
        index may depend on more than the items); during a hold, at the
        release. Returns when no reader can still see the previous copy. */
    void republish()
    {
        const std::lock_guard<std::mutex> lock (writeLock);
        dropRemovedItems();
        changed();
    }

    /** From now on changes wait to be published until the matching
        releasePublishing(). Holds nest. */
    void holdPublishing()
    {
        const std::lock_guard<std::mutex> lock (writeLock);
        ++holds;
    }

    /** Ends a hold; the last one publishes every change made during the holds
        at once and returns when no reader can still see what they removed. */
    void releasePublishing()
    {
        const std::lock_guard<std::mutex> lock (writeLock);
        jassert (holds > 0);

        if (holds > 0 && --holds == 0 && unpublished)
        {
            dropRemovedItems();
            publish();
        }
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

        /** The index published with these items. */
        Index& getIndex() const noexcept { return snapshot.index; }

    private:
        RenderFence::ScopedRead read;
        typename RealtimeList::Snapshot& snapshot;
    };

private:
    struct Snapshot
    {
        std::vector<Item*> items;
        Index index;
    };

    void changed()
    {
        unpublished = true;

        if (holds == 0)
            publish();
    }

    void publish()
    {
        auto next = std::make_unique<Snapshot>();
        next->items.assign (items.begin(), items.end());

        if (buildIndex)
            buildIndex (next->index, next->items);

        std::unique_ptr<Snapshot> previous (published.exchange (next.release()));
        fence.synchronise();
        unpublished = false;
        ++publications;
    }

    /** Closes up the items removed during a hold, in one pass. */
    void dropRemovedItems() const
    {
        if (removedWhileHeld.empty())
            return;

        const auto kept = std::remove_if (items.begin(), items.end(),
                                          [this] (Item* item) { return removedWhileHeld.count (item) > 0; });
        items.removeRange ((int) (kept - items.begin()), (int) (items.end() - kept));
        removedWhileHeld.clear();
    }

    // The writing side: the items in order, the same as a set, and the items
    // removed during a hold that are still in the order.
    mutable juce::Array<Item*> items;
    std::unordered_set<const Item*> members;
    mutable std::unordered_set<const Item*> removedWhileHeld;
    int holds = 0, publications = 0;
    bool unpublished = false;

    IndexBuilder buildIndex;
    std::atomic<Snapshot*> published;
    RenderFence fence;
    mutable std::mutex writeLock;

    JUCE_DECLARE_NON_COPYABLE (RealtimeList)
};
