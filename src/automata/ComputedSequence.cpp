/*
 * Turns a settings record into a sequence: the text is parsed, the limits are checked, and a Suite
 * over the residues gets its antecedents and yields one line. The limits are tested before the
 * Suite is built, so an oversized request costs no more than the parsing. All antecedents go in
 * before the line is read, since a line above 0 needs as many as its height. A failure leaves a
 * text in error and no terms.
 */
#include "automata/ComputedSequence.h"

#include "automata/NeedsTrans.h"
#include "automata/Suite.h"

#include <new>
#include <sstream>
#include <stdexcept>

namespace
{
std::string limitsError (const AutomataSettingsData& s, std::size_t numTerms)
{
    using Limits = AutomataSettingsData;

    if (numTerms > (std::size_t) Limits::maxSuiteTerms)
        return NEEDS_TRANS ("The suite may hold at most 10000 numbers.");

    if (s.choosenLine < -Limits::maxLine || s.choosenLine > Limits::maxLine)
        return NEEDS_TRANS ("The chosen line must lie between -1000 and 1000.");

    // A negative constraint passes, because compute() takes it as larger than any column.
    if (s.columnConstraint > Limits::maxColumn)
        return NEEDS_TRANS ("The column constraint may be at most 10000.");

    if (! s.isFinite() && s.howManyElements > Limits::maxElements)
        return NEEDS_TRANS ("The number of elements may be at most 10000.");

    return {};
}
} // namespace

std::vector<std::int32_t> ComputedSequence::readTerms (const std::string& text)
{
    std::vector<std::int32_t> numbers;
    std::istringstream stream (text);
    std::int32_t n = 0;

    while (stream >> n)
        numbers.push_back (n);

    return numbers;
}

ComputedSequence ComputedSequence::compute (const AutomataSettingsData& settings)
{
    ComputedSequence result;
    const auto numbers = readTerms (settings.suite);
    result.error = limitsError (settings, numbers.size());

    if (result.failed())
        return result;

    const auto modulus = AutomataSettingsData::modulus;
    std::vector<ModularInteger> terms;

    for (auto n : numbers)
        terms.emplace_back (BigInt (n), modulus);

    const auto numTerms = (std::int32_t) numbers.size();
    const auto line = settings.choosenLine;
    const auto column = settings.columnConstraint;
    const ModularInteger value (BigInt (settings.valueConstraint), modulus);

    Suite suite (std::move (terms), settings.isSubtractive() ? Suite::Operation::subtractive
                                                             : Suite::Operation::additive);
    try
    {
        std::vector<ModularInteger> entries;

        if (settings.isFinite())
        {
            suite.addAntecedent ({ column, value });
            entries = suite.line (line, numTerms - line);
        }
        else
        {
            for (std::int32_t k = 0; k < -line; ++k)
            {
                const auto last = numTerms + k;
                // With N = 4, line -3 and constraint 5 the columns are 4, 5, 5; with a negative
                // constraint they are 4, 5, 6.
                suite.addAntecedent ({ column >= 0 && column <= last ? column : last, value });
            }

            entries = suite.line (line, settings.howManyElements);
        }

        for (auto& e : entries)
            result.terms.push_back (e.getValue().lowLimb());
    }
    catch (const std::bad_alloc&)
    {
        // An allocation may fail while terms is being filled, so the partial result is dropped.
        // This handler must precede the std::exception one, which would also match.
        result.terms.clear();
        result.error = NEEDS_TRANS ("There is not enough memory to compute this sequence.");
    }
    catch (const std::exception& e)
    {
        result.terms.clear();
        result.error = e.what();
    }

    // The suite is declared outside the try block so that a failed run still reports the work it
    // did.
    result.work = suite.getWorkDone();
    return result;
}
