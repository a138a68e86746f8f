/*
 * Checks how a sequence of steps becomes timed, pitched events, and how unusable settings are
 * turned away. The walks call generate with small sequences whose events can be worked out by
 * hand, then with long ones where the number of events matters. The word tests look at the steps
 * beneath a STURMIAN walk: seeds are joined into a word, the word is read as bits, and the bits
 * are grouped into runs. A refusal shows as a text in error with no events.
 */
#include "automata/AutomataEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Runs = std::vector<AutomataEvents::Run>;
using Bits = std::vector<bool>;

AutomataSettingsData walkSettings (const char* type, const char* timing, float start = 60.0f, int howMany = 20)
{
    AutomataSettingsData s;
    s.suiteType = type;
    s.timeDistributionType = timing;
    s.startingNoteMidics = start;
    s.howManyElements = howMany;
    return s;
}

struct Expected { float time, pitch, duration; };

void expectEvents (const AutomataEvents& result, const std::vector<Expected>& expected)
{
    EXPECT_EQ (result.error, "");
    // A failed ASSERT leaves this helper only, which keeps the loop from indexing past the shorter
    // list; the calling test goes on.
    ASSERT_EQ (result.events.size(), expected.size());

    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("event " + std::to_string (i));
        EXPECT_FLOAT_EQ (result.events[i].time, expected[i].time);
        EXPECT_FLOAT_EQ (result.events[i].pitch, expected[i].pitch);
        EXPECT_FLOAT_EQ (result.events[i].duration, expected[i].duration);
    }
}
} // namespace

// The reflection case in numbers: 94 + 4 = 98 passes the highest pitch, about 95.213, and comes
// back as 2 * 95.213097 - 98 = 92.426194. The next step of 4 is then taken downwards, to
// 88.426194.
TEST (AutomataEvents, WorkedWalks)
{
    const auto constantFinite = walkSettings ("FINITE", "CONSTANT");
    const auto a = AutomataEvents::generate ({ 2, 3 }, constantFinite);
    // A finite constant walk has one event more than terms: 60, 60 + 2 = 62, 62 + 3 = 65. The
    // count of 20 in the settings plays no part.
    expectEvents (a, { { 0.0f, 60, 0.25f }, { 0.25f, 62, 0.25f }, { 0.5f, 65, 0.25f } });
    // The third slot starts at 0.5, so the sound ends at 0.5 + 0.99 * 0.25 = 0.7475.
    EXPECT_FLOAT_EQ (a.events[2].endTime(), 0.7475f) << "a note sounds for 99 % of its slot";

    // Reflected from the highest pitch, the walk turns down.
    expectEvents (AutomataEvents::generate ({ 4, 4 }, walkSettings ("FINITE", "CONSTANT", 94.0f)),
                  { { 0.0f, 94, 0.25f }, { 0.25f, 92.426194f, 0.25f }, { 0.5f, 88.426194f, 0.25f } });

    // Periodic: the last term is not used.
    expectEvents (AutomataEvents::generate ({ 2, 3, 1, 5 }, walkSettings ("PERIODIC", "CONSTANT", 60.0f, 4)),
                  { { 0.0f, 60, 0.25f }, { 0.25f, 62, 0.25f }, { 0.5f, 65, 0.25f }, { 0.75f, 66, 0.25f } });

    // Sturmian and periodic: word 0 1 0 0 1; a rest lasts twice its run.
    expectEvents (AutomataEvents::generate ({ 5, 7, 1, 2, 3 }, walkSettings ("PERIODIC", "STURMIAN", 60.0f, 5)),
                  { { 0.0f, 65, 0.25f }, { 0.75f, 70, 0.5f }, { 1.75f, 77, 0.25f } });

    // Sturmian and finite: the first event is one step from the start.
    const auto c = AutomataEvents::generate ({ 1, 1, 1 }, walkSettings ("FINITE", "STURMIAN"));
    ASSERT_EQ (c.events.size(), 3u);
    EXPECT_FLOAT_EQ (c.events[0].pitch, 61.0f);
    EXPECT_FLOAT_EQ (c.events[0].time, 0.0f);

    EXPECT_TRUE (AutomataEvents::generate ({}, constantFinite).events.empty()) << "no sequence, no event";
}

