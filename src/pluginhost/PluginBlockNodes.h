#pragma once

#include "trackgraph/AudioTrackGraph.h"

#include <juce_data_structures/juce_data_structures.h>

/**
    The "PluginBlock" nodes of a track's "Track" node: one per node of the
    track's plug-in graph, found by "NodeUniqueID", each with one
    "PluginParameter" child per automatable parameter. The curve table, the
    parameter editors and the curves address plug-ins through them, so they
    must say what the graph holds. Message thread.
*/
namespace PluginBlockNodes
{
/** "discrete" for a boolean parameter, one of 2 steps, or one whose value
    texts nearly match its steps (their counts differ by at most 1);
    "linear" for any other. */
juce::String interpolationFor (const juce::AudioProcessorParameter& parameter);

/** A new "PluginBlock" node for the graph node at that chain index: its id,
    index, processor name and bypass, and its automatable parameters as
    children in the reverse of the processor's order (each with its index,
    name, value, interpolation and both curve flags off). */
juce::ValueTree createBlockNode (const juce::AudioProcessorGraph::Node& node, int chainIndex);

/** Brings the track's "PluginBlock" children in line with the graph, without
    undo: a child whose node is gone, whose plug-in differs or that repeats
    an id goes; a node without a child gets a new one; every child's
    "NodeItemID" becomes its node's chain index and "PluginBypass" its
    node's bypass. Children that already match keep their parameters, with
    their curve flags and points. An invalid track node changes nothing. */
void mirrorGraph (juce::ValueTree trackNode, const AudioTrackGraph& graph);
} // namespace PluginBlockNodes
