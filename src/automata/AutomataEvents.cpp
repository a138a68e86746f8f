/*
 * Turns a sequence of integer terms into timed flat notes. generate() checks the settings, then
 * runs one of four loops, chosen by constant or Sturmian timing and by finite or periodic suite.
 * The loops share a Walk, whose pitch, time and direction carry over from one event to the next; a
 * step has to be reflected before its pitch is emitted. For Sturmian timing a Fibonacci word is
 * measured, built, read as bits and cut into runs before the loop starts. A failure sets the error
 * text and leaves the event list empty.
 */
#include "automata/AutomataEvents.h"

#include "automata/NeedsTrans.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr auto largest = std::numeric_limits<std::int64_t>::max();

// Compares before adding because signed overflow is undefined. Needs b >= 0: with a negative b,
// largest - b would itself overflow.
std::int64_t saturatingAdd (std::int64_t a, std::int64_t b) noexcept
{
    return a > largest - b ? largest : a + b;
}

/** The running state of one walk: pitch, time, direction and the band. */
struct Walk
{
    const std::vector<std::int32_t>& sequence;
    float pitch, time, lowest, highest;
    int direction = 1;
    std::vector<AutomataEvents::Event> events;

    // In a band of 60 to 70, a pitch of 73 becomes 67 and the direction turns. A pitch of 95
    // becomes 45, then 75: both tests fire, the two turns cancel out, and the pitch stays outside
    // the band.
    void reflect() noexcept
    {
        // Once per event each: a jump wider than the band may stay outside it.
        if (pitch > highest)
        {
            pitch = highest + highest - pitch;
            direction = -direction;
        }

        if (lowest > pitch)
        {
            pitch = lowest + lowest - pitch;
            direction = -direction;
        }
    }

    // The product is taken in 64 bits, since -1 times the lowest 32-bit value does not fit in 32.
    // The index must be below the sequence's size.
    void stepBy (std::size_t index) noexcept
    {
        pitch = (float) ((std::int64_t) direction * sequence[index]) + pitch;
    }

    // Leaves the time alone: the loops advance it themselves, as rests take time without an event.
    void emit (float duration) { events.push_back ({ time, pitch, duration }); }
};

std::string settingsError (const AutomataSettingsData& s)
{
    using Limits = AutomataSettingsData;

    if (! (std::isfinite (s.eventDuration) && s.eventDuration > 0.0f && s.eventDuration <= Limits::maxTime))
        return NEEDS_TRANS ("The duration of each event must be above 0 and at most 3600 seconds.");

    if (! (std::isfinite (s.startTime) && s.startTime >= 0.0f && s.startTime <= Limits::maxTime))
        return NEEDS_TRANS ("The start time must lie between 0 and 3600 seconds.");

    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (! (s.startingNoteMidics >= PitchLimits::lowestMidics && s.startingNoteMidics <= PitchLimits::highestMidics))
        return NEEDS_TRANS ("The starting note must lie between 31.35 and 95.21 midics.");

    if (! (std::isfinite (s.lowestPitchOutput) && std::isfinite (s.highestPitchOutput)
           && s.lowestPitchOutput <= s.highestPitchOutput))
        return NEEDS_TRANS ("The lowest and highest pitch outputs must be numbers, the lowest not above the highest.");

    // Checked for periodic suites only, as the finite loops do not read this number. Zero or a
    // negative number passes and gives no event.
    if (! s.isFinite() && s.howManyElements > Limits::maxElements)
        return NEEDS_TRANS ("The number of elements may be at most 10000.");

    return {};
}
} // namespace

//==============================================================================
std::vector<bool> AutomataEvents::bitsFromString (std::string_view utf8)
{
    std::vector<bool> bits;
    bool bit = false;

    for (auto byte : utf8)
    {
        const auto c = (unsigned char) byte;

        // One character, one bit: the continuation bytes of a UTF-8 sequence add none.
        if ((c & 0xc0) == 0x80)
            continue;

        // Any other character repeats the current bit: "1a0" gives 1, 1, 0.
        if (c == '1')
            bit = true;
        else if (c == '0')
            bit = false;

        if (c != ' ')
            bits.push_back (bit);
    }

    return bits;
}

std::vector<AutomataEvents::Run> AutomataEvents::cyclicRunLengths (const std::vector<bool>& bits)
{
    std::vector<Run> runs;
    const auto n = bits.size();
    std::int64_t counter = 1;

    // The bits 0 0 1 are read as 001001001 and give runs of 2, 1, 2, 1 and 2; the last 1 stays
    // open. For an empty word the loop body never runs, so there is no division by zero.
    for (std::size_t i = 1; i < 3 * n; ++i)
    {
        const bool previous = bits[(i - 1) % n];

        if (bits[i % n] != previous)
        {
            runs.push_back ({ (std::int32_t) std::min<std::int64_t> (counter, std::numeric_limits<std::int32_t>::max()),
                              previous });
            counter = 1;
        }
        else
        {
            ++counter;
        }
    }

    return runs;
}

std::int64_t AutomataEvents::fibonacci (int n)
{
    if (n < 0)
        return n;

    std::int64_t a = 0, b = 1;

    // On entering each pass, a is fibonacci(i) and b is fibonacci(i + 1).
    for (int i = 0; i < n; ++i)
    {
        const auto next = saturatingAdd (a, b);
        a = b;
        b = next;
    }

    return a;
}

