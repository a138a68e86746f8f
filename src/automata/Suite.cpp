#include "automata/Suite.h"

#include <algorithm>
#include <stdexcept>

namespace
{
// The remainder of a negative odd number is -1, so the test is against 0 and not 1.
bool isOdd (std::int64_t x) noexcept { return x % 2 != 0; }

/** A value known to fit in 64 bits (a residue of a 32-bit modulus). */
std::int64_t smallValue (const BigInt& v) noexcept
{
    std::int64_t result = 0;
    const auto& limbs = v.getLimbs();

    for (auto i = limbs.size(); i-- > 0;)
        result = result * BigInt::base + limbs[i];

    return v.getSign() * result;
}
} // namespace

Suite::Suite (std::vector<ModularInteger> newTerms, Operation op)
    : terms (std::move (newTerms)), operation (op)
{
    // The row walk works on residues of one modulus; without terms that
    // modulus comes from the first antecedent.
    if (! terms.empty())
    {
        residueModulus = terms.front().getModulus();

        // Once a mismatch sets the modulus to 0, no later term can raise it again, so one
        // differing term is enough to rule out the walk.
        for (auto& t : terms)
            if (t.getModulus() != residueModulus)
                residueModulus = 0;

        walkEnabled = residueModulus != 0;

        if (walkEnabled)
            for (auto& t : terms)
                termResidues.push_back (smallValue (t.getValue()));
    }
}

const ModularInteger& Suite::operator[] (std::int64_t i) const
{
    if (terms.empty())
        throw std::out_of_range (emptySuiteMessage);

    const auto n = (std::int64_t) terms.size();
    // The second remainder handles negative indices: with 4 terms, -1 becomes 3.
    return terms[(std::size_t) (((i % n) + n) % n)];
}

BigInt Suite::binomial (std::int64_t n, std::int64_t r)
{
    const auto t = std::min (r, n - r);

    // This covers r below 0, r above n and a negative n, for which the coefficient is 0. The other
    // methods rely on it for columns outside a sum.
    if (t < 0)
        return {};

    BigInt result (1);

    for (std::int64_t j = 0; j < t; ++j)
    {
        const auto factor = n - j;
        result = factor <= INT32_MAX ? result * (std::int32_t) factor : result * BigInt (factor);
        // Multiplying before dividing keeps the division exact, since the result is then the
        // binomial of n over j + 1. For 5 over 2 it runs 1, 5, 10.
        result = result / (std::int32_t) (j + 1);
    }

    return result;
}

// Without coefficients the start value comes back and the terms are not touched, so this works for
// an empty suite too. A start with modulus 0 takes on the modulus of the terms.
ModularInteger Suite::weightedSum (const std::vector<BigInt>& coefficients, std::int64_t firstIndex,
                                   const ModularInteger& start) const
{
    auto sum = start;

    for (std::size_t k = 0; k < coefficients.size(); ++k)
    {
        const auto& t = (*this)[firstIndex + (std::int64_t) k];
        sum = sum + ModularInteger (coefficients[k] * t.getValue(), t.getModulus());
        ++workDone;
    }

    return sum;
}

std::vector<BigInt> Suite::lineCoefficients (std::int32_t line, std::int32_t column) const
{
    std::vector<BigInt> coefficients;

    if (line >= 0)
    {
        for (std::int64_t k = 0; k <= line; ++k)
        {
            const bool negative = ! isAdditive() && isOdd (line - k);
            const auto c = binomial (line, k);
            coefficients.push_back (negative ? -c : c);
        }
    }
    else
    {
        const auto m = -(std::int64_t) line;

        for (std::int64_t i = 0; i <= (std::int64_t) column - m; ++i)
        {
            const bool negative = isAdditive() && isOdd (i + column + m);
            const auto c = binomial ((std::int64_t) column - i - 1, m - 1);
            coefficients.push_back (negative ? -c : c);
        }
    }

    return coefficients;
}

// Weight k belongs to anchors[k], the anchor of line -(k + 1). At column 0 all weights are 0
// except the last, which is 1, so the entry there is the line's own anchor.
std::vector<BigInt> Suite::anchorCoefficients (std::int32_t line, std::int32_t column) const
{
    std::vector<BigInt> coefficients;
    const auto m = -(std::int64_t) line;

    for (std::int64_t k = 0; k < m; ++k)
    {
        const bool negative = isAdditive() && isOdd (m - 1 - k + column);
        const auto c = binomial (column, m - 1 - k);
        coefficients.push_back (negative ? -c : c);
    }

    return coefficients;
}

