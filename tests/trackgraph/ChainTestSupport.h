#pragma once

// What the track-chain tests share: a format manager with the program's
// formats, scratch settings and install folders, and small readers of a
// chain's graph.

#include "model/QltAssetManager.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/InternalPluginFormat.h"

#include "MessagePump.h"
#include "ScratchFolders.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <tuple>

namespace chaintest
{
using NodeID = juce::AudioProcessorGraph::NodeID;
using Link = std::tuple<juce::uint32, int, juce::uint32, int>;

inline std::set<Link> linksOf (const juce::AudioProcessorGraph& graph)
{
    std::set<Link> links;

    for (auto& c : graph.getConnections())
        links.insert ({ c.source.nodeID.uid, c.source.channelIndex, c.destination.nodeID.uid, c.destination.channelIndex });

    return links;
}

/** The stereo links of a linear chain through the given node ids. */
inline std::set<Link> stereoChain (std::initializer_list<NodeID> ids)
{
    std::set<Link> links;
    const std::vector<NodeID> v (ids);

    for (size_t i = 0; i + 1 < v.size(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            links.insert ({ v[i].uid, ch, v[i + 1].uid, ch });

    return links;
}

/** The stereo links of a linear chain through the node ids of an order. */
inline std::set<Link> stereoChain (const juce::Array<NodeID>& ids)
{
    std::set<Link> links;

    for (int i = 0; i + 1 < ids.size(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            links.insert ({ ids[i].uid, ch, ids[i + 1].uid, ch });

    return links;
}

/** The node names along the main signal (channel 0 into channel 0) from the graph's input node. */
inline juce::StringArray signalPath (const AudioTrackGraph& chain)
{
    juce::StringArray names;
    auto& graph = chain.audioTrack;
    auto* node = graph.inputNode.get();

    for (int guard = 0; node != nullptr && guard < 100; ++guard)
    {
        names.add (node->getProcessor()->getName());
        juce::AudioProcessorGraph::Node* next = nullptr;

        for (auto& c : graph.getConnections())
            if (c.source.nodeID == node->nodeID && c.source.channelIndex == 0 && c.destination.channelIndex == 0)
                next = graph.getNodeForId (c.destination.nodeID);

        node = next;
    }

    return names;
}

inline juce::StringArray namesInChainOrder (const AudioTrackGraph& chain)
{
    juce::StringArray names;

    for (auto id : chain.getChainOrder())
        if (auto* node = chain.audioTrack.getNodeForId (id))
            names.add (node->getProcessor()->getName());
        else
            names.add ("<gone>");

    return names;
}

inline juce::String describe (const juce::StringArray& names) { return names.joinIntoString (", "); }

/** The description of the LADSPA plug-in of that file whose name holds the text; null when none. */
inline std::unique_ptr<juce::PluginDescription> ladspaType (const juce::String& file, const juce::String& name)
{
    juce::LADSPAPluginFormat ladspa;
    juce::OwnedArray<juce::PluginDescription> found;
    ladspa.findAllTypesForFile (found, file);

    for (auto* d : found)
        if (d->name.containsIgnoreCase (name))
            return std::make_unique<juce::PluginDescription> (*d);

    return nullptr;
}

/** A plug-in format whose usual folders (its default search path) are the
    ones given, in place of the machine's. */
template <typename Format>
class FormatWithFolders : public Format
{
public:
    explicit FormatWithFolders (juce::FileSearchPath usualFolders) : folders (std::move (usualFolders)) {}

    juce::FileSearchPath getDefaultLocationsToSearch() override { return folders; }

private:
    juce::FileSearchPath folders;
};

/** The last left and right samples of the chain's graph fed a steady level
    on each channel for a few blocks (rendered on the message thread, where
    the graph builds its render sequence). */
inline std::pair<float, float> renderSteady (AudioTrackGraph& chain, float left, float right)
{
    auto& graph = chain.audioTrack;
    graph.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    for (int i = 0; i < 4; ++i)
    {
        juce::FloatVectorOperations::fill (block.getWritePointer (0), left, 256);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), right, 256);
        graph.juce::AudioProcessorGraph::processBlock (block, midi);
    }

    graph.releaseResources();
    return { block.getSample (0, 255), block.getSample (1, 255) };
}

/** Puts the two compiled plug-ins into an install's plug-in folder; false when they were not built. */
inline bool installCompiledPlugins (const juce::File& compiledPluginsFolder)
{
    const juce::File built (QUILLTONE_TEST_PLUGIN_DIR);
    compiledPluginsFolder.createDirectory();

    for (auto* name : { AudioTrackGraph::compiledGainPluginFile, AudioTrackGraph::compiledPanPluginFile })
    {
        const auto source = built.getChildFile (name);

        if (! source.exists() || ! source.createSymbolicLink (compiledPluginsFolder.getChildFile (name), true))
            return false;
    }

    return true;
}

class ChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installRoot = scratch.getFolder ("install");
        compiledPluginsFolder().createDirectory();
        QltAssetManager::setInstallRootOverride (installRoot);

        formats.addDefaultFormats();
        formats.addFormat (new InternalPluginFormat());

        juce::PropertiesFile::Options options;
        options.applicationName = "ChainTestSettings";
        options.filenameSuffix = "settings";
        options.folderName = scratch.getFolder ("settings").getFullPathName();
        properties.setStorageParameters (options);

        auto& app = TestApplication::get();
        app.formatManager = &formats;
        app.properties = &properties;
    }

    void TearDown() override
    {
        TestApplication::get().clearServices();
        QltAssetManager::setInstallRootOverride ({});
        MessagePump::deliverPosted();
    }

    juce::File compiledPluginsFolder() const { return installRoot.getChildFile ("share/quilltone/CompiledPlugins"); }

    bool installCompiledPlugins() { return chaintest::installCompiledPlugins (compiledPluginsFolder()); }

    /** A new chain with its warnings recorded, once its default nodes have arrived. */
    std::unique_ptr<AudioTrackGraph> makeChain (int trackNumber = 0, int expectedNodes = 2)
    {
        auto chain = std::make_unique<AudioTrackGraph> (formats, trackNumber);
        chain->showWarning = [this] (const juce::String& title, const juce::String& message) { warnings.add (title + ": " + message); };
        MessagePump::until ([&] { return chain->audioTrack.getNumNodes() >= expectedNodes; });
        MessagePump::deliverPosted();   // the chain starts unchanged once its nodes' messages have gone by
        return chain;
    }

    static juce::PluginDescription internalType (int index)
    {
        InternalPluginFormat format;
        return format.getAllTypes()[(size_t) index];
    }

    /** Adds the plug-in and waits for its node; returns it (null when none came). */
    static juce::AudioProcessorGraph::Node::Ptr add (AudioTrackGraph& chain, const juce::PluginDescription& description,
                                                     juce::Point<double> position = { 200.0, 0.0 })
    {
        std::set<juce::uint32> before;

        for (auto* node : chain.audioTrack.getNodes())
            before.insert (node->nodeID.uid);

        chain.addPlugin (description, position);
        MessagePump::until ([&] { return chain.audioTrack.getNumNodes() > (int) before.size(); }, 10000);

        for (auto* node : chain.audioTrack.getNodes())
            if (before.count (node->nodeID.uid) == 0)
                return node;

        return nullptr;
    }

    static std::unique_ptr<juce::PluginDescription> ladspaAmp() { return ladspaType ("/usr/lib/ladspa/amp.so", "Stereo"); }

    ScratchFolders scratch;
    juce::File installRoot;
    juce::AudioPluginFormatManager formats;
    juce::ApplicationProperties properties;
    juce::StringArray warnings;
};
} // namespace chaintest