TEST (AutomataEvents, WordsAndRuns)
{
    struct BitsCase { const char* text; Bits bits; };
    // Blanks are dropped. A character that is neither 0 nor 1 repeats the bit before it, or gives
    // 0 when it comes first: the x in "0 1x 0" reads as 1, the x in "x1" as 0.
    const BitsCase bitCases[] = {
        { "0 1x 0", { 0, 1, 1, 0 } }, { "x1", { 0, 1 } }, { "", {} }, { "   ", {} },
        { "\xc3\xa9" "1", { 0, 1 } },   // a two-byte character is one character
        { "1\t0", { 1, 1, 0 } },        // white space other than the blank counts
    };

    for (auto& c : bitCases)
        EXPECT_EQ (AutomataEvents::bitsFromString (c.text), c.bits) << '"' << c.text << '"';

    struct RunsCase { Bits bits; Runs runs; };
    // Each run is a length and its bit. The values match three copies of the word laid end to end,
    // less the last run: 0 1 three times has six runs, of which five remain. A word of equal bits
    // is one single run, so nothing is left.
    const RunsCase runCases[] = {
        { { 0, 0, 1 }, { { 2, 0 }, { 1, 1 }, { 2, 0 }, { 1, 1 }, { 2, 0 } } },
        { { 0, 1 }, { { 1, 0 }, { 1, 1 }, { 1, 0 }, { 1, 1 }, { 1, 0 } } },
        { { 1, 1 }, {} },
        { {}, {} },
    };

    for (auto& c : runCases)
        EXPECT_EQ (AutomataEvents::cyclicRunLengths (c.bits), c.runs);

    // Each word is the one before it followed by the one before that, joined without a blank: "0
    // 1" + "0" = "0 10", then "0 10" + "0 1" = "0 100 1".
    EXPECT_EQ (AutomataEvents::fibonacciWord ("0", "0 1", 3), "0 100 1");
    EXPECT_EQ (AutomataEvents::fibonacciWord ("0", "0 1", 0), "0");

    const auto f10 = AutomataEvents::bitsFromString (AutomataEvents::fibonacciWord ("0", "0 1", 10));
    EXPECT_EQ (f10.size(), 144u);
    EXPECT_EQ (AutomataEvents::cyclicRunLengths (f10).size(), 330u);

    struct WordCase { int howMany, index; std::size_t bits; };
    // The index is the first, from 1 up, whose default word has at least as many bits as asked
    // for: 20 fits the 21 bits of word 6, while 22 needs the 34 bits of word 7.
    const WordCase words[] = { { 1, 1, 2 }, { 2, 1, 2 }, { 3, 2, 3 }, { 5, 3, 5 }, { 20, 6, 21 }, { 22, 7, 34 },
                               { 0, 1, 2 }, { -5, 1, 2 }, { 10000, 19, 10946 } };

    for (auto& w : words)
    {
        SCOPED_TRACE (w.howMany);
        EXPECT_EQ (AutomataEvents::sturmianWordIndex (w.howMany), w.index);
        EXPECT_EQ (AutomataEvents::bitsFromString (AutomataEvents::fibonacciWord ("0", "0 1", w.index)).size(), w.bits);
    }

    struct FibCase { int n; std::int64_t value; };
    // Number 92 is the last that fits 64 signed bits; from 93 on the result stays at the largest
    // value instead of wrapping. A negative index comes back unchanged.
    const FibCase fibs[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 10, 55 }, { 46, 1836311903 }, { 47, 2971215073 },
                             { 92, 7540113804746346429 }, { 93, std::numeric_limits<std::int64_t>::max() },
                             { 100000, std::numeric_limits<std::int64_t>::max() }, { -5, -5 } };

    for (auto& f : fibs)
        EXPECT_EQ (AutomataEvents::fibonacci (f.n), f.value) << f.n;
}

