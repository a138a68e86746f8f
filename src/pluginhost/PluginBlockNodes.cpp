/*
 * Keeps the tree description of a track's plug-ins matched to the live graph. mirrorGraph() first
 * drops children that no longer fit, then walks the chain, adding missing blocks through
 * createBlockNode() and correcting index and bypass on the rest. That order matters: once the
 * first pass has left at most one child per id, the second can look a block up by id alone.
 * Existing blocks are written to only where a value differs or is missing.
 */
#include "pluginhost/PluginBlockNodes.h"

#include "model/Identifiers.h"
#include "trackgraph/InternalPlugin.h"

#include <set>

namespace PluginBlockNodes
{
// Has to agree with ParameterDisplayComponent::rowKindFor(): boolean, switch and choice rows are
// the discrete ones, slider rows the linear ones. With 9 texts, 8 to 10 steps are discrete and 11
// are linear.
juce::String interpolationFor (const juce::AudioProcessorParameter& parameter)
{
    const int steps = parameter.getNumSteps();
    const int texts = parameter.getAllValueStrings().size();

    if (parameter.isBoolean() || steps == 2 || (texts > 0 && std::abs (steps - texts) <= 1))
        return "discrete";

    return "linear";
}

juce::ValueTree createBlockNode (const juce::AudioProcessorGraph::Node& node, int chainIndex)
{
    juce::ValueTree block (IDs::PluginBlock);
    block.setProperty (IDs::NodeUniqueID, (int) node.nodeID.uid, nullptr);
    block.setProperty (IDs::NodeItemID, chainIndex, nullptr);

    auto* processor = node.getProcessor();

    // Without a processor the block has just its id and index. mirrorGraph() still accepts it,
    // since both names then read as empty.
    if (processor == nullptr)
        return block;

    block.setProperty (IDs::PluginType, processor->getName(), nullptr);
    block.setProperty (IDs::PluginBypass, node.isBypassed(), nullptr);

    for (auto* parameter : InternalPlugin::parametersOf (*processor))
    {
        if (! parameter->isAutomatable())
            continue;

        juce::ValueTree child (IDs::PluginParameter);
        child.setProperty (IDs::parameterID, parameter->getParameterIndex(), nullptr);
        child.setProperty (IDs::PluginParamName, parameter->getName (68), nullptr);
        child.setProperty (IDs::PluginParamValue, (double) parameter->getValue(), nullptr);
        child.setProperty (IDs::Interpolation, interpolationFor (*parameter), nullptr);
        child.setProperty (IDs::PluginParamIsEditableByCurve, 1, nullptr);
        child.setProperty (IDs::PluginParamCurveIsVisible, 1, nullptr);
        block.addChild (child, 0, nullptr);
    }

    return block;
}

void mirrorGraph (juce::ValueTree trackNode, const AudioTrackGraph& graph)
{
    if (! trackNode.isValid())
        return;

    const auto nodes = graph.getNodesInChainOrder();

    const auto nameOf = [] (const juce::AudioProcessorGraph::Node* node)
    {
        return node->getProcessor() != nullptr ? node->getProcessor()->getName() : juce::String();
    };

    // An id is entered by the last test of the condition below, so a child rejected for another
    // reason does not use up its id.
    std::set<int> seen;

    for (int i = trackNode.getNumChildren(); --i >= 0;)
    {
        const auto child = trackNode.getChild (i);

        if (! child.hasType (IDs::PluginBlock))
            continue;

        const int id = child[IDs::NodeUniqueID];
        auto* node = graph.audioTrack.getNodeForId (juce::AudioProcessorGraph::NodeID ((juce::uint32) id));

        // Walking from the end keeps the last of repeated ids: the one a block
        // appended most recently.
        if (node == nullptr || id <= 0 || nameOf (node) != child[IDs::PluginType].toString() || ! seen.insert (id).second)
            trackNode.removeChild (i, nullptr);
    }

    for (int index = 0; index < nodes.size(); ++index)
    {
        auto* node = nodes.getObjectPointerUnchecked (index);
        auto block = trackNode.getChildWithProperty (IDs::NodeUniqueID, (int) node->nodeID.uid);

        if (! block.isValid())
        {
            trackNode.appendChild (createBlockNode (*node, index), nullptr);
            continue;
        }

        // A missing property reads as 0, which would pass for index 0, so its presence is tested
        // too. The same goes for a missing bypass, which reads as false.
        if ((int) block[IDs::NodeItemID] != index || ! block.hasProperty (IDs::NodeItemID))
            block.setProperty (IDs::NodeItemID, index, nullptr);

        if ((bool) block[IDs::PluginBypass] != node->isBypassed() || ! block.hasProperty (IDs::PluginBypass))
            block.setProperty (IDs::PluginBypass, node->isBypassed(), nullptr);
    }
}
} // namespace PluginBlockNodes
