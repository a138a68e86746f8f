/*
 * Checks a track's plug-in chain from several sides: the ordered list of node ids, the links
 * between nodes in the graph, the sound it renders, and the files it saves and loads. The shared
 * fixture builds the chain and collects alerts in `warnings`, which the tests read. Plug-in
 * creation is answered through the message queue, so after a bare addPlugin or newDocument call a
 * test pumps messages until the expected state shows, then drains the queue so that late answers
 * are seen too. The order list and the links are separate state, which is why many tests compare
 * both.
 */
#include "ChainTestSupport.h"

#include "trackgraph/InternalPlugin.h"
#include "trackgraph/GainProcessor.h"

using namespace chaintest;

namespace
{
constexpr int inputIndex = InternalPluginFormat::audioInputIndex;
constexpr int outputIndex = InternalPluginFormat::audioOutputIndex;
} // namespace

TEST_F (ChainTest, NewChainWithoutCompiledPluginsLinksInputToOutput)
{
    auto chain = makeChain();
    auto& graph = chain->audioTrack;

    EXPECT_EQ (describe (namesInChainOrder (*chain)), "Audio Input, Audio Output");
    ASSERT_NE (graph.inputNode, nullptr);
    ASSERT_NE (graph.outputNode, nullptr);
    EXPECT_EQ (linksOf (graph), stereoChain ({ graph.inputNode->nodeID, graph.outputNode->nodeID }));
    EXPECT_EQ (chain->getNodePosition (graph.outputNode->nodeID), juce::Point<double> (400.0, 0.0));
    // An id that names no node answers with the origin instead of failing.
    EXPECT_EQ (chain->getNodePosition (NodeID (9999)), juce::Point<double>());
    EXPECT_EQ ((int) graph.outputNode->properties["TrackID"], 0);
    EXPECT_EQ (chain->getDocumentTitle(), "Unnamed");
    // Placing the default input and output does not count as an edit, so a fresh chain has nothing
    // to save.
    EXPECT_FALSE (chain->hasChangedSinceSaved());
    EXPECT_TRUE (warnings.isEmpty());

    // The track's own buses are stereo, so the chain carries two channels end to end.
    EXPECT_EQ (graph.getTotalNumInputChannels(), 2);
    EXPECT_EQ (graph.getTotalNumOutputChannels(), 2);
}