// Runs of the word fewer than the walk asks for end it at the last run.
TEST (AutomataEvents, SturmianWalksEndWithTheirWord)
{
    // Only runs of zeros sound, so about half the runs become events. The finite case with 200
    // terms stops at 165, half of the 330 runs counted for word 10 above.
    struct Case { const char* what; const char* type; const char* first; const char* second; int howMany; std::size_t terms, events; };
    const Case cases[] = {
        { "finite, seeds all ones", "FINITE", "1", "1 1", 20, 5, 0 },
        { "finite, seeds all zeros", "FINITE", "0", "0", 20, 5, 0 },
        { "finite, 200 terms, default seeds", "FINITE", "0", "0 1", 20, 200, 165 },
        { "periodic, seeds all ones", "PERIODIC", "1", "1", 50, 50, 0 },
        { "periodic, 10000 events", "PERIODIC", "0", "0 1", 10000, 10000, 5000 },
        { "periodic, long seeds", "PERIODIC", "0 1 1 0 1 0 0 1", "1 0 0 1 0 1", 10000, 10000, 5000 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto s = walkSettings (c.type, "STURMIAN", 60.0f, c.howMany);
        s.firstFiboSeed = c.first;
        s.secondFiboSeed = c.second;
        const auto result = AutomataEvents::generate (std::vector<std::int32_t> (c.terms, 1), s);
        EXPECT_EQ (result.error, "");
        EXPECT_EQ (result.events.size(), c.events);

        for (auto& e : result.events)
        {
            ASSERT_TRUE (std::isfinite (e.time) && std::isfinite (e.pitch));
            ASSERT_GT (e.duration, 0.0f);
        }
    }
}

TEST (AutomataEvents, UnusableSettingsAreRefused)
{
    const std::string duration = "The duration of each event must be above 0 and at most 3600 seconds.";
    const std::string start = "The start time must lie between 0 and 3600 seconds.";
    const std::string note = "The starting note must lie between 31.35 and 95.21 midics.";
    const std::string band = "The lowest and highest pitch outputs must be numbers, the lowest not above the highest.";

    // Each change spoils settings that are otherwise usable, so the message can come from that one
    // value. The cases that are not a number matter because every ordered comparison with NaN is
    // false, and a plain "below or above" test would let them through.
    struct Case { const char* what; void (*change) (AutomataSettingsData&); std::string error; };
    const Case cases[] = {
        { "duration 0", [] (auto& s) { s.eventDuration = 0.0f; }, duration },
        { "negative duration", [] (auto& s) { s.eventDuration = -1.0f; }, duration },
        { "duration not a number", [] (auto& s) { s.eventDuration = std::numeric_limits<float>::quiet_NaN(); }, duration },
        { "infinite duration", [] (auto& s) { s.eventDuration = std::numeric_limits<float>::infinity(); }, duration },
        { "duration past the time axis", [] (auto& s) { s.eventDuration = 3601.0f; }, duration },
        { "start time not a number", [] (auto& s) { s.startTime = std::numeric_limits<float>::quiet_NaN(); }, start },
        { "negative start time", [] (auto& s) { s.startTime = -1.0f; }, start },
        { "starting note not a number", [] (auto& s) { s.startingNoteMidics = std::numeric_limits<float>::quiet_NaN(); }, note },
        { "starting note far away", [] (auto& s) { s.startingNoteMidics = 1.0e6f; }, note },
        { "band upside down", [] (auto& s) { s.lowestPitchOutput = 80.0f; s.highestPitchOutput = 40.0f; }, band },
        { "band not a number", [] (auto& s) { s.highestPitchOutput = std::numeric_limits<float>::infinity(); }, band },
        { "count in the billions", [] (auto& s) { s.suiteType = "PERIODIC"; s.howManyElements = 2000000000; },
          "The number of elements may be at most 10000." },
        { "seeds too long", [] (auto& s) { s.suiteType = "PERIODIC"; s.timeDistributionType = "STURMIAN";
                                           // Word 19 serves 10000 elements and holds the second
                                           // seed 4181 times, so 1000 characters there already
                                           // make over four million.
                                           s.howManyElements = 10000; s.secondFiboSeed = std::string (1000, '1'); },
          "The seeds are too long: the timing word would exceed 1000000 characters." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto s = walkSettings ("FINITE", "CONSTANT");
        c.change (s);
        const auto result = AutomataEvents::generate ({ 1, 2, 3 }, s);
        EXPECT_EQ (result.error, c.error);
        EXPECT_TRUE (result.events.empty());
    }
}
