#include "automata/Suite.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using Ints = std::vector<std::int64_t>;
constexpr auto additive = Suite::Operation::additive;
constexpr auto subtractive = Suite::Operation::subtractive;

// Every term gets modulus 12, the modulus mod12 and NaiveTable assume. An empty list is allowed
// and gives a suite without terms, which the failure tests rely on.
Suite makeSuite (const Ints& values, Suite::Operation op)
{
    std::vector<ModularInteger> terms;
    for (auto v : values)
        terms.emplace_back (BigInt (v), 12);
    return { std::move (terms), op };
}

// The modulus defaults to that of makeSuite; another one is passed only to provoke the mixed
// moduli failure.
Suite::Antecedent antecedent (std::int32_t column, std::int64_t value, std::int32_t modulus = 12)
{
    return { column, ModularInteger (BigInt (value), modulus) };
}

/** The entries by the closed formulas, one term at a time. */
Ints termsOf (const Suite& s, std::int32_t line, std::int32_t count)
{
    Ints values;
    for (std::int32_t j = 0; j < count; ++j)
        values.push_back (std::stoll (s.term (line, j).getValue().toString()));
    return values;
}

/** The entries of a whole line at once. */
Ints lineOf (const Suite& s, std::int32_t line, std::int32_t count)
{
    Ints values;
    for (auto& e : s.line (line, count))
        values.push_back (std::stoll (e.getValue().toString()));
    return values;
}

// Coefficients are not reduced modulo 12, so negative ones such as -4 come through. Each must fit
// in 64 bits, since std::stoll throws otherwise.
Ints asInts (const std::vector<BigInt>& values)
{
    Ints result;
    for (auto& v : values)
        result.push_back (std::stoll (v.toString()));
    return result;
}

// The remainder of a negative number is negative or zero in C++, so 12 is added before reducing
// again: -7 gives -7, then 5.
std::int64_t mod12 (std::int64_t x) { return ((x % 12) + 12) % 12; }

/** The table built row by row from its definition, for checking the engine:
    each line above 0 is found by trying all twelve values at column 0 and
    keeping the one that gives the antecedent its value. */
struct NaiveTable
{
    Ints terms;
    bool isAdditive;

    // Each entry needs its right neighbour, so the result is one column shorter than the row
    // given.
    Ints rowBelow (const Ints& row) const
    {
        Ints next;
        for (std::size_t j = 0; j + 1 < row.size(); ++j)
            next.push_back (mod12 (isAdditive ? row[j] + row[j + 1] : row[j + 1] - row[j]));
        return next;
    }

    // Solves the rule of rowBelow for the right neighbour, starting from a chosen entry at column
    // 0. Additive, below 1, 3, 8 and anchor 2 give 2, then 1 - 2 = 11, 3 - 11 = 4 and 8 - 4 = 4.
    // The result is one column longer than below.
    Ints rowAbove (const Ints& below, std::int64_t anchor) const
    {
        Ints row { anchor };
        for (std::size_t j = 0; j < below.size(); ++j)
            row.push_back (mod12 (isAdditive ? below[j] - row[j] : below[j] + row[j]));
        return row;
    }

    /** Rows from -antecedents.size() to maxLine, all cut to width columns. */
    std::map<int, Ints> rows (const std::vector<std::pair<int, int>>& antecedents, int maxLine, int width) const
    {
        // Each step down loses a column, so line maxLine still has wide - maxLine of them, more
        // than width. Antecedent columns must also stay under this number, because they index a
        // candidate row directly.
        const int wide = width + maxLine + (int) antecedents.size() + 64;
        Ints row;
        for (int j = 0; j < wide; ++j)
            row.push_back (mod12 (terms[(std::size_t) j % terms.size()]));

        std::map<int, Ints> table;
        table[0] = row;

        for (int c = 1; c <= maxLine; ++c)
            table[c] = rowBelow (table[c - 1]);

        for (std::size_t k = 0; k < antecedents.size(); ++k)
        {
            const auto [column, value] = antecedents[k];
            const auto& below = table[-(int) k];
            Ints found;

            // Raising the anchor by one moves any given column by one up or down, so over the
            // twelve anchors that column takes each value once and exactly one candidate fits.
            for (std::int64_t anchor = 0; anchor < 12 && found.empty(); ++anchor)
            {
                // Dropping the last entry makes up for the column rowAbove adds, so all lines from
                // 0 upwards keep the same width.
                auto candidate = rowAbove (Ints (below.begin(), below.end() - 1), anchor);
                if (candidate[(std::size_t) std::max (column, 0)] == mod12 (value))
                    found = candidate;
            }

            table[-(int) k - 1] = found;
        }

        // All rows are at least width long here, so this only cuts and never pads with zeros.
        for (auto& [line, entries] : table)
            entries.resize ((std::size_t) width);

        return table;
    }
};
} // namespace

