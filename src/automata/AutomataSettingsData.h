#pragma once

#include "model/PitchLimits.h"

#include <cstdint>
#include <string>

/**
    The fifteen automata settings, in the order of their properties in an
    "AutomataSettings" tree and in a settings file, with the defaults a new
    project starts from. Texts are UTF-8.

    The limits below bound what the sequence engine and the event walk accept,
    so that no number typed or read from a file can make them run for hours or
    exhaust memory; values beyond them are refused with an error, never cut.
*/
struct AutomataSettingsData
{
    std::string operationType = "ADD";            // "ADD" or "SUB"
    std::string suiteType = "FINITE";             // "FINITE" or "PERIODIC"
    std::string suite = "1 3 8 2 5";              // the terms of line 0
    std::int32_t valueConstraint = 2;             // value of the fixed antecedent
    std::int32_t columnConstraint = 0;            // column of the fixed antecedent
    float startingNoteMidics = 60.0f;
    float eventDuration = 0.25f;                  // seconds
    std::int32_t choosenLine = 1;
    std::int32_t howManyElements = 20;            // periodic case
    std::string firstFiboSeed = "0";
    std::string secondFiboSeed = "0 1";
    float startTime = 0.0f;                       // seconds
    std::string timeDistributionType = "CONSTANT"; // "CONSTANT" or "STURMIAN"
    float lowestPitchOutput = PitchLimits::lowestMidics;
    float highestPitchOutput = PitchLimits::highestMidics;

    /** Any text but "SUB" computes additively. */
    bool isSubtractive() const { return operationType == "SUB"; }

    /** Any text but "FINITE" computes a periodic sequence. */
    bool isFinite() const { return suiteType == "FINITE"; }

    /** Any text but "CONSTANT" gives Sturmian timing. */
    bool hasConstantTiming() const { return timeDistributionType == "CONSTANT"; }

    //==============================================================================
    static constexpr std::int32_t modulus = 12;
    static constexpr std::int32_t maxLine = 1000;           // |chosen line|
    static constexpr std::int32_t maxColumn = 10000;
    static constexpr std::int32_t maxElements = 10000;      // how many elements
    static constexpr std::int32_t maxSuiteTerms = 10000;
    static constexpr float maxTime = 3600.0f;              // the end of the canvases' time axis
    static constexpr std::int64_t maxTimingWordLength = 1000000;
};
