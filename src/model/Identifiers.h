#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The data-model identifiers: every node type and property name of the
    project tree. No other code spells these keys as text.

    They are inline variables, so each has exactly one definition in the
    program, and any static object in a file that includes this header is
    initialised after them: nothing can see an identifier before it exists,
    whatever order the files are initialised in.
*/
namespace IDs
{
    inline const juce::Identifier Version { "Version" };
    inline const juce::Identifier Tracks { "Tracks" };
    inline const juce::Identifier SelectedTrack { "SelectedTrack" };
    inline const juce::Identifier Track { "Track" };
    inline const juce::Identifier TrackNumber { "TrackNumber" };
    inline const juce::Identifier TrackOnOff { "TrackOnOff" };
    inline const juce::Identifier PluginBlocks { "PluginBlocks" };
    inline const juce::Identifier PluginBlock { "PluginBlock" };
    inline const juce::Identifier PluginType { "PluginType" };
    inline const juce::Identifier NodeUniqueID { "NodeUniqueID" };
    inline const juce::Identifier NodeItemID { "NodeItemID" };
    inline const juce::Identifier PluginBypass { "PluginBypass" };
    inline const juce::Identifier PluginParameters { "PluginParameters" };
    inline const juce::Identifier PluginParameter { "PluginParameter" };
    inline const juce::Identifier parameterID { "parameterID" };
    inline const juce::Identifier PluginParamName { "PluginParamName" };
    inline const juce::Identifier PluginParamValue { "PluginParamValue" };
    inline const juce::Identifier Interpolation { "Interpolation" };
    inline const juce::Identifier PluginParamIsEditableByCurve { "PluginParamIsEditableByCurve" };
    inline const juce::Identifier PluginParamCurveIsVisible { "PluginParamCurveIsVisible" };
    inline const juce::Identifier PluginParamCurvePoints { "PluginParamCurvePoints" };
    inline const juce::Identifier GestureSynthMethod { "GestureSynthMethod" };
    inline const juce::Identifier Synth { "Synth" };
    inline const juce::Identifier Gesture { "Gesture" };
    inline const juce::Identifier UUID { "UUID" };
    inline const juce::Identifier Group { "Group" };
    inline const juce::Identifier OriginalLocation { "OriginalLocation" };
    inline const juce::Identifier Factory { "Factory" };
    inline const juce::Identifier Recorded { "Recorded" };
    inline const juce::Identifier User { "User" };
    inline const juce::Identifier AudioDocs { "AudioDocs" };
    inline const juce::Identifier Absolute { "Absolute" };
    inline const juce::Identifier OriginalFile { "OriginalFile" };
    inline const juce::Identifier DisplayName { "DisplayName" };
    inline const juce::Identifier CueTime { "CueTime" };
    inline const juce::Identifier CueLength { "CueLength" };
    inline const juce::Identifier MinMidics { "MinMidics" };
    inline const juce::Identifier MaxMidics { "MaxMidics" };
    inline const juce::Identifier Amplitude { "Amplitude" };
    inline const juce::Identifier Pitch { "Pitch" };
    inline const juce::Identifier AssignedTrack { "AssignedTrack" };
    inline const juce::Identifier Point { "Point" };
    inline const juce::Identifier time { "time" };
    inline const juce::Identifier value { "value" };
    inline const juce::Identifier Transposition { "Transposition" };
    inline const juce::Identifier DrawnPitchValues { "DrawnPitchValues" };
    inline const juce::Identifier DisplayedMidics { "DisplayedMidics" };
    inline const juce::Identifier OriginalDuration { "OriginalDuration" };
    inline const juce::Identifier OriginalPitchMidics { "OriginalPitchMidics" };
    inline const juce::Identifier TimeStretch { "TimeStretch" };
    inline const juce::Identifier point { "point" };
    inline const juce::Identifier X { "X" };
    inline const juce::Identifier Y { "Y" };
} // namespace IDs
