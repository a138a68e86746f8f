#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class GestureAudioSource;

/**
    The player's voices ordered by time, published with the player's voice
    list, so that a block visits the voices near the playhead instead of every
    voice of a long piece.

    The voices whose span can be placed (a gesture's voice with a finite start
    and a positive, finite length) are grouped by the power of two of their
    length and ordered by start within a group. The voices that can sound at an
    instant t are then, in each group, those that start between t minus the
    group's longest length and t: two binary searches a group, and a short
    walk that visits mostly voices that do sound. Grouping by length keeps one
    long gesture from widening the walk of all the short ones.

    Besides the order, the index keeps the working lists of the thread that
    renders: the voices set sounding on the last block (a voice that stops
    sounding is silenced once, when it leaves its span), and the voices that
    may still make sound after the last block (a voice renders one more,
    silent, block after it stops). Every other voice is quiet and stays
    quiet until a block sets it sounding, so a block looks at these few only.
    The lists hold only while nothing but this index sets the voices: a block
    that sets them another way calls unprime(), and the next one starts the
    lists afresh from every voice.

    Threads. build() runs on the writing side of the player's voice list (the
    message thread) before the index is published; a published index is never
    built again. Every other call comes from the thread that renders the
    player's blocks (the audio thread, or the message thread while the piece
    is rendered to a file, never both at once) and only changes working lists
    that build() sized: no allocation, no lock.
*/
class VoiceTimeIndex
{
public:
    /** Writing side: orders the voices by the spans they hold now. spanEpoch
        is the player's count of span changes, read before the spans: the
        index holds exactly while that count has not moved on. */
    void build (const std::vector<GestureAudioSource*>& voices, std::uint64_t spanEpoch);

    std::uint64_t getSpanEpoch() const noexcept { return epoch; }

    /** Whether the working lists follow the voices. */
    bool isPrimed() const noexcept { return stage == Stage::primed; }

    /** The working lists no longer follow the voices: a block set them by
        some other means. */
    void unprime() noexcept { stage = Stage::unprimed; }

    /** Starts the working lists: setVoice (voice) is called for every
        gesture's voice and returns whether the voice sounds at the block's
        instant. Until noteQuietVoices() any voice may make sound. */
    template <typename SetVoice>
    void setEveryVoice (SetVoice&& setVoice)
    {
        sounding.clear();

        for (int slot = 0; slot < numGestureVoices; ++slot)
            if (setVoice (*slots[(size_t) slot]) && slot < numPlaced)
                sounding.push_back (slot);

        wakeful.clear();
        wakefulSlots.clear();
        stage = Stage::priming;
    }

    /** With the lists primed: calls setVoice (as for setEveryVoice) on the
        voices that sounded on the last block and on those whose span may hold
        the instant, each once, and gathers the voices that may make sound in
        this block. A voice not called keeps what it was set to last: it was
        silent then and, its span not holding the instant, stays so. */
    template <typename SetVoice>
    void setVoicesNear (double seconds, SetVoice&& setVoice)
    {
        startBlock();
        playing.clear();

        // The voices that sounded last block, in their spans or not.
        for (const int slot : sounding)
        {
            wake (slot);

            if (setVoice (*slots[(size_t) slot]))
                playing.push_back (slot);
        }

        for (const auto& group : groups)
        {
            const auto window = findWindow (group, seconds);

            for (int slot = window.first; slot < window.second; ++slot)
            {
                if (slot + prefetchDistance < window.second)
                    prefetch (slot + prefetchDistance);

                if (marks[(size_t) slot] == mark)
                    continue;

                if (setVoice (*slots[(size_t) slot]))
                {
                    wake (slot);
                    playing.push_back (slot);
                }
            }
        }

        sounding.swap (playing);

        for (const int slot : ringing)
            if (marks[(size_t) slot] != mark)
                wake (slot);

        // Voices of no gesture are driven from elsewhere: always looked at.
        for (int slot = numGestureVoices; slot < (int) slots.size(); ++slot)
            if (marks[(size_t) slot] != mark)
                wake (slot);
    }

    /** The voices that may make sound in the block that setVoicesNear() has
        just set: any other voice is quiet. Null when every voice may be
        (after setEveryVoice() or without the lists). */
    const std::vector<GestureAudioSource*>* getWakefulVoices() const noexcept
    {
        return stage == Stage::primed ? &wakeful : nullptr;
    }

    /** After the block has been rendered: remembers which of the voices that
        may have made sound may still do so. After setEveryVoice() it looks at
        every voice, and the lists are primed from then on. */
    void noteQuietVoices() noexcept;

private:
    enum class Stage
    {
        unprimed,
        priming,
        primed
    };

    /** A run of slots of one length group, ordered by start. */
    struct Group
    {
        int begin = 0, end = 0;
        double longest = 0.0;
    };

    static constexpr int prefetchDistance = 8;

    std::pair<int, int> findWindow (const Group& group, double seconds) const noexcept;
    void startBlock() noexcept;
    void prefetch (int slot) const noexcept;

    void wake (int slot) noexcept
    {
        marks[(size_t) slot] = mark;
        wakefulSlots.push_back (slot);
        wakeful.push_back (slots[(size_t) slot]);
    }

    // The voices: first those with a placed span, by group and start, then the
    // other gestures' voices, then the voices of no gesture.
    std::vector<GestureAudioSource*> slots;
    std::vector<double> starts;
    std::vector<Group> groups;
    int numPlaced = 0, numGestureVoices = 0;
    std::uint64_t epoch = 0;

    // Working lists, each sized for every voice by build().
    std::vector<int> sounding, playing, ringing, wakefulSlots;
    std::vector<GestureAudioSource*> wakeful;
    std::vector<std::uint32_t> marks;
    std::uint32_t mark = 0;
    Stage stage = Stage::unprimed;
};
