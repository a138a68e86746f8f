#pragma once

#include "automata/ModularInteger.h"
#include "automata/NeedsTrans.h"

#include <cstdint>
#include <vector>

/**
    The automata's table of integer sequences. Line 0 is a cyclic sequence of
    integers (the terms, normally modulo 12); each next line combines
    neighbouring entries of the line above it:

        additive:     line c+1 at j = (line c at j) + (line c at j+1)
        subtractive:  line c+1 at j = (line c at j+1) - (line c at j)

    Lines above line 0 (negative line numbers) are only determined once one
    value of each is fixed: the k-th antecedent fixes one entry of line -(k+1),
    and from it the table derives that line's anchor, its value at column 0.

    Any entry is given directly by closed formulas over binomial coefficients
    (term, lineCoefficients, anchorCoefficients), computed exactly with
    BigInt. Reading a whole line (line) and fixing antecedents walk the table
    row by row instead when every term and antecedent carries one modulus:
    the residues are then exactly the formulas' values, at a cost that grows
    with line x width rather than with the size of the binomials.

    Failures are standard exceptions with fixed texts: std::out_of_range
    emptySuiteMessage when an entry needs a term of an empty sequence,
    std::out_of_range missingAntecedentsMessage for a line above 0 without
    enough antecedents, and ModularInteger's std::logic_error for two
    different moduli meeting.

    The cost of an entry grows with its line and column; callers bound them.
    A plain value type, used on one thread at a time.
*/
class Suite
{
public:
    static constexpr const char* emptySuiteMessage = NEEDS_TRANS ("Attempted to index empty Suite");
    static constexpr const char* missingAntecedentsMessage = NEEDS_TRANS ("Pas assez d'antécédents fixés");

    enum class Operation : std::int32_t { additive = 0, subtractive = 1 };

    /** One fixed value of the line above the ones already fixed. */
    struct Antecedent
    {
        std::int32_t index = 0;     // the column of the fixed value
        ModularInteger value;
    };

    Suite (std::vector<ModularInteger> terms, Operation operation);

    std::size_t size() const noexcept { return terms.size(); }
    Operation getOperation() const noexcept { return operation; }
    const std::vector<Antecedent>& getAntecedents() const noexcept { return antecedents; }
    const std::vector<ModularInteger>& getAnchors() const noexcept { return anchors; }

    /** The term at i, read cyclically (negative indexes wrap around too). */
    const ModularInteger& operator[] (std::int64_t i) const;

    /** start + sum of coefficients[k] x term (firstIndex + k), each product
        reduced by its term's modulus. */
    ModularInteger weightedSum (const std::vector<BigInt>& coefficients, std::int64_t firstIndex,
                                const ModularInteger& start) const;

    /** The weights of the terms in the entry (line, column): for a line c >= 0
        the weights of terms column .. column + c, for a line above 0 those of
        terms 0 .. column + line. */
    std::vector<BigInt> lineCoefficients (std::int32_t line, std::int32_t column) const;

    /** The weights of the anchors in the entry (line, column) of a line above
        0 (empty for lines >= 0). */
    std::vector<BigInt> anchorCoefficients (std::int32_t line, std::int32_t column) const;

    /** The entry of the table at (line, column), by the closed formulas. */
    ModularInteger term (std::int32_t line, std::int32_t column) const;

    /** The entries of a line at columns 0 .. count - 1; the same values and
        failures as term at each of them. */
    std::vector<ModularInteger> line (std::int32_t line, std::int32_t count) const;

    /** Fixes line -(K), K being the number of antecedents afterwards, so that
        its entry at the antecedent's column is the antecedent's value (a
        negative column acts as column 0). When the entry cannot be computed
        the error goes to the caller and the anchors stay as they were (the
        antecedent stays recorded). */
    void addAntecedent (const Antecedent& antecedent);

    /** C(n, r), 0 when r < 0 or r > n. */
    static BigInt binomial (std::int64_t n, std::int64_t r);

    /** Cells and products computed so far: a measure of the work done, not of time. */
    std::uint64_t getWorkDone() const noexcept { return workDone; }

private:
    std::vector<ModularInteger> terms;
    Operation operation;
    std::vector<Antecedent> antecedents;
    std::vector<ModularInteger> anchors;

    // The row walk: the modulus every term and antecedent carries (0 when
    // they do not share one, and the walk is off), the terms' residues, and
    // the last row computed above line 0 (line -rowLevel at columns 0 ..).
    std::int32_t residueModulus = 0;
    bool walkEnabled = true;
    std::vector<std::int64_t> termResidues, anchorResidues;
    mutable std::vector<std::int64_t> cachedRow;
    mutable std::int64_t cachedRowLevel = -1;
    mutable std::uint64_t workDone = 0;

    bool isAdditive() const noexcept { return operation == Operation::additive; }
    std::int64_t reduced (std::int64_t x) const noexcept;
    std::int64_t folded (std::int64_t x) const noexcept;
    std::vector<std::int64_t> rowZero (std::int64_t width) const;
    std::vector<std::int64_t> stepDown (const std::vector<std::int64_t>& above, std::int64_t anchor) const;
    std::vector<std::int64_t> rowAbove (std::int64_t level, std::int64_t width) const;
    const std::vector<std::int64_t>& cachedRowAbove (std::int64_t level, std::int64_t width) const;
    ModularInteger anchorByFormula (const Antecedent& antecedent);
    ModularInteger anchorByWalk (const Antecedent& antecedent);
    void throwIfMissingAntecedents (std::int64_t line) const;
};
