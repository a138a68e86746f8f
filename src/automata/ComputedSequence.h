#pragma once

#include "automata/AutomataSettingsData.h"

#include <cstdint>
#include <string>
#include <vector>

/**
    The integer sequence the automata settings describe: the terms of the
    "Suite" text modulo 12 make line 0 of a Suite (additive, or subtractive
    for "SUB"), the value and column constraints fix its antecedents, and one
    line of it is read.

    - "FINITE": one antecedent at the column constraint; the result is the
      chosen line's entries at columns 0 .. N - line - 1 (N terms).
    - otherwise (periodic): for a line -m above 0, m antecedents, the k-th at
      column min(column constraint, N + k) (a negative constraint counts as
      larger than any column); the result is the line's first "how many
      elements" entries.

    A pure function: it reads nothing but the record and never throws. The
    sequence engine's errors come back as its fixed texts; settings beyond the
    limits of AutomataSettingsData come back as an error saying which.
*/
struct ComputedSequence
{
    std::vector<std::int32_t> terms;   // each in 0 .. 11
    std::string error;                 // empty on success
    std::uint64_t work = 0;            // cells and products the engine computed

    bool failed() const noexcept { return ! error.empty(); }

    /** The numbers of a sequence text: whole numbers separated by white space,
        read up to the first word that does not begin with one (or whose number
        lies outside the 32-bit range); that word and the rest are ignored. */
    static std::vector<std::int32_t> readTerms (const std::string& text);

    static ComputedSequence compute (const AutomataSettingsData& settings);
};