TEST (Suite, WorkedExamplesOfTheTable)
{
    struct Case { const char* what; Suite::Operation op; std::vector<std::pair<int, int>> antecedents; int line; Ints expected; };
    const Case cases[] = {
        { "line 0 wraps around", additive, {}, 0, { 1, 3, 8, 2, 5, 1, 3 } },
        { "additive line 1", additive, {}, 1, { 4, 11, 10, 7, 6, 4, 11 } },
        { "additive line 2", additive, {}, 2, { 3, 9, 5, 1, 10, 3 } },
        { "subtractive line 1", subtractive, {}, 1, { 2, 5, 6, 3, 8, 2 } },
        { "subtractive line 2", subtractive, {}, 2, { 3, 1, 9, 5, 6, 3 } },
        { "antecedent (0, 2)", additive, { { 0, 2 } }, -1, { 2, 11, 4, 4, 10, 7, 6, 9, 11, 3 } },
        { "antecedent (5, 2)", additive, { { 5, 2 } }, -1, { 7, 6, 9, 11, 3, 2, 11, 4, 4, 10 } },
        { "antecedents (5, 2), (6, 2)", additive, { { 5, 2 }, { 6, 2 } }, -2, { 2, 5, 1, 8, 3, 0, 2, 9, 7, 9 } },
        { "subtractive antecedent (3, 7)", subtractive, { { 3, 7 } }, -1, { 7, 8, 11, 7, 9, 2, 3, 6 } },
        { "a negative column acts as 0", additive, { { -3, 2 } }, -1, { 2, 11, 4, 4, 10, 7 } },
        { "one antecedent too many is not read", additive, { { 0, 2 }, { 3, 5 } }, -1, { 2, 11, 4, 4, 10, 7 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto suite = makeSuite ({ 1, 3, 8, 2, 5 }, c.op);

        for (auto [column, value] : c.antecedents)
            suite.addAntecedent (antecedent (column, value));

        const auto n = (std::int32_t) c.expected.size();
        EXPECT_EQ (termsOf (suite, c.line, n), c.expected) << "closed formulas";
        EXPECT_EQ (lineOf (suite, c.line, n), c.expected) << "whole line";
    }

    // An anchor is the entry at column 0 of an antecedent's line, whichever column the antecedent
    // names: (5, 2) gives 7, the first entry of its line above.
    auto anchorsOf = [] (Suite::Operation op, std::vector<std::pair<int, int>> list) {
        auto suite = makeSuite ({ 1, 3, 8, 2, 5 }, op);
        for (auto [column, value] : list)
            suite.addAntecedent (antecedent (column, value));
        Ints anchors;
        for (auto& a : suite.getAnchors())
            anchors.push_back (std::stoll (a.getValue().toString()));
        return anchors;
    };

    EXPECT_EQ (anchorsOf (additive, { { 0, 2 } }), Ints { 2 });
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ (anchorsOf (additive, { { 5, 2 }, { 6, 2 } }), (Ints { 7, 2 }));
    EXPECT_EQ (anchorsOf (subtractive, { { 3, 7 } }), Ints { 7 });

    for (auto [op, value] : { std::pair { additive, 2 }, std::pair { subtractive, 0 } })
        EXPECT_EQ (lineOf (makeSuite ({ 7 }, op), 1, 4), Ints (4, value)) << "a single term";
}

TEST (Suite, CoefficientsOfALine)
{
    const auto add = makeSuite ({ 1, 3, 8, 2, 5 }, additive);
    const auto sub = makeSuite ({ 1, 3, 8, 2, 5 }, subtractive);

    EXPECT_EQ (asInts (add.lineCoefficients (3, 0)), (Ints { 1, 3, 3, 1 }));
    EXPECT_EQ (asInts (sub.lineCoefficients (3, 0)), (Ints { -1, 3, -3, 1 }));
    // With the anchors 7 and 2 of the antecedents (5, 2), (6, 2), entry 4 of line -2 is -4 * 7 + 1
    // * 2 from the anchors plus 3 * 1 - 2 * 3 + 1 * 8 from the terms: -21, which is 3 modulo 12,
    // as in the table of worked examples.
    EXPECT_EQ (asInts (add.anchorCoefficients (-2, 4)), (Ints { -4, 1 }));
    EXPECT_EQ (asInts (add.lineCoefficients (-2, 4)), (Ints { 3, -2, 1 }));
    EXPECT_EQ (asInts (sub.anchorCoefficients (-2, 4)), (Ints { 4, 1 }));
    EXPECT_EQ (asInts (sub.lineCoefficients (-2, 4)), (Ints { 3, 2, 1 }));
    EXPECT_TRUE (add.lineCoefficients (-2, -1).empty());

    // Values are compared as text because 100 choose 50 does not fit in 64 bits. An r below 0 or
    // above n gives 0.
    struct Binomial { std::int64_t n, r; const char* value; };
    const Binomial binomials[] = {
        { 5, 2, "10" }, { 5, -1, "0" }, { 5, 6, "0" }, { -1, -1, "0" }, { 0, 0, "1" },
        { 100, 50, "100891344545564193334812497256" },
    };

    for (auto& b : binomials)
        EXPECT_EQ (Suite::binomial (b.n, b.r).toString(), b.value) << b.n << " choose " << b.r;
}

// Any entry of the engine, by the closed formulas and by whole lines, equals
// the table built row by row from its definition, for both operations.
TEST (Suite, EntriesFollowTheRecurrence)
{
    // The fixed seed repeats the same rounds on every run, so a failing round number can be
    // reproduced.
    std::mt19937 rng (11);

    for (int round = 0; round < 60; ++round)
    {
        const bool isAdditive = round % 2 == 0;
        Ints terms ((std::size_t) (1 + rng() % 7));
        // Terms run from -20 to 19, so reduction of negative and large values is covered. The cast
        // comes before the subtraction, which would wrap around in the generator's unsigned type.
        for (auto& t : terms)
            t = (std::int64_t) (rng() % 40) - 20;

        std::vector<std::pair<int, int>> antecedents ((std::size_t) (rng() % 4));
        for (auto& [column, value] : antecedents)
        {
            // Columns run from -2 to 9: negative ones must act as 0, and those past the last term
            // make the terms repeat.
            column = (int) (rng() % 12) - 2;
            value = (int) (rng() % 30) - 10;
        }

        SCOPED_TRACE ("round " + std::to_string (round));
        auto suite = makeSuite (terms, isAdditive ? additive : subtractive);
        for (auto [column, value] : antecedents)
            suite.addAntecedent (antecedent (column, value));

        const int maxLine = 9, width = 14;
        const auto table = NaiveTable { terms, isAdditive }.rows (antecedents, maxLine, width);

        for (auto& [line, expected] : table)
        {
            EXPECT_EQ (termsOf (suite, line, width), expected) << "line " << line;
            EXPECT_EQ (lineOf (suite, line, width), expected) << "line " << line;
        }
    }
}

TEST (Suite, FailuresCarryTheirTexts)
{
    // ADD_FAILURE does not throw, so a missing exception is reported and the test goes on. An
    // exception of an unrelated type is not caught here and fails the whole test.
    const auto expectOutOfRange = [] (auto action, const char* text) {
        try
        {
            action();
            ADD_FAILURE() << "expected: " << text;
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ (e.what(), text);
        }
    };

    auto oneAnchor = makeSuite ({ 1, 3, 8, 2, 5 }, additive);
    oneAnchor.addAntecedent (antecedent (0, 2));
    expectOutOfRange ([&] { oneAnchor.term (-2, 0); }, Suite::missingAntecedentsMessage);
    expectOutOfRange ([&] { oneAnchor.line (-2, 1); }, Suite::missingAntecedentsMessage);
    EXPECT_TRUE (oneAnchor.line (-2, 0).empty()) << "no entry read, nothing missing";

    const auto empty = makeSuite ({}, additive);
    expectOutOfRange ([&] { empty[0]; }, Suite::emptySuiteMessage);
    expectOutOfRange ([&] { empty.term (0, 0); }, Suite::emptySuiteMessage);
    expectOutOfRange ([&] { empty.line (0, 1); }, Suite::emptySuiteMessage);

    // Without terms, entries that need none still come out.
    auto emptyWithAnchor = makeSuite ({}, additive);
    // At column 0 the antecedent's value is the anchor itself, so no term is read. Column 1 of
    // that line already needs the first term, hence the failure for two entries below.
    emptyWithAnchor.addAntecedent (antecedent (0, 5));
    EXPECT_EQ (termsOf (emptyWithAnchor, -1, 1), Ints { 5 });
    EXPECT_EQ (lineOf (emptyWithAnchor, -1, 1), Ints { 5 });
    expectOutOfRange ([&] { emptyWithAnchor.line (-1, 2); }, Suite::emptySuiteMessage);

    // A failed antecedent stays recorded, and the anchors stay as they were.
    auto failing = makeSuite ({}, subtractive);
    expectOutOfRange ([&] { failing.addAntecedent (antecedent (3, 1)); }, Suite::emptySuiteMessage);
    EXPECT_EQ (failing.getAntecedents().size(), 1u);
    EXPECT_TRUE (failing.getAnchors().empty());

    // Two different moduli meeting.
    auto mixed = makeSuite ({ 1, 3, 8 }, additive);
    // std::out_of_range is also a std::logic_error, so the text is what tells this failure from
    // the others.
    try
    {
        mixed.addAntecedent (antecedent (2, 1, 7));
        ADD_FAILURE() << "moduli 12 and 7 cannot meet";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ (e.what(), ModularInteger::mixedModuliMessage);
    }
}

TEST (Suite, AnAntecedentFixesItsEntry)
{
    for (auto op : { additive, subtractive })
    {
        auto suite = makeSuite ({ 4, 9, 1 }, op);

        for (int k = 0; k < 6; ++k)
        {
            // Columns 1, 4, 7 up to 16 soon pass the three terms, and values from -7 to 18 need
            // reducing: the first, -7, must read back as 5.
            const int column = 3 * k + 1, value = 5 * k - 7;
            suite.addAntecedent (antecedent (column, value));
            EXPECT_EQ (suite.term (-(k + 1), column).getValue(), BigInt (mod12 (value)));
            // Asking for column + 1 entries makes the last one the antecedent's own.
            EXPECT_EQ (lineOf (suite, -(k + 1), column + 1).back(), mod12 (value));
        }
    }
}