int AutomataEvents::sturmianWordIndex (std::int32_t howMany)
{
    // With the seeds "0" and "0 1" this is the shortest word with at least
    // as many bits as events.
    if (howMany < 1)
        return 1;

    // For 20 events, fibonacci(8) = 21 is the first to reach 20, so k is 8 and the result 6; F6
    // has 21 bits with the seeds "0" and "0 1".
    int k = 1;
    while (fibonacci (k) < howMany)
        ++k;

    return k >= 4 ? k - 2 : 1;
}

std::int64_t AutomataEvents::fibonacciWordLength (std::int64_t first, std::int64_t second, int index)
{
    if (index <= 0)
        return first;

    // The same recurrence as fibonacciWord, on lengths alone. Seeds of 1 and 3 bytes give 4, 7, 11
    // and so on, up to 199 at index 10; spaces count here although they give no bit.
    for (int i = 1; i < index; ++i)
    {
        const auto next = saturatingAdd (second, first);
        first = second;
        second = next;
    }

    return second;
}

std::string AutomataEvents::fibonacciWord (const std::string& first, const std::string& second, int index)
{
    if (index <= 0)
        return first;

    auto previous = first, current = second;

    // The newer word comes first: "0" and "0 1" give "0 10", then "0 100 1". The length grows
    // exponentially with the index, so generate() checks it before calling this.
    for (int i = 1; i < index; ++i)
    {
        auto next = current + previous;
        previous = std::move (current);
        current = std::move (next);
    }

    return current;
}

//==============================================================================
AutomataEvents AutomataEvents::generate (const std::vector<std::int32_t>& sequence, const AutomataSettingsData& s)
{
    AutomataEvents result;
    result.error = settingsError (s);

    if (result.failed() || sequence.empty())
        return result;

    const auto size = sequence.size();
    const auto d = s.eventDuration;
    const auto howMany = s.howManyElements;
    Walk walk { sequence, s.startingNoteMidics, s.startTime, s.lowestPitchOutput, s.highestPitchOutput };

    // The word of the Sturmian timing, refused when it would be absurdly long.
    const auto runsOfWord = [&] (int index, std::vector<Run>& runs) {
        if (fibonacciWordLength ((std::int64_t) s.firstFiboSeed.size(), (std::int64_t) s.secondFiboSeed.size(), index)
            > AutomataSettingsData::maxTimingWordLength)
        {
            result.error = NEEDS_TRANS ("The seeds are too long: the timing word would exceed 1000000 characters.");
            return false;
        }

        runs = cyclicRunLengths (bitsFromString (fibonacciWord (s.firstFiboSeed, s.secondFiboSeed, index)));
        return true;
    };

    if (s.hasConstantTiming() && s.isFinite())
    {
        // One event more than there are terms: the starting pitch, then one after each term. From
        // 60, the terms 2 and 3 give 60, 62, 65.
        for (std::size_t n = 0; n <= size; ++n)
        {
            walk.reflect();
            walk.emit (d);
            walk.time = walk.time + d;

            if (n < size)
                walk.stepBy (n);
        }
    }
    else if (s.hasConstantTiming())
    {
        // The first event sounds the starting pitch, so the last term is not used.
        for (std::int32_t k = 0; k < howMany; ++k)
        {
            if (k > 0)
            {
                // The sequence is not repeated here: a larger howMany still gives at most size + 1
                // events.
                if ((std::size_t) k - 1 >= size)
                    break;

                walk.stepBy ((std::size_t) k - 1);
            }

            walk.reflect();
            walk.emit (d);
            walk.time = walk.time + d;
        }
    }
    else if (s.isFinite())
    {
        std::vector<Run> runs;

        if (! runsOfWord (10, runs))
            return result;

        // Runs of ones are rests; the walk ends with the word's last run.
        std::size_t position = 0;

        // Runs of zeros and ones alternate, so 2 * size runs hold at most one note for each term.
        // The first note already has the first term applied, unlike with constant timing.
        for (std::size_t j = 0; j < 2 * size && j < runs.size(); ++j)
        {
            const auto duration = (float) runs[j].length * d;

            if (! runs[j].bit && position < size)
            {
                walk.stepBy (position++);
                walk.reflect();
                walk.emit (duration);
            }

            walk.time = walk.time + duration;
        }
    }
    else
    {
        std::vector<Run> runs;

        if (! runsOfWord (sturmianWordIndex (howMany), runs))
            return result;

        std::int64_t count = 0;

        // howMany counts runs, rests included, so 20 gives at most 10 notes.
        for (std::size_t i = 0; i < (std::size_t) std::max (howMany, 0) && i < runs.size(); ++i)
        {
            const auto duration = d * (float) runs[i].length;

            if (runs[i].bit)
            {
                // A rest lasts twice its run.
                walk.time = walk.time + duration;
            }
            else
            {
                // The first two notes both use term 0; after that the index follows count - 1 and
                // wraps at the sequence's end. The test for 0 keeps the index from going negative.
                walk.stepBy (count == 0 ? 0 : (std::size_t) ((count - 1) % (std::int64_t) size));
                walk.reflect();
                walk.emit (duration);
                ++count;
            }

            walk.time = walk.time + duration;
        }
    }

    result.events = std::move (walk.events);
    return result;
}
