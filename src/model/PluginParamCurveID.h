#pragma once

#include <juce_core/juce_core.h>

/**
    The address of one plug-in parameter curve: the track number ("TrackNumber"),
    the plug-in's node id in the track's graph ("NodeUniqueID", -1 for the
    whole track) and the parameter's index in its processor ("parameterID", -1
    for the whole plug-in), plus a label for the user.

    Two IDs name the same curve when track, node and parameter are equal; the
    label plays no part. A plain value, copied freely (also on the audio
    thread: copying the label only counts a reference).
*/
struct PluginParamCurveID
{
    PluginParamCurveID() = default;

    PluginParamCurveID (const juce::String& curveName, int trackNumber, int nodeID, int parameterIndex)
        : name (curveName), track (trackNumber), node (nodeID), parameter (parameterIndex)
    {
    }

    /** Whether both address the same parameter (the label is not compared). */
    bool sameCurveAs (const PluginParamCurveID& other) const noexcept
    {
        return track == other.track && node == other.node && parameter == other.parameter;
    }

    bool operator== (const PluginParamCurveID& other) const noexcept { return sameCurveAs (other); }
    bool operator!= (const PluginParamCurveID& other) const noexcept { return ! sameCurveAs (other); }

    juce::String name;
    int track = 0;
    int node = -1;
    int parameter = -1;
};
