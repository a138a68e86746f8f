#pragma once

#include "automata/AutomataSettingsData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/**
    The walk that turns an automata sequence into timed events: every term
    moves a running pitch up or down (the direction turns whenever the pitch
    is reflected back into the band between the lowest and the highest pitch
    output), and each event is one flat note.

    Timing is either constant (one event duration after another) or Sturmian:
    the runs of a Fibonacci word built from the two seeds stretch the events,
    and its runs of ones are rests.

    Pure functions of their arguments; settings that would give unusable
    events come back as an error, not as an exception.
*/
struct AutomataEvents
{
    /** One note of the walk. */
    struct Event
    {
        float time = 0.0f;       // seconds
        float pitch = 0.0f;      // midics
        float duration = 0.0f;   // seconds, the slot the event occupies

        /** The end of the note: it sounds for 99 % of its slot. */
        float endTime() const noexcept { return (float) (0.99 * (double) duration + (double) time); }
    };

    std::vector<Event> events;
    std::string error;   // empty on success

    bool failed() const noexcept { return ! error.empty(); }

    /** One run of equal bits of a word. */
    struct Run
    {
        std::int32_t length = 0;
        bool bit = false;

        bool operator== (const Run& other) const noexcept { return length == other.length && bit == other.bit; }
    };

    /** The bits of a seed word: '1' and '0' set the current bit (0 at
        first), every character but the space then appends it. */
    static std::vector<bool> bitsFromString (std::string_view utf8);

    /** The runs met while reading the word three times over, each appended
        when the bit changes; the run still open at the end is not. Empty for
        an empty word or one whose bits are all equal. */
    static std::vector<Run> cyclicRunLengths (const std::vector<bool>& bits);

    /** fibonacci(0) = 0, fibonacci(1) = 1; a negative n gives n; values past
        the 64-bit range stay at the largest 64-bit integer. */
    static std::int64_t fibonacci (int n);

    /** The Fibonacci word F(index): F0 = first, F1 = second, F(k+1) = F(k)
        followed by F(k-1). */
    static std::string fibonacciWord (const std::string& first, const std::string& second, int index);

    /** Which Fibonacci word times a periodic sequence of that many events:
        F(k - 2) for the first k with fibonacci(k) >= howMany (k >= 4), F1 below. */
    static int sturmianWordIndex (std::int32_t howMany);

    /** The length in bytes of fibonacciWord without building it (saturating). */
    static std::int64_t fibonacciWordLength (std::int64_t first, std::int64_t second, int index);

    /** The events of a sequence under the settings' starting note, event
        duration, start time, pitch band, suite type, timing, number of
        elements and seeds; no event for an empty sequence. Settings that
        would give unusable events (a duration of 0, a time or pitch that is
        not a number, ...) give an error and no event. */
    static AutomataEvents generate (const std::vector<std::int32_t>& sequence, const AutomataSettingsData& settings);
};