void Suite::throwIfMissingAntecedents (std::int64_t line) const
{
    if ((std::int64_t) anchors.size() < -line)
        throw std::out_of_range (missingAntecedentsMessage);
}

ModularInteger Suite::term (std::int32_t line, std::int32_t column) const
{
    if (line >= 0)
        return weightedSum (lineCoefficients (line, column), column, {});

    throwIfMissingAntecedents (line);

    ModularInteger anchorPart;
    const auto weights = anchorCoefficients (line, column);

    for (std::size_t k = 0; k < weights.size(); ++k)
    {
        anchorPart = anchorPart + ModularInteger (weights[k] * anchors[k].getValue(), anchors[k].getModulus());
        ++workDone;
    }

    return anchorPart + weightedSum (lineCoefficients (line, column), 0, {});
}

//==============================================================================
std::int64_t Suite::folded (std::int64_t x) const noexcept
{
    // x is a sum or difference of two residues, less than two moduli away.
    if (residueModulus > 0)
        return x >= residueModulus ? x - residueModulus : (x < 0 ? x + residueModulus : x);

    // A negative modulus keeps its residues at or below 0, where the single correction above does
    // not apply, so the general remainder is taken.
    return reduced (x);
}

std::int64_t Suite::reduced (std::int64_t x) const noexcept
{
    // The residue on the modulus's side of 0, as ModularInteger reduces.
    const auto r = x % residueModulus;
    // With modulus 12, -4 becomes 8; with modulus -12, 5 becomes -7. A remainder of 0 stays 0
    // under either sign.
    return r != 0 && ((r < 0) != (residueModulus < 0)) ? r + residueModulus : r;
}

std::vector<std::int64_t> Suite::rowZero (std::int64_t width) const
{
    // This comes before the test for terms, so an empty suite can still supply a row of no columns
    // to rowAbove().
    if (width <= 0)
        return {};

    if (terms.empty())
        throw std::out_of_range (emptySuiteMessage);

    std::vector<std::int64_t> row ((std::size_t) width);
    const auto n = termResidues.size();

    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = termResidues[j % n];

    workDone += row.size();
    return row;
}

std::vector<std::int64_t> Suite::stepDown (const std::vector<std::int64_t>& above, std::int64_t anchor) const
{
    // The line below is known, and so is this line's first entry: every next
    // entry follows from the two it was combined with.
    std::vector<std::int64_t> row (above.size() + 1);
    row[0] = anchor;

    for (std::size_t j = 0; j < above.size(); ++j)
        row[j + 1] = folded (isAdditive() ? above[j] - row[j] : above[j] + row[j]);

    workDone += row.size();
    return row;
}

std::vector<std::int64_t> Suite::rowAbove (std::int64_t level, std::int64_t width) const
{
    // Each line above needs one column fewer of the line below it.
    auto row = rowZero (width - level);

    // For level 3 and width 5 the rows have 2, 3, 4 and 5 entries. For width 1 they stay empty
    // until the last step, which yields the anchor alone, so no terms are needed while the width
    // does not exceed the level.
    for (std::int64_t k = 1; k <= level; ++k)
        row = width - level + k > 0 ? stepDown (row, anchorResidues[(std::size_t) k - 1])
                                    : std::vector<std::int64_t>();

    return row;
}

const std::vector<std::int64_t>& Suite::cachedRowAbove (std::int64_t level, std::int64_t width) const
{
    if (cachedRowLevel != level || (std::int64_t) cachedRow.size() < width)
    {
        // Grow by doubling, so that widening a little at a time stays cheap;
        // without terms only the columns that need none can be had.
        auto target = width;

        if (cachedRowLevel == level && ! terms.empty())
            target = std::max (width, 2 * (std::int64_t) cachedRow.size());

        // If rowAbove() throws, the old row and its level are still in place and still match.
        cachedRow = rowAbove (level, target);
        cachedRowLevel = level;
    }

    return cachedRow;
}

