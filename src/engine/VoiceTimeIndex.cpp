/*
 * Lays voices out in one array of slots, so that a slot number serves as the common key for start
 * times, group ranges, marks and working lists. Building fixes that layout and leaves the lists
 * unprimed. Each block then takes a new mark, turns an instant into slot ranges by binary search,
 * and after rendering records which voices are not yet quiet for the next block to revisit.
 */
#include "engine/VoiceTimeIndex.h"

#include "engine/GestureAudioSource.h"

#include <algorithm>
#include <cmath>
#include <tuple>

void VoiceTimeIndex::build (const std::vector<GestureAudioSource*>& voices, std::uint64_t spanEpoch)
{
    struct Placed
    {
        int group;
        double start, length;
        GestureAudioSource* voice;
    };

    std::vector<Placed> placed;
    std::vector<GestureAudioSource*> unplaced, ungestured;
    placed.reserve (voices.size());

    for (auto* voice : voices)
    {
        if (! voice->isGestureVoice())
        {
            ungestured.push_back (voice);
            continue;
        }

        const double start = voice->getSpanStart(), length = voice->getSpanLength();

        // A NaN length fails the first comparison, so no invalid value reaches ilogb or the sort,
        // whose ordering a NaN start would break.
        if (length > 0.0 && std::isfinite (length) && std::isfinite (start))
            placed.push_back ({ std::ilogb (length), start, length, voice });
        else
            unplaced.push_back (voice);
    }

    std::sort (placed.begin(), placed.end(), [] (const Placed& a, const Placed& b)
               { return std::tie (a.group, a.start) < std::tie (b.group, b.start); });

    slots.clear();
    starts.clear();
    groups.clear();
    slots.reserve (voices.size());
    starts.reserve (placed.size());

    // Placed voices enter slots first, so index i means the same voice in slots and starts, and a
    // group's range fits both.
    for (size_t i = 0; i < placed.size(); ++i)
    {
        if (i == 0 || placed[i].group != placed[i - 1].group)
            groups.push_back ({ (int) i, (int) i, 0.0 });

        auto& group = groups.back();
        group.end = (int) i + 1;
        group.longest = std::max (group.longest, placed[i].length);
        slots.push_back (placed[i].voice);
        starts.push_back (placed[i].start);
    }

    numPlaced = (int) placed.size();
    slots.insert (slots.end(), unplaced.begin(), unplaced.end());
    numGestureVoices = (int) slots.size();
    slots.insert (slots.end(), ungestured.begin(), ungestured.end());
    epoch = spanEpoch;

    // Sounding and playing are swapped while rendering, so both need full capacity.
    for (auto* list : { &sounding, &playing, &ringing, &wakefulSlots })
    {
        list->clear();
        list->reserve (slots.size());
    }

    wakeful.clear();
    wakeful.reserve (slots.size());
    // Zero means unmarked: startBlock() increments before use, so the first block's mark is 1.
    marks.assign (slots.size(), 0);
    mark = 0;
    stage = Stage::unprimed;
}

std::pair<int, int> VoiceTimeIndex::findWindow (const Group& group, double seconds) const noexcept
{
    // A span holds the instant when it starts no later than the instant and
    // no earlier than its length before it. The margin takes in a span whose
    // position rounds to its very end.
    const double margin = 1.0e-9 * (std::abs (seconds) + group.longest);
    const auto* first = starts.data() + group.begin;
    const auto* last = starts.data() + group.end;
    // With a longest length of 3 and an instant of 10, this keeps starts from just under 7 up to
    // 10 inclusive.
    const auto* from = std::lower_bound (first, last, seconds - group.longest - margin);
    const auto* to = std::upper_bound (from, last, seconds);
    return { (int) (from - starts.data()), (int) (to - starts.data()) };
}

void VoiceTimeIndex::startBlock() noexcept
{
    // After four billion blocks the marks start again from a clean slate.
    if (++mark == 0)
    {
        // Without this, a mark left from before the wrap could equal a new one and make a voice
        // look already visited.
        std::fill (marks.begin(), marks.end(), 0);
        mark = 1;
    }

    wakeful.clear();
    wakefulSlots.clear();
}

void VoiceTimeIndex::prefetch (int slot) const noexcept
{
    GestureAudioSource::prefetch (slots[(size_t) slot]);
}

void VoiceTimeIndex::noteQuietVoices() noexcept
{
    ringing.clear();

    if (stage == Stage::priming)
    {
        for (int slot = 0; slot < (int) slots.size(); ++slot)
            if (! slots[(size_t) slot]->isQuiet())
                ringing.push_back (slot);

        stage = Stage::primed;
        return;
    }

    if (stage != Stage::primed)
        return;

    // Voices outside wakefulSlots were already quiet and were not set sounding, so they need no
    // check.
    for (const int slot : wakefulSlots)
        if (! slots[(size_t) slot]->isQuiet())
            ringing.push_back (slot);
}
