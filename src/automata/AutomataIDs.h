#pragma once

#include <juce_core/juce_core.h>

#include <array>

/**
    The names of the fifteen automata settings: the properties of an
    "AutomataSettings" tree, of the project's automata node and the attributes
    of a settings file. No other code spells them.
*/
namespace AutomataIDs
{
    inline const juce::Identifier AutomataSettings { "AutomataSettings" };

    inline const juce::Identifier OperationType { "OperationType" };
    inline const juce::Identifier SuiteType { "SuiteType" };
    inline const juce::Identifier Suite { "Suite" };
    inline const juce::Identifier ValueConstraint { "ValueConstraint" };
    inline const juce::Identifier ColumnConstraint { "ColumnConstraint" };
    inline const juce::Identifier StartingNoteMidics { "StartingNoteMidics" };
    inline const juce::Identifier EventDuration { "EventDuration" };
    inline const juce::Identifier ChoosenLine { "ChoosenLine" };
    inline const juce::Identifier HowManyElements { "HowManyElements" };
    inline const juce::Identifier FirstFiboSeed { "FirstFiboSeed" };
    inline const juce::Identifier SecondFiboSeed { "SecondFiboSeed" };
    inline const juce::Identifier StartTime { "StartTime" };
    inline const juce::Identifier TimeDistributionType { "TimeDistributionType" };
    inline const juce::Identifier LowestPitchOutput { "LowestPitchOutput" };
    inline const juce::Identifier HighestPitchOutput { "HighestPitchOutput" };
}