std::vector<ModularInteger> Suite::line (std::int32_t lineNumber, std::int32_t count) const
{
    if (count <= 0)
        return {};

    if (lineNumber < 0)
        throwIfMissingAntecedents (lineNumber);
    else if (terms.empty())
        throw std::out_of_range (emptySuiteMessage);

    std::vector<ModularInteger> entries;

    // Without a shared modulus each entry is computed on its own from the binomial sums.
    if (! walkEnabled || residueModulus == 0)
    {
        for (std::int32_t j = 0; j < count; ++j)
            entries.push_back (term (lineNumber, j));

        return entries;
    }

    std::vector<std::int64_t> row;

    if (lineNumber >= 0)
    {
        row = rowZero ((std::int64_t) count + lineNumber);

        for (std::int32_t c = 0; c < lineNumber; ++c)
        {
            // Going left to right allows the update in place, since row[j + 1] still holds the old
            // line when it is read. The last entry has no right neighbour and is dropped.
            for (std::size_t j = 0; j + 1 < row.size(); ++j)
                row[j] = folded (isAdditive() ? row[j] + row[j + 1] : row[j + 1] - row[j]);

            row.pop_back();
            workDone += row.size();
        }
    }
    else
    {
        const auto level = -(std::int64_t) lineNumber;
        // The cached row may be wider than asked for; the loop below copies just the first count
        // entries.
        row = cachedRowLevel == level && (std::int64_t) cachedRow.size() >= count ? cachedRow
                                                                                   : rowAbove (level, count);
    }

    for (std::int32_t j = 0; j < count; ++j)
        entries.emplace_back (BigInt (row[(std::size_t) j]), residueModulus);

    return entries;
}

//==============================================================================
void Suite::addAntecedent (const Antecedent& antecedent)
{
    antecedents.push_back (antecedent);

    if (walkEnabled)
    {
        const auto m = antecedent.value.getModulus();

        if (residueModulus == 0)
            residueModulus = m;

        // A plain value or a second modulus ends the walk for good, as nothing sets the flag
        // again.
        walkEnabled = m != 0 && m == residueModulus;
    }

    if (! walkEnabled)
    {
        anchors.push_back (anchorByFormula (antecedent));
        // No level is -1, so this marks the cache as unusable.
        cachedRowLevel = -1;
        return;
    }

    const auto anchor = anchorByWalk (antecedent);
    const auto level = (std::int64_t) anchors.size();
    // The anchors are stored in full during the walk as well: throwIfMissingAntecedents() counts
    // them, and term() needs them all if a later antecedent ends the walk.
    anchors.push_back (anchor);
    anchorResidues.push_back (smallValue (anchor.getValue()));

    if (cachedRowLevel == level)
    {
        cachedRow = stepDown (cachedRow, anchorResidues.back());
        cachedRowLevel = level + 1;
    }
    else
    {
        cachedRowLevel = -1;
    }
}

// The placeholder anchor is needed because term() refuses a line with fewer anchors than its
// height. It is removed on each way out, so a failure leaves the anchors as they were.
ModularInteger Suite::anchorByFormula (const Antecedent& antecedent)
{
    const auto line = -(std::int64_t) (anchors.size() + 1);
    const auto x = antecedent.index;

    // The new line's entry at x is linear in its anchor: compute it with the
    // anchor at 0, then solve for the anchor.
    anchors.emplace_back();
    ModularInteger withoutAnchor;

    try
    {
        withoutAnchor = term ((std::int32_t) line, x);
    }
    catch (const std::out_of_range& e)
    {
        anchors.pop_back();
        throw std::out_of_range (e.what());
    }
    catch (...)
    {
        anchors.pop_back();
        throw;
    }

    anchors.pop_back();

    // The line's own anchor has weight -1 at odd columns of an additive suite and 1 otherwise.
    // Either is its own inverse, so multiplying by it solves for the anchor. Modulo 12 with first
    // term 3, a value of 7 at column 1 gives 7 - 3 = 4, negated to 8, and 3 - 8 folds back to 7.
    const int sign = isAdditive() && x >= 0 && isOdd (x) ? -1 : 1;
    const auto& v = antecedent.value;
    const ModularInteger difference (v.getValue() - withoutAnchor.getValue(),
                                     ModularInteger::commonModulus (withoutAnchor.getModulus(), v.getModulus()));
    return { difference.getValue() * sign, difference.getModulus() };
}

// Reverses stepDown() from the fixed column to column 0, in x cheap steps. A column of 0 or less
// makes the value itself the anchor, as anchorByFormula() also does.
ModularInteger Suite::anchorByWalk (const Antecedent& antecedent)
{
    auto value = smallValue (antecedent.value.getValue());
    const auto x = (std::int64_t) antecedent.index;

    if (x > 0)
    {
        // Walk the fixed entry back to column 0 along the line below.
        const auto& below = cachedRowAbove ((std::int64_t) anchors.size(), x);

        // Each pass turns entry j + 1 into entry j. Additive modulo 12, a 7 at column 1 over a
        // first term of 3 gives 3 - 7, folded to 8.
        for (auto j = x; j-- > 0;)
            value = folded (isAdditive() ? below[(std::size_t) j] - value : value - below[(std::size_t) j]);

        workDone += (std::uint64_t) x;
    }

    return { BigInt (value), residueModulus };
}
