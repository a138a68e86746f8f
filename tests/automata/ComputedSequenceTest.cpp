/*
 * Checks how a line of an automaton is computed from a suite of numbers, with results modulo 12.
 * Positive lines combine neighbouring terms, while negative lines go the other way and need a
 * start value and the column where it is placed. The tests hand complete settings to `compute` and
 * compare the terms, the error text and the amount of work, and check separately how the suite's
 * text is read. Refused settings come back as an error text with no terms, not as an exception.
 */
#include "automata/ComputedSequence.h"
#include "automata/Suite.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace
{
using Terms = std::vector<std::int32_t>;

// The defaults are the suite 1 3 8 2 5, column 0, 20 elements and value 2, so a case spells out
// little more than what it varies. The number of elements matters for periodic suites; a finite
// result takes its length from the suite and the line.
AutomataSettingsData settings (const char* op, const char* type, int line, int column = 0, int howMany = 20,
                               const char* suite = "1 3 8 2 5", std::int32_t value = 2)
{
    AutomataSettingsData s;
    s.operationType = op;
    s.suiteType = type;
    s.choosenLine = line;
    s.columnConstraint = column;
    s.howManyElements = howMany;
    s.suite = suite;
    s.valueConstraint = value;
    return s;
}

std::string repeated (const char* word, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += word;
    return text;
}
} // namespace