TEST_F (ChainTest, PlacesPluginsByTheirNamesAndRewiresTheWholeChain)
{
    // The 3 is the track's id and is read back below from each added node's "TrackID" property; a
    // chain made without an argument reports 0.
    auto chain = makeChain (3);
    auto& graph = chain->audioTrack;

    struct Step { int type; const char* order; };
    // The plug-ins are added as reverb, gain, surround, yet the gain must land before the reverb
    // and the surround after it. All three get the same position, so neither the order of adding
    // nor the coordinates can explain the result.
    const Step steps[] = {
        { InternalPluginFormat::reverbIndex, "Audio Input, Reverb, Audio Output" },
        { InternalPluginFormat::gainIndex, "Audio Input, Gain PlugIn, Reverb, Audio Output" },
        { InternalPluginFormat::surroundIndex, "Audio Input, Gain PlugIn, Reverb, Surround PlugIn, Audio Output" },
    };

    for (auto& step : steps)
    {
        auto node = add (*chain, internalType (step.type), { 0.25, 0.5 });
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (describe (namesInChainOrder (*chain)), step.order);
        // The order list can be right while the links are stale, since after a removal the gap
        // closes only on a rebuild. The path along the links is therefore compared as well.
        EXPECT_EQ (describe (signalPath (*chain)), step.order);
        EXPECT_EQ (chain->getNodePosition (node->nodeID), juce::Point<double> (0.25, 0.5));
        EXPECT_EQ ((int) node->properties["TrackID"], 3);

        std::set<Link> expected;
        const auto& order = chain->getChainOrder();

        // Builds the full set of links, two per pair of neighbours: after the last step five nodes
        // give four pairs and eight links. Comparing whole sets also catches a leftover link, such
        // as one straight from input to output.
        for (int i = 0; i + 1 < order.size(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                expected.insert ({ order[i].uid, ch, order[i + 1].uid, ch });

        EXPECT_EQ (linksOf (graph), expected);
    }

    // The gain's buses were enabled on placement: it carries the signal.
    auto* gain = graph.getNodeForId (chain->getChainOrder()[1]);
    // Index 1 is the gain because the last step left the order as input, gain, reverb, surround,
    // output.
    EXPECT_EQ (gain->getProcessor()->getTotalNumInputChannels(), 2);
    // The node holds an InternalPlugin wrapped around the real processor, and the two have
    // separate channel counts. If only the wrapper were stereo, the first check would pass while
    // the inner processor still had no channels.
    EXPECT_EQ (dynamic_cast<InternalPlugin&> (*gain->getProcessor()).getInnerProcessor().getTotalNumInputChannels(), 2);

    // Deleting a node and rebuilding closes the gap.
    const auto reverbId = chain->getChainOrder()[2];
    // Removal goes by the saved id, because once the reverb is gone index 2 of the order names the
    // surround.
    chain->removeNode (reverbId);
    EXPECT_FALSE (chain->getChainOrder().contains (reverbId));
    chain->rebuildConnections();
    EXPECT_EQ (describe (signalPath (*chain)), "Audio Input, Gain PlugIn, Surround PlugIn, Audio Output");
}

TEST_F (ChainTest, AfterAClearTheOrderKeepsItsIdsAndNewPluginsGoBeforeItsLastEntry)
{
    auto chain = makeChain();
    // A copy taken before clear(), so the comparison below is with the earlier content and not
    // with the list itself.
    const auto oldOrder = chain->getChainOrder();
    chain->clear();
    EXPECT_EQ (chain->audioTrack.getNumNodes(), 0);
    EXPECT_EQ (chain->getChainOrder(), oldOrder);

    auto reverb = add (*chain, internalType (InternalPluginFormat::reverbIndex));
    ASSERT_NE (reverb, nullptr);
    ASSERT_EQ (chain->getChainOrder().size(), 3);
    // The two old ids stay in the list, so inserting before the last entry makes the order old
    // input, reverb, old output.
    EXPECT_EQ (chain->getChainOrder()[1], reverb->nodeID);
    EXPECT_TRUE (linksOf (chain->audioTrack).empty());   // the other ids name no node any more
}

TEST_F (ChainTest, AFailedCreationAlertsOnceAndChangesNothing)
{
    auto chain = makeChain();
    const auto order = chain->getChainOrder();
    const auto links = linksOf (chain->audioTrack);

    auto unknown = internalType (InternalPluginFormat::reverbIndex);
    // Only the name is altered. Internal plug-ins are matched by exact name, case included, so
    // this one is found nowhere and creation fails.
    unknown.name = "reverb";
    chain->addPlugin (unknown, {});
    MessagePump::until ([&] { return ! warnings.isEmpty(); });
    MessagePump::deliverPosted();   // a second warning would have come by now

    ASSERT_EQ (warnings.size(), 1);
    EXPECT_EQ (warnings[0], "Couldn't create plugin: Invalid internal plugin name");
    EXPECT_EQ (chain->getChainOrder(), order);
    EXPECT_EQ (linksOf (chain->audioTrack), links);
}

TEST_F (ChainTest, AFailedCreationIsToldInTheInterfaceLanguage)
{
    auto chain = makeChain();
    const juce::File languages (juce::String (QUILLTONE_SOURCE_DIR) + "/data/Languages");
    // The mappings apply to the whole process, and setCurrentMappings takes ownership of the
    // object passed in. They have to stay in place until the warning has arrived.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (languages.getChildFile ("fr.txt"), true));

    auto unknown = internalType (InternalPluginFormat::reverbIndex);
    unknown.name = "reverb";
    chain->addPlugin (unknown, {});
    MessagePump::until ([&] { return ! warnings.isEmpty(); });
    // Reset before the assertions: a failing ASSERT leaves the test at once and would otherwise
    // leave later tests running in French.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    ASSERT_EQ (warnings.size(), 1);
    // The accented letter needs fromUTF8, because a juce::String built from a plain char pointer
    // expects ASCII.
    EXPECT_EQ (warnings[0], juce::String::fromUTF8 ("Impossible de créer le plug-in: Nom de plug-in interne invalide"));
}

TEST_F (ChainTest, NoiseGateKeysOnTheTracksOwnSound)
{
    auto chain = makeChain();
    auto gate = add (*chain, internalType (InternalPluginFormat::noiseGateIndex));
    ASSERT_NE (gate, nullptr);

    auto& graph = chain->audioTrack;
    const auto in = graph.inputNode->nodeID.uid, g = gate->nodeID.uid;
    const auto links = linksOf (graph);
    // The gate's channels 0 and 1 carry the signal and 2 and 3 the side-chain. Input left goes to
    // channel 2 and input right to channel 3, so the gate listens to the sound it is gating.
    EXPECT_EQ (links.count ({ in, 0, g, 2 }), 1u) << "side-chain left fed from the input's left";
    EXPECT_EQ (links.count ({ in, 1, g, 3 }), 1u);

    // A steady signal opens the gate.
    const auto [left, right] = renderSteady (*chain, 0.9f, 0.9f);
    EXPECT_FLOAT_EQ (left, 0.9f);
    EXPECT_FLOAT_EQ (right, 0.9f);
}

TEST_F (ChainTest, AnswersForADeletedOrEmptiedChainAreDropped)
{
    // Deleted before any answer arrived: the answers find nothing to touch.
    {
        AudioTrackGraph doomed (formats, 0);
        doomed.addPlugin (internalType (InternalPluginFormat::reverbIndex), {});
    }
    // Draining the queue after the scope has closed makes any answer still waiting run now, when
    // its graph no longer exists.
    MessagePump::deliverPosted();

    // Emptied (cleared, or a new document or file loaded) before the answer came.
    auto chain = makeChain();
    chain->addPlugin (internalType (InternalPluginFormat::reverbIndex), {});
    chain->newDocument();
    MessagePump::until ([&] { return chain->audioTrack.getNumNodes() == 2 && chain->getChainOrder().size() == 2; });
    // Two nodes and two ids may already be there before the reverb's answer is delivered. Draining
    // the queue gives that answer its chance to add a third node, which the checks below would
    // catch.
    MessagePump::deliverPosted();
    EXPECT_EQ (describe (namesInChainOrder (*chain)), "Audio Input, Audio Output");
    EXPECT_EQ (chain->audioTrack.getNumNodes(), 2);
    EXPECT_EQ (linksOf (chain->audioTrack), stereoChain ({ chain->audioTrack.inputNode->nodeID, chain->audioTrack.outputNode->nodeID }));
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (ChainTest, NewDocumentReplacesAnyChainByTheDefaultOne)
{
    auto chain = makeChain();
    add (*chain, internalType (InternalPluginFormat::reverbIndex));
    add (*chain, internalType (InternalPluginFormat::gainIndex));
    ASSERT_EQ (chain->audioTrack.getNumNodes(), 4);

    chain->newDocument();
    MessagePump::until ([&] { return chain->getChainOrder().size() == 2; });
    MessagePump::deliverPosted();

    EXPECT_EQ (describe (namesInChainOrder (*chain)), "Audio Input, Audio Output");
    EXPECT_EQ (describe (signalPath (*chain)), "Audio Input, Audio Output");
    EXPECT_EQ (chain->audioTrack.getNumNodes(), 2);
    // A default-constructed File means that the new document is not tied to a file on disk.
    EXPECT_EQ (chain->getFile(), juce::File());
}

TEST_F (ChainTest, RemembersTheGraphFilesItOpened)
{
    auto chain = makeChain();
    EXPECT_EQ (chain->getLastDocumentOpened(), juce::File());

    const auto first = scratch.getFolder ("graphs").getChildFile ("first.filtergraph");
    const auto second = scratch.getFolder ("graphs").getChildFile ("second.filtergraph");
    // The three false flags turn off the overwrite warning, the file chooser and the failure
    // message, any of which would stop an unattended run.
    ASSERT_EQ (chain->saveAs (first, false, false, false), juce::FileBasedDocument::savedOk);
    ASSERT_EQ (chain->saveAs (second, false, false, false), juce::FileBasedDocument::savedOk);
    ASSERT_TRUE (chain->loadFrom (first, false, false).wasOk());
    ASSERT_TRUE (chain->loadFrom (second, false, false).wasOk());

    EXPECT_EQ (chain->getLastDocumentOpened(), second);
    EXPECT_EQ (chain->getDocumentTitle(), "second");

    juce::RecentlyOpenedFilesList stored;
    // Reads the list back from the stored settings string, which shows that it was written there
    // and not just kept in memory.
    stored.restoreFromString (properties.getUserSettings()->getValue ("recentFilterGraphFiles"));
    ASSERT_EQ (stored.getNumFiles(), 2);
    // The list puts the latest file first: second was loaded last and holds index 0, so first is
    // at index 1.
    EXPECT_EQ (stored.getFile (1), first);

    // Without settings there is nothing to remember.
    TestApplication::get().properties = nullptr;
    EXPECT_EQ (chain->getLastDocumentOpened(), juce::File());
    // No check follows; the call just has to return when there are no settings to write to.
    chain->setLastDocumentOpened (first);
}

TEST_F (ChainTest, NewChainLoadsTheTwoCompiledPluginsBetweenInputAndOutput)
{
    ASSERT_TRUE (installCompiledPlugins()) << "the VST3 plug-ins built with the program, in " << QUILLTONE_TEST_PLUGIN_DIR;

    // The 4 matches the nodes expected below: input, output and the two compiled plug-ins.
    auto chain = makeChain (0, 4);
    auto& graph = chain->audioTrack;
    ASSERT_EQ (graph.getNumNodes(), 4);

    // The answers for the compiled plug-ins come last: the chain still starts
    // unchanged, and changes from then on count.
    MessagePump::deliverPosted();
    EXPECT_FALSE (chain->hasChangedSinceSaved());

    const auto order = chain->getChainOrder();
    ASSERT_EQ (order.size(), 4);
    EXPECT_EQ (order[0], graph.inputNode->nodeID);
    EXPECT_EQ (order[3], graph.outputNode->nodeID);
    EXPECT_EQ (linksOf (graph), stereoChain ({ order[0], order[1], order[2], order[3] }));

    for (int i : { 1, 2 })
    {
        auto* plugin = dynamic_cast<juce::AudioPluginInstance*> (graph.getNodeForId (order[i])->getProcessor());
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getPluginDescription().pluginFormatName, "VST3");
        // Both plug-ins share one position, so their order in the chain cannot be derived from
        // where they sit.
        EXPECT_EQ (chain->getNodePosition (order[i]), juce::Point<double> (100.0, 0.0));
    }

    auto& gainStage = dynamic_cast<juce::AudioPluginInstance&> (*graph.getNodeForId (order[1])->getProcessor());
    EXPECT_TRUE (gainStage.getPluginDescription().fileOrIdentifier
                     .endsWith (AudioTrackGraph::compiledGainPluginFile));

    // The file lists the nodes in the order they were created.
    const auto xml = chain->createXml (0);
    juce::StringArray uids;

    for (auto* filter : xml->getChildWithTagNameIterator ("FILTER"))
        uids.add (filter->getStringAttribute ("uid"));

    // Input and output are created first and the plug-ins follow, so the file lists chain
    // positions 0, 3, 1, 2. The order of the file is therefore not the order of the signal.
    EXPECT_EQ (uids.joinIntoString (" "), juce::String (order[0].uid) + " " + juce::String (order[3].uid) + " "
                                              + juce::String (order[1].uid) + " " + juce::String (order[2].uid));

    add (*chain, internalType (InternalPluginFormat::reverbIndex));
    EXPECT_TRUE (chain->hasChangedSinceSaved());
}

TEST_F (ChainTest, PluginsWithAMonoSideKeepBothChannelsSounding)
{
    // Left 0.8 and right 0.3 go in: one input and one output runs twice, once
    // per channel; two inputs and one output reach both channels.
    const struct { const char* file; const char* name; float left, right; } cases[] = {
        { "/usr/lib/ladspa/amp.so", "Mono Amplifier", 0.8f, 0.3f },
        { "/usr/lib/ladspa/cmt.so", "Amplifier (Mono)", 0.8f, 0.3f },
        { "/usr/lib/ladspa/cmt.so", "Mixer (Stereo to Mono)", 1.1f, 1.1f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto description = ladspaType (c.file, c.name);
        ASSERT_NE (description, nullptr) << "the LADSPA plug-ins of ladspa-sdk and cmt are installed";

        auto chain = makeChain();
        auto node = add (*chain, *description);
        ASSERT_NE (node, nullptr);
        auto& graph = chain->audioTrack;
        // The links are stereo whatever the plug-in's own channel count, so matching mono to
        // stereo happens inside the node and not in the wiring.
        EXPECT_EQ (linksOf (graph), stereoChain ({ graph.inputNode->nodeID, node->nodeID, graph.outputNode->nodeID }));

        const auto [left, right] = renderSteady (*chain, 0.8f, 0.3f);
        // The amplifiers leave the level alone and keep the channels apart, giving 0.8 and 0.3.
        // The mixer adds them, 0.8 + 0.3 = 1.1, and both outputs carry that sum.
        EXPECT_NEAR (left, c.left, 1.0e-5f);
        EXPECT_NEAR (right, c.right, 1.0e-5f);

        // The chain's file names the plug-in itself, and it loads as it was added.
        auto& plugin = dynamic_cast<juce::AudioPluginInstance&> (*node->getProcessor());
        EXPECT_EQ (plugin.getPluginDescription().pluginFormatName, "LADSPA");
        EXPECT_EQ (plugin.getPluginDescription().fileOrIdentifier, c.file);

        // All cases save into the same folder, so each one asks for a file name not yet taken.
        const auto file = scratch.getFolder ("graphs").getNonexistentChildFile ("mono", ".filtergraph");
        ASSERT_EQ (chain->saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
        ASSERT_TRUE (chain->loadDocument (file).wasOk());
        // Loading puts nodes back under their saved ids, so the id from before the load finds the
        // reloaded plug-in.
        ASSERT_NE (graph.getNodeForId (node->nodeID), nullptr);
        const auto [loadedLeft, loadedRight] = renderSteady (*chain, 0.8f, 0.3f);
        EXPECT_NEAR (loadedLeft, c.left, 1.0e-5f);
        EXPECT_NEAR (loadedRight, c.right, 1.0e-5f);
    }

    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("; ");
}

TEST_F (ChainTest, BothChannelsOfAMonoPluginFollowItsParameters)
{
    auto description = ladspaType ("/usr/lib/ladspa/amp.so", "Mono Amplifier");
    ASSERT_NE (description, nullptr);
    auto chain = makeChain();
    auto node = add (*chain, *description);
    ASSERT_NE (node, nullptr);

    // The parameters shown and driven by curves are the plug-in's own.
    const auto& parameters = InternalPlugin::parametersOf (*node->getProcessor());
    // A mono plug-in runs once per channel but shows a single "Gain", not one for each run.
    ASSERT_EQ (parameters.size(), 1);
    EXPECT_EQ (parameters[0]->getName (20), "Gain");

    ASSERT_TRUE (chain->audioTrack.setNodeParameter (node->nodeID.uid, 0, 0.3f));
    const auto [left, right] = renderSteady (*chain, 0.8f, 0.3f);
    // Guards the next check: if the parameter were ignored, both ratios would be 1 and would agree
    // for the wrong reason.
    EXPECT_GT (std::abs (left - 0.8f), 0.01f) << "the gain changed";
    // Dividing each output by its input leaves the gain of that channel. A gain of 0.5, for
    // example, would give 0.4 and 0.15, and both ratios would be 0.5.
    EXPECT_NEAR (left / 0.8f, right / 0.3f, 1.0e-4f) << "both channels take the same gain";
}