TEST (ComputedSequence, WorkedExamples)
{
    struct Case { AutomataSettingsData s; Terms expected; };
    const Case cases[] = {
        { settings ("ADD", "FINITE", 1), { 4, 11, 10, 7 } },
        { settings ("SUB", "FINITE", 1), { 2, 5, 6, 3 } },
        { settings ("ADD", "FINITE", 0), { 1, 3, 8, 2, 5 } },
        { settings ("ADD", "FINITE", 2), { 3, 9, 5 } },
        { settings ("ADD", "FINITE", 5), {} },
        { settings ("ADD", "FINITE", 9), {} },
        { settings ("ADD", "FINITE", -1), { 2, 11, 4, 4, 10, 7 } },
        { settings ("SUB", "FINITE", -1), { 2, 3, 6, 2, 4, 9 } },
        { settings ("ADD", "FINITE", -1, 3), { 4, 9, 6, 2, 0, 5 } },
        { settings ("ADD", "PERIODIC", 1, 0, 10), { 4, 11, 10, 7, 6, 4, 11, 10, 7, 6 } },
        { settings ("SUB", "PERIODIC", 1, 0, 10), { 2, 5, 6, 3, 8, 2, 5, 6, 3, 8 } },
        { settings ("ADD", "PERIODIC", -1, 0, 10), { 2, 11, 4, 4, 10, 7, 6, 9, 11, 3 } },
        { settings ("ADD", "PERIODIC", -2, 0, 10), { 2, 0, 11, 5, 11, 11, 8, 10, 11, 0 } },
        { settings ("SUB", "PERIODIC", -2, 0, 10), { 2, 4, 7, 1, 3, 7, 4, 2, 3, 0 } },
        { settings ("ADD", "PERIODIC", -2, 7, 10), { 2, 5, 1, 8, 3, 0, 2, 9, 7, 9 } },
        { settings ("ADD", "FINITE", 0, 0, 20, "13 -1 24"), { 1, 11, 0 } },
        // Any operation but "SUB" adds, any type but "FINITE" is periodic.
        { settings ("add", "FINITE", 1), { 4, 11, 10, 7 } },
        { settings ("SUB", "periodic", 1, 0, 3), { 2, 5, 6 } },
        { settings ("ADD", "PERIODIC", 1, 0, 0), {} },
        { settings ("ADD", "PERIODIC", 1, 0, -4), {} },
        // The value is taken modulo 12, and a negative column places antecedent k at N + k.
        { settings ("ADD", "FINITE", -1, 0, 20, "1 3 8 2 5", 14), { 2, 11, 4, 4, 10, 7 } },
        { settings ("ADD", "FINITE", -1, 0, 20, "1 3 8 2 5", -1), { 11, 2, 1, 7, 7, 10 } },
        { settings ("ADD", "PERIODIC", -2, -1, 10), { 2, 5, 1, 8, 3, 0, 2, 9, 7, 9 } },
        { settings ("ADD", "FINITE", -1, 0, 20, "1 3 8 2 5", 16777214), { 2, 11, 4, 4, 10, 7 } },
        // Without terms, the entries that need none.
        { settings ("ADD", "FINITE", 0, 0, 20, ""), {} },
        { settings ("ADD", "FINITE", -1, 0, 20, "x"), { 2 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.s.operationType + " " + c.s.suiteType + " line " + std::to_string (c.s.choosenLine)
                      + " column " + std::to_string (c.s.columnConstraint) + " \"" + c.s.suite + "\"");
        const auto result = ComputedSequence::compute (c.s);
        // Empty results are valid too, so the error is checked apart from the terms.
        EXPECT_EQ (result.error, "");
        EXPECT_EQ (result.terms, c.expected);
    }
}

TEST (ComputedSequence, ReadsTheNumbersUpToTheFirstOtherWord)
{
    // Reading ends at the first thing that is not a 32-bit number, and what came before is kept:
    // "4,5" gives 4 and "3x 5" gives 3. A number out of range ends it as well and is not clamped,
    // so "2147483648 1" gives nothing, although 2147483647 is accepted.
    struct Case { const char* text; Terms expected; };
    const Case cases[] = {
        { "1 3 x 5", { 1, 3 } }, { "4,5", { 4 } }, { "3x 5", { 3 } }, { "", {} }, { "  -3\t+4\n7 ", { -3, 4, 7 } },
        { "2147483647 1", { 2147483647, 1 } }, { "2147483648 1", {} }, { "-2147483648", { INT_MIN } },
        { "5 -2147483649 6", { 5 } },
    };

    for (auto& c : cases)
        EXPECT_EQ (ComputedSequence::readTerms (c.text), c.expected) << '"' << c.text << '"';
}

// Settings typed by a user or read from a file: each one ends with a result
// or an error, after a bounded amount of work, and none ends the program.
TEST (ComputedSequence, HostileSettingsEndWithAnErrorOrABoundedResult)
{
    // Four times 1000 lines of 10000 elements, the largest line and count the settings accept.
    constexpr std::uint64_t workBound = 40000000;
    // Exactly 10000 terms, the most allowed. Since the text ends in a space, appending "1" adds a
    // term of its own and makes 10001.
    const auto longSuite = repeated ("7 ", 10000);

    // `error` is the exact text expected, empty for success, and `size` is the number of terms, 0
    // whenever there is an error.
    struct Case { const char* what; AutomataSettingsData s; std::string error; std::size_t size; };
    const Case cases[] = {
        { "finite line -2", settings ("ADD", "FINITE", -2), Suite::missingAntecedentsMessage, 0 },
        { "no terms, column 1", settings ("ADD", "FINITE", 0, 1, 20, ""), Suite::emptySuiteMessage, 0 },
        { "no terms, periodic", settings ("ADD", "PERIODIC", 1, 0, 5, "x"), Suite::emptySuiteMessage, 0 },
        { "no terms, above line 0", settings ("SUB", "PERIODIC", -2, 0, 3, ""), Suite::emptySuiteMessage, 0 },
        { "line in the billions", settings ("ADD", "FINITE", 2000000000), "The chosen line must lie between -1000 and 1000.", 0 },
        { "line 1001", settings ("ADD", "PERIODIC", 1001), "The chosen line must lie between -1000 and 1000.", 0 },
        { "lowest line", settings ("ADD", "PERIODIC", INT_MIN), "The chosen line must lie between -1000 and 1000.", 0 },
        { "periodic line -100000", settings ("SUB", "PERIODIC", -100000), "The chosen line must lie between -1000 and 1000.", 0 },
        { "huge finite column", settings ("ADD", "FINITE", -1, INT_MAX), "The column constraint may be at most 10000.", 0 },
        { "count in the billions", settings ("ADD", "PERIODIC", 1, 0, 2000000000), "The number of elements may be at most 10000.", 0 },
        { "count 10001", settings ("ADD", "PERIODIC", -3, 0, 10001), "The number of elements may be at most 10000.", 0 },
        { "largest value", settings ("ADD", "FINITE", 1, 0, 20, "1 2", INT_MAX), "", 1 },
        { "lowest value", settings ("SUB", "FINITE", 1, 0, 20, "1 2", INT_MIN), "", 1 },
        { "10001 terms", settings ("ADD", "FINITE", 1, 0, 20, (longSuite + "1").c_str()), "The suite may hold at most 10000 numbers.", 0 },
        // The largest settings allowed.
        { "finite line 1000 of 10000 terms", settings ("SUB", "FINITE", 1000, 0, 20, longSuite.c_str()), "", 9000 },
        { "finite line -1, column 10000", settings ("ADD", "FINITE", -1, 10000), "", 6 },
        { "periodic line -1000, 10000 elements", settings ("ADD", "PERIODIC", -1000, 10000, 10000, longSuite.c_str()), "", 10000 },
        { "periodic line 1000, 10000 elements", settings ("SUB", "PERIODIC", 1000, 10000, 10000, longSuite.c_str()), "", 10000 },
        { "periodic line -1000, lowest column", settings ("ADD", "PERIODIC", -1000, INT_MIN, 10000), "", 10000 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = ComputedSequence::compute (c.s);
        EXPECT_EQ (result.error, c.error);
        EXPECT_EQ (result.terms.size(), c.size);
        // Checked for refused settings as well, so a refusal must not come after a long
        // computation.
        EXPECT_LE (result.work, workBound);

        // Whatever the operation and the size of the start value, a term must be reduced to 0 to
        // 11. The assertion stops at the first one that is not.
        for (auto t : result.terms)
            ASSERT_TRUE (t >= 0 && t < 12);
    }
}
