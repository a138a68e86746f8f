/*
 * Checks how a plug-in chain is written to a graph file and read back, alone or as an element of a
 * project file. The tests build chains through the shared fixture or write XML by hand, load it,
 * and compare names, order, links and warnings. Where a chain must survive or stay untouched, a
 * snapshot copied before the step is compared with one taken after it. Bad input has three
 * outcomes: the load is refused, a plug-in is left out, or the chain is joined up again. Default
 * nodes arrive through posted messages, which is why tests pump messages before they look.
 */
#include "ChainTestSupport.h"
#include "ClosedStandardInput.h"
#include "ForeignTemporaryFolder.h"

#include "trackgraph/GainProcessor.h"
#include "trackgraph/GraphFileValues.h"
#include "trackgraph/InternalPlugin.h"
#include "trackgraph/NoiseGate.h"
#include "trackgraph/PluginSourcePolicy.h"

using namespace chaintest;

namespace
{
// The text is the decimal byte count, a dot and the encoded bytes, the form a STATE element holds,
// so it can be compared directly with what a file says.
juce::String stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block.toBase64Encoding();
}

/** Everything about a chain that its file must keep, keyed by node id. */
struct ChainSnapshot
{
    struct NodeFacts
    {
        juce::String name, state;
        double x, y;
        int trackId;
        juce::AudioProcessor::BusesLayout layout;

        // Positions are compared exactly, without a tolerance: a save that rounded them would
        // count as a loss.
        bool operator== (const NodeFacts& o) const
        {
            return name == o.name && state == o.state && x == o.x && y == o.y && trackId == o.trackId && layout == o.layout;
        }
    };

    // Copies values and keeps no pointer to a node, so the snapshot stays usable after the chain
    // has been changed or reloaded.
    explicit ChainSnapshot (const AudioTrackGraph& chain)
    {
        for (auto* node : chain.audioTrack.getNodes())
        {
            auto* p = node->getProcessor();
            // A node that lacks one of these properties gives 0 for it, because an empty var
            // converts to 0.
            nodes[node->nodeID.uid] = { p->getName(), stateOf (*p), (double) node->properties["x"], (double) node->properties["y"],
                                        (int) node->properties["TrackID"], p->getBusesLayout() };
        }

        links = linksOf (chain.audioTrack);
    }

    // Keyed by id, so the order of the nodes is no part of the comparison; a test that cares about
    // it compares the chain order as well.
    std::map<juce::uint32, NodeFacts> nodes;
    std::set<Link> links;
};

// Returns void because a fatal GoogleTest assertion needs that. Such an assertion leaves this
// helper but not the calling test, which goes on with the failure recorded.
void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text));
}
} // namespace

//==============================================================================
TEST_F (ChainTest, WritesNodesInPlacementOrderWithStateLayoutAndWindowState)
{
    auto chain = makeChain();
    auto gain = add (*chain, internalType (InternalPluginFormat::gainIndex), { 100.0, 7.5 });
    auto reverb = add (*chain, internalType (InternalPluginFormat::reverbIndex));
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (reverb, nullptr);

    // The chain's node holds a wrapper, and the parameter belongs to the processor inside it,
    // hence the two casts. Being casts to references, they throw if the node is of another type.
    dynamic_cast<GainProcessor&> (dynamic_cast<InternalPlugin&> (*gain->getProcessor()).getInnerProcessor()).getGainParameter() = 0.25f;
    // Only the generic window's properties are set. The file must give the false flag as "0", and
    // must not invent the flag of the normal window, which is checked further down.
    gain->properties.set ("uiopen_Generic", false);
    gain->properties.set ("uiLastX_Generic", 12);
    gain->properties.set ("uiLastY_Generic", 34);

    // The chain was made for track 0, so the 5 in the root tag can come only from this argument.
    const auto xml = chain->createXml (5);
    EXPECT_EQ (xml->getTagName(), "FILTERGRAPH5");

    juce::StringArray names, uids;
    const auto& graph = chain->audioTrack;
    // Input and output were placed first, so they lead the list although the output ends the
    // signal. The elements are in order of placement; the signal's order is left to the
    // connections.
    const juce::String expectedUids[] = { juce::String (graph.inputNode->nodeID.uid), juce::String (graph.outputNode->nodeID.uid),
                                          juce::String (gain->nodeID.uid), juce::String (reverb->nodeID.uid) };

    for (auto* filter : xml->getChildWithTagNameIterator ("FILTER"))
    {
        names.add (filter->getChildByName ("PLUGIN")->getStringAttribute ("name"));
        uids.add (filter->getStringAttribute ("uid"));
    }

    EXPECT_EQ (describe (names), "Audio Input, Audio Output, Gain PlugIn, Reverb");
    EXPECT_EQ (uids, juce::StringArray (expectedUids, 4));

    // The nodes' elements come before the connections, so child 2 is the third node placed, the
    // gain, and child 3 is the reverb.
    auto* gainXml = xml->getChildElement (2);
    EXPECT_EQ (gainXml->getStringAttribute ("x"), "100.0");
    EXPECT_EQ (gainXml->getStringAttribute ("y"), "7.5");
    EXPECT_EQ (gainXml->getStringAttribute ("uiLastX_Generic"), "12");
    EXPECT_EQ (gainXml->getStringAttribute ("uiLastY_Generic"), "34");
    EXPECT_EQ (gainXml->getStringAttribute ("uiopen_Generic"), "0");
    EXPECT_FALSE (gainXml->hasAttribute ("uiopen_Normal"));
    EXPECT_EQ (xml->getChildElement (3)->getNumAttributes(), 3) << "a node that never had a window: uid, x, y";

    EXPECT_EQ (gainXml->getChildByName ("STATE")->getAllSubText(), stateOf (*gain->getProcessor()));
    // A count of 4 is the size of the one float the gain keeps. The reverb has nothing to keep,
    // and its element is still written, with a count of 0.
    EXPECT_TRUE (gainXml->getChildByName ("STATE")->getAllSubText().startsWith ("4."));
    EXPECT_EQ (xml->getChildElement (3)->getChildByName ("STATE")->getAllSubText(), "0.");

    auto* bus = gainXml->getChildByName ("LAYOUT")->getChildByName ("INPUTS")->getChildByName ("BUS");
    EXPECT_EQ (bus->getStringAttribute ("index"), "0");
    EXPECT_EQ (bus->getStringAttribute ("layout"), "L R");

    int connections = 0;

    // An element with more or fewer than four attributes adds nothing, so a connection that lost
    // its source or a channel shows up as a total below 6.
    for (auto* c : xml->getChildWithTagNameIterator ("CONNECTION"))
        connections += c->getNumAttributes() == 4 ? 1 : 0;

    EXPECT_EQ (connections, 6);   // input -> gain -> reverb -> output, two channels each

    // A disabled bus reads back as an empty set.
    const auto file = scratch.getFolder ("graphs").getChildFile ("disabled.filtergraph");
    // The root carries 0 to match this chain's track, since a file for another number is refused.
    // One node without connections is enough for a load to succeed.
    writeText (file, "<FILTERGRAPH0><FILTER uid=\"4\"><PLUGIN name=\"Reverb\" format=\"Internal\"/>"
                     "<LAYOUT><INPUTS><BUS index=\"0\" layout=\"disabled\"/></INPUTS>"
                     "<OUTPUTS><BUS index=\"0\" layout=\"disabled\"/></OUTPUTS></LAYOUT></FILTER></FILTERGRAPH0>");
    ASSERT_TRUE (chain->loadDocument (file).wasOk());
    // The lookup works because a loaded node keeps the id from its file.
    auto* loadedReverb = chain->audioTrack.getNodeForId (NodeID (4));
    ASSERT_NE (loadedReverb, nullptr);
    EXPECT_TRUE (loadedReverb->getProcessor()->getBusesLayout().getMainInputChannelSet().isDisabled());
    EXPECT_TRUE (loadedReverb->getProcessor()->getBusesLayout().getMainOutputChannelSet().isDisabled());
}

// A full round trip through a file with the three kinds of plug-in a chain can hold here:
// internal, LADSPA and VST3. Each has some parameter moved first, so that the states carry
// something to lose.
TEST_F (ChainTest, SaveAndLoadKeepIdsPositionsStatesLayoutsAndConnections)
{
    auto amp = ladspaAmp();
    ASSERT_NE (amp, nullptr) << "ladspa-sdk's amp.so";

    // This must come before the chain is made: the compiled plug-ins are among the default nodes a
    // new chain asks for, and makeChain is told to wait for four nodes instead of two.
    ASSERT_TRUE (installCompiledPlugins());
    auto chain = makeChain (2, 4);
    ASSERT_EQ (chain->audioTrack.getNumNodes(), 4) << "input, output and the two compiled VST3 plug-ins";
    auto gain = add (*chain, internalType (InternalPluginFormat::gainIndex), { 10.0, 20.0 });
    auto gate = add (*chain, internalType (InternalPluginFormat::noiseGateIndex), { 30.0, 40.0 });
    auto ladspa = add (*chain, *amp, { 50.0, 60.0 });
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (gate, nullptr);
    ASSERT_NE (ladspa, nullptr);

    auto& gateProcessor = dynamic_cast<NoiseGate&> (dynamic_cast<InternalPlugin&> (*gate->getProcessor()).getInnerProcessor());
    gateProcessor.getThresholdParameter() = 0.125f;
    ladspa->getProcessor()->getParameters()[0]->setValue (0.75f);

    // The internal and LADSPA plug-ins may pass the cast too, so the format name picks out the
    // VST3 ones. The value is set with notification, which also tells the parameter's listeners,
    // unlike the plain setValue used for the LADSPA plug-in.
    for (auto id : chain->getChainOrder())
        if (auto* vst3 = dynamic_cast<juce::AudioPluginInstance*> (chain->audioTrack.getNodeForId (id)->getProcessor()))
            if (vst3->getPluginDescription().pluginFormatName == "VST3" && ! vst3->getParameters().isEmpty())
                vst3->getParameters()[0]->setValueNotifyingHost (0.3f);

    // Taken after the last parameter change and before the save, so it holds just what the file
    // has to give back.
    const auto saved = ChainSnapshot (*chain);
    const auto file = scratch.getFolder ("graphs").getChildFile ("track.filtergraph");
    // The three false arguments turn off the overwrite question, the file chooser and the failure
    // message, which would leave an unattended test waiting for a user.
    ASSERT_EQ (chain->saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // A fresh chain loads it before its own default nodes have even arrived:
    // those late answers must not land in the loaded chain.
    auto fresh = std::make_unique<AudioTrackGraph> (formats, 2);
    // This chain is not made by makeChain, which would wait for the default nodes and so remove
    // the very race under test; the warnings therefore have to be hooked up here.
    fresh->showWarning = [this] (const juce::String& t, const juce::String& m) { warnings.add (t + ": " + m); };
    ASSERT_TRUE (fresh->loadFrom (file, false, false).wasOk());
    MessagePump::deliverPosted();   // the late answers, asked for before the load

    const auto loaded = ChainSnapshot (*fresh);
    EXPECT_TRUE (loaded.nodes == saved.nodes);

    // The comparison above tells only that something differs. This loop names the node and the
    // fact that was lost.
    for (auto& [uid, facts] : saved.nodes)
    {
        auto found = loaded.nodes.find (uid);
        ASSERT_NE (found, loaded.nodes.end()) << facts.name;
        EXPECT_EQ (found->second.name, facts.name);
        EXPECT_EQ (found->second.state, facts.state) << facts.name;
        EXPECT_EQ (found->second.x, facts.x);
        EXPECT_EQ (found->second.trackId, facts.trackId);
        EXPECT_TRUE (found->second.layout == facts.layout) << facts.name;
    }

    EXPECT_EQ (loaded.links, saved.links);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    // Neither the load nor the late messages delivered after it may mark the document as changed,
    // or a user would be asked to save a chain just opened.
    EXPECT_FALSE (fresh->hasChangedSinceSaved());
    EXPECT_EQ (fresh->getDocumentTitle(), "track");
    EXPECT_EQ (describe (namesInChainOrder (*fresh)), describe (namesInChainOrder (*chain)));

    // Editing the loaded chain keeps every loaded node on the path.
    ASSERT_NE (add (*fresh, internalType (InternalPluginFormat::reverbIndex)), nullptr);
    // Four default nodes, three plug-ins added before the save and the new reverb make 8. Index 8
    // - 3 = 5 is then the LADSPA plug-in, index 6 the reverb, and index 7 is left for the output.
    auto path = signalPath (*fresh);
    EXPECT_EQ (path.size(), 8) << describe (path);
    EXPECT_EQ (path[1], "Gain PlugIn");
    EXPECT_EQ (path[path.size() - 3], ladspa->getProcessor()->getName());
    EXPECT_EQ (path[path.size() - 2], "Reverb");
}

// Loads a handwritten file in which neither ids nor element order give the signal's order, then
// edits the chain to see that the loaded nodes take part like those added by hand.
TEST_F (ChainTest, ALoadedChainIsRebuiltFromItsConnections)
{
    // Ids out of signal order, nodes listed in yet another order, and one node
    // that no connection reaches.
    const juce::String text = R"(<?xml version="1.0" encoding="UTF-8"?>
<filtergraph0>
  <FILTER uid="3" x="400" y="0"><PLUGIN name="Audio Output" format="Internal"/></FILTER>
  <FILTER uid="20" x="1" y="2"><PLUGIN name="Reverb" format="Internal"/></FILTER>
  <filter uid="10" x="0" y="0"><plugin name="Audio Input" format="Internal"/></filter>
  <FILTER uid="7" x="5" y="6"><PLUGIN name="Surround PlugIn" format="Internal"/><STATE>0.</STATE></FILTER>
  <FILTER uid="30"><PLUGIN name="Gain PlugIn" format="Internal"/><STATE>4....f9.</STATE></FILTER>
  <CONNECTION srcFilter="10" srcChannel="0" dstFilter="7" dstChannel="0"/>
  <CONNECTION srcFilter="10" srcChannel="1" dstFilter="7" dstChannel="1"/>
  <CONNECTION srcFilter="7" srcChannel="0" dstFilter="20" dstChannel="0"/>
  <CONNECTION srcFilter="7" srcChannel="1" dstFilter="20" dstChannel="1"/>
  <CONNECTION srcFilter="20" srcChannel="0" dstFilter="3" dstChannel="0"/>
  <connection srcFilter="20" srcChannel="1" dstFilter="3" dstChannel="1"/>
</filtergraph0>)";
    const auto file = scratch.getFolder ("graphs").getChildFile ("handmade.filtergraph");
    // Some tags, the root among them, are in lower case, so the load must match tag names without
    // regard to case. A strict match would refuse the file or lose the input node and one
    // connection.
    writeText (file, text);

    auto chain = makeChain();
    ASSERT_TRUE (chain->loadDocument (file).wasOk());

    EXPECT_EQ (chain->audioTrack.getNumNodes(), 5);
    // The links run 10, 7, 20, 3. Node 30 has none, so it is placed just before the output in the
    // chain's order, while the walk along the signal on the next line does not meet it.
    EXPECT_EQ (describe (namesInChainOrder (*chain)), "Audio Input, Surround PlugIn, Reverb, Gain PlugIn, Audio Output");
    EXPECT_EQ (describe (signalPath (*chain)), "Audio Input, Surround PlugIn, Reverb, Audio Output");
    // The two ends are recognised by their plug-in names: their ids here are 10 and 3, not the 1
    // and 2 a new chain gives them.
    EXPECT_EQ (chain->audioTrack.inputNode->nodeID.uid, 10u);
    EXPECT_EQ (chain->audioTrack.outputNode->nodeID.uid, 3u);
    EXPECT_EQ (linksOf (chain->audioTrack).size(), 6u);

    auto* gain = chain->audioTrack.getNodeForId (NodeID (30));
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (stateOf (*gain->getProcessor()), "4....f9.");   // 0.25 as a little-endian float
    EXPECT_EQ (chain->getNodePosition (NodeID (20)), juce::Point<double> (1.0, 2.0));

    // Deleting a node rewires the rest, unconnected loaded node included.
    chain->removeNode (NodeID (20));
    // Loading kept the file's own links and so left node 30 alone. The rebuild links the nodes by
    // chain order instead, which is now 10, 7, 30, 3, and this brings the gain into the signal.
    chain->rebuildConnections();
    EXPECT_EQ (describe (signalPath (*chain)), "Audio Input, Surround PlugIn, Gain PlugIn, Audio Output");

    // A node added now gets an id above every loaded one.
    auto reverb = add (*chain, internalType (InternalPluginFormat::reverbIndex));
    ASSERT_NE (reverb, nullptr);
    // The highest loaded id is 30; counting on from the chain's earlier ids could hand out one
    // that a loaded node already has.
    EXPECT_GT (reverb->nodeID.uid, 30u);
}

// Loads two files that differ in a single attribute, the source of the last connection. Both must
// end with the same links, but only the damaged one may produce a warning.
TEST_F (ChainTest, AChainFileWhoseConnectionsAreBrokenIsJoinedUpAndSaysSo)
{
    // The gain's way out has lost the source of one of its connections.
    const auto write = [this] (const juce::String& name, const juce::String& lastConnection)
    {
        const auto file = scratch.getFolder ("graphs").getChildFile (name);
        writeText (file, R"(<FILTERGRAPH0>
  <FILTER uid="1"><PLUGIN name="Audio Input" format="Internal"/></FILTER>
  <FILTER uid="2"><PLUGIN name="Audio Output" format="Internal"/></FILTER>
  <FILTER uid="3"><PLUGIN name="Gain PlugIn" format="Internal"/></FILTER>
  <CONNECTION srcFilter="1" srcChannel="0" dstFilter="3" dstChannel="0"/>
  <CONNECTION srcFilter="1" srcChannel="1" dstFilter="3" dstChannel="1"/>
  <CONNECTION srcFilter="3" srcChannel="0" dstFilter="2" dstChannel="0"/>
  )" + lastConnection + "\n</FILTERGRAPH0>");
        return file;
    };

    const auto broken = write ("broken.filtergraph", R"(<CONNECTION srcChannel="1" dstFilter="2" dstChannel="1"/>)");
    const auto whole = write ("whole.filtergraph", R"(<CONNECTION srcFilter="3" srcChannel="1" dstFilter="2" dstChannel="1"/>)");
    auto chain = makeChain();

    // One chain loads both files in turn, the damaged one first, so the second load also shows
    // that nothing of the repair carries over.
    for (const auto& file : { broken, whole })
    {
        SCOPED_TRACE (file.getFileName());
        warnings.clear();
        ASSERT_TRUE (chain->loadDocument (file).wasOk());

        // Both channels of both, from input to output.
        EXPECT_EQ (describe (signalPath (*chain)), "Audio Input, Gain PlugIn, Audio Output");
        // For the whole file these four links are its own. For the broken one, three could be
        // read, and the fourth, from 3 to 2 on channel 1, comes from joining the chain up.
        EXPECT_EQ (linksOf (chain->audioTrack), stereoChain ({ NodeID (1), NodeID (3), NodeID (2) }));

        if (file == whole)
        {
            EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
            continue;
        }

        ASSERT_EQ (warnings.size(), 1) << warnings.joinIntoString ("\n");
        // The text is the warning's title, a colon and its message, as the recorder set by
        // makeChain puts them together.
        EXPECT_EQ (warnings[0], "The chain file was repaired: The plug-in chain was broken and was joined up in its order.");
    }
}

// A refused file must leave the open chain as it was. That holds only if the load checks the text
// before it clears anything, so the chain is compared with its snapshot after each case.
TEST_F (ChainTest, RefusesGraphFilesOfOtherTracksAndNonGraphFiles)
{
    auto chain = makeChain (0);
    add (*chain, internalType (InternalPluginFormat::reverbIndex));
    const auto before = ChainSnapshot (*chain);
    const auto folder = scratch.getFolder ("graphs");

    auto other = makeChain (1);
    // Saved by a real chain of track 1, this file is sound in itself; the number in its root is
    // what makes the chain of track 0 turn it down.
    ASSERT_EQ (other->saveAs (folder.getChildFile ("one.filtergraph"), false, false, false), juce::FileBasedDocument::savedOk);

    struct Case { const char* name; juce::String text; };
    // The cases fail at different points: the track number, the parsing, the root's name, the
    // missing number, the document type and the depth. The user gets the same message for each, so
    // the case's name is what tells them apart in a failure.
    const Case cases[] = {
        { "saved from track 1", folder.getChildFile ("one.filtergraph").loadFileAsString() },
        { "not XML", "this is not a graph" },
        { "empty", "" },
        { "wrong root", "<PROJECT><FILTER uid=\"1\"/></PROJECT>" },
        { "root without number", "<FILTERGRAPH/>" },
        { "truncated", "<FILTERGRAPH0><FILTER uid=\"1\"><PLUGIN name=\"Reverb\" format=\"Internal\"" },
        // A declaration that would pull another file into the graph.
        { "document type reaching another file",
          "<!DOCTYPE FILTERGRAPH0 [<!ENTITY other SYSTEM \"" + folder.getChildFile ("one.filtergraph").getFullPathName() + "\">]>"
          "<FILTERGRAPH0>&other;</FILTERGRAPH0>" },
        { "nesting deeper than any graph", "<FILTERGRAPH0>" + juce::String::repeatedString ("<a>", 100000) + "</FILTERGRAPH0>" },
    };

    for (auto& c : cases)
    {
        const auto file = folder.getChildFile ("case.filtergraph");
        writeText (file, c.text);
        const auto result = chain->loadDocument (file);
        EXPECT_TRUE (result.failed()) << c.name;
        EXPECT_EQ (result.getErrorMessage(), "Not a valid graph file") << c.name;

        const auto after = ChainSnapshot (*chain);
        EXPECT_TRUE (after.nodes == before.nodes) << c.name;
        EXPECT_EQ (after.links, before.links) << c.name;
    }

    // A refusal comes back in the load's result and goes no other way; a warning shown as well
    // would tell the user twice.
    EXPECT_TRUE (warnings.isEmpty());
}

// Puts one bad plug-in element after another between a sound input and output. Unlike a file
// refused as a whole, such a file loads, but without the bad plug-in, and the two ends are joined
// directly.
TEST_F (ChainTest, HostileGraphFilesLoadNothingHarmful)
{
    auto amp = ladspaAmp();
    ASSERT_NE (amp, nullptr);

    // A loadable plug-in binary outside every allowed folder.
    const auto foreignFolder = scratch.getFolder ("downloads");
    const auto foreignAmp = foreignFolder.getChildFile ("amp.so");
    // This is a copy of a real plug-in, so if the chain leaves it out, the reason is where it lies
    // and not what it contains.
    ASSERT_TRUE (juce::File ("/usr/lib/ladspa/amp.so").copyFileTo (foreignAmp));

    const auto hostileFilter = [] (const juce::String& attributes, const juce::String& plugin, const juce::String& inner)
    {
        return "<FILTER uid=\"50\" " + attributes + "><PLUGIN format=\"Internal\" name=\"Reverb\" " + plugin + "/>" + inner + "</FILTER>";
    };
    // Name and unique id are those of the installed plug-in, so the path is the one thing that
    // varies between these elements.
    const auto ladspaFilter = [&] (const juce::String& path)
    {
        return "<FILTER uid=\"50\"><PLUGIN format=\"LADSPA\" name=\"" + amp->name + "\" file=\"" + path
             + "\" uniqueId=\"" + juce::String::toHexString (amp->uniqueId) + "\"/></FILTER>";
    };

    struct Case { const char* name; juce::String filter; };
    // Several numbers sit at the edge of a type. 4294967295 is 2^32 - 1, after which a 32-bit id
    // wraps to 0; 2147483600 is 47 below the largest signed 32-bit value; 2147483648 is 2^31, one
    // past it. In the bad layouts and states the Reverb itself exists, and it is still left out
    // whole, not loaded with the bad part skipped.
    const Case cases[] = {
        { "negative bus index", hostileFilter ("", "", "<LAYOUT><INPUTS><BUS index=\"-1\" layout=\"L R\"/></INPUTS></LAYOUT>") },
        { "huge bus index", hostileFilter ("", "", "<LAYOUT><INPUTS><BUS index=\"2147483647\" layout=\"L R\"/></INPUTS></LAYOUT>") },
        { "bus index past 64 bits", hostileFilter ("", "", "<LAYOUT><OUTPUTS><BUS index=\"99999999999999999999999\"/></OUTPUTS></LAYOUT>") },
        { "negative uid", "<FILTER uid=\"-5\"><PLUGIN format=\"Internal\" name=\"Reverb\"/></FILTER>" },
        { "uid at the top of the range", "<FILTER uid=\"4294967295\"><PLUGIN format=\"Internal\" name=\"Reverb\"/></FILTER>" },
        { "uid near the top", "<FILTER uid=\"2147483600\"><PLUGIN format=\"Internal\" name=\"Reverb\"/></FILTER>" },
        { "state count beyond its text", hostileFilter ("", "", "<STATE>999999999999.AB</STATE>") },
        { "state count of 2^31", hostileFilter ("", "", "<STATE>2147483648.AAAA</STATE>") },
        { "state count one byte too many", hostileFilter ("", "", "<STATE>5....f9.</STATE>") },
        { "negative state count", hostileFilter ("", "", "<STATE>-1.A</STATE>") },
        { "binary outside the allowed folders", ladspaFilter (foreignAmp.getFullPathName()) },
        { "path climbing out of a standard folder", ladspaFilter ("/usr/lib/ladspa/../../.." + foreignAmp.getFullPathName()) },
        { "relative path", ladspaFilter ("amp.so") },
        { "VST3 bundle outside the allowed folders", "<FILTER uid=\"50\"><PLUGIN format=\"VST3\" name=\"X\" file=\"" + foreignFolder.getFullPathName() + "/X.vst3\"/></FILTER>" },
        { "no plug-in description", "<FILTER uid=\"50\"/>" },
        { "plug-in that is not installed", "<FILTER uid=\"50\"><PLUGIN format=\"Internal\" name=\"Tremolo\"/></FILTER>" },
    };

    // The plug-in under test has id 50 and takes the marked place. Links lead into and out of it
    // on channel 0, one link has impossible ids and channels, and a last one joins the two ends on
    // channel 1 alone. With node 50 gone, that last link is all that could be used as it stands.
    const juce::String frame = "<FILTERGRAPH0>"
                               "<FILTER uid=\"1\"><PLUGIN format=\"Internal\" name=\"Audio Input\"/></FILTER>"
                               "<FILTER uid=\"2\"><PLUGIN format=\"Internal\" name=\"Audio Output\"/></FILTER>"
                               "%HOSTILE%"
                               "<CONNECTION srcFilter=\"1\" srcChannel=\"0\" dstFilter=\"50\" dstChannel=\"0\"/>"
                               "<CONNECTION srcFilter=\"50\" srcChannel=\"0\" dstFilter=\"2\" dstChannel=\"0\"/>"
                               "<CONNECTION srcFilter=\"-1\" srcChannel=\"-7\" dstFilter=\"2\" dstChannel=\"99999999999\"/>"
                               "<CONNECTION srcFilter=\"1\" srcChannel=\"1\" dstFilter=\"2\" dstChannel=\"1\"/>"
                               "</FILTERGRAPH0>";
    const auto file = scratch.getFolder ("graphs").getChildFile ("hostile.filtergraph");
    auto chain = makeChain();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        warnings.clear();
        writeText (file, frame.replace ("%HOSTILE%", c.filter));
        ASSERT_TRUE (chain->loadDocument (file).wasOk());

        // What did load is joined up in order: none of the file's links
        // through the plug-in left out, nor its bogus ones, remain.
        EXPECT_EQ (chain->audioTrack.getNumNodes(), 2);
        // Both channels are expected although the file joins the ends on channel 1 only, so this
        // also proves that the links were made anew.
        EXPECT_EQ (linksOf (chain->audioTrack), stereoChain ({ NodeID (1), NodeID (2) }));
        EXPECT_EQ (describe (namesInChainOrder (*chain)), "Audio Input, Audio Output");
        // The links are rebuilt here as well, but that must not raise a second message beside the
        // one about the plug-in.
        ASSERT_EQ (warnings.size(), 1) << "the user hears once what was left out";
        EXPECT_TRUE (warnings[0].startsWith ("Some plug-ins were left out"));

        // The graph's next fresh id did not wrap.
        auto next = add (*chain, internalType (InternalPluginFormat::reverbIndex));
        ASSERT_NE (next, nullptr);
        // The range admits a count that goes on from the two ends, as 3, or from the refused
        // plug-in, as 51. An id taken from the cases near the top of the range would break the
        // upper limit, and a wrapped one the lower.
        EXPECT_GT (next->nodeID.uid, 2u);
        EXPECT_LT (next->nodeID.uid, 100u);
    }

    // The same binary in a standard folder loads; the frame's bogus
    // connection is none of the chain's, so the chain is joined up, and said so.
    writeText (file, frame.replace ("%HOSTILE%", ladspaFilter ("/usr/lib/ladspa/amp.so")));
    warnings.clear();
    ASSERT_TRUE (chain->loadDocument (file).wasOk());
    // The element is built as in the refused cases, with the same name and unique id, so loading
    // it from here shows that the path decided there.
    EXPECT_EQ (chain->audioTrack.getNumNodes(), 3);
    EXPECT_EQ (linksOf (chain->audioTrack), stereoChain ({ NodeID (1), NodeID (50), NodeID (2) }));
    EXPECT_EQ (warnings.joinIntoString ("\n"), "The chain file was repaired: The plug-in chain was broken and was joined up in its order.");
}

// The file has 20 nodes beyond the limit, neither ends nor connections, and ids that count up from
// 1, so what is kept is a matter of the order in the file.
TEST_F (ChainTest, AFileWithMoreNodesThanAChainHoldsLoadsTheFirstOnes)
{
    juce::String text = "<FILTERGRAPH0>";

    for (int i = 1; i <= GraphFileValues::maxNodes + 20; ++i)
        text << "<FILTER uid=\"" << i << "\"><PLUGIN format=\"Internal\" name=\"Surround PlugIn\"/></FILTER>";

    text << "</FILTERGRAPH0>";
    const auto file = scratch.getFolder ("graphs").getChildFile ("many.filtergraph");
    writeText (file, text);

    auto chain = makeChain();
    ASSERT_TRUE (chain->loadDocument (file).wasOk());

    // The first ones the file names, and the two ends it lacks.
    EXPECT_EQ (chain->audioTrack.getNumNodes(), GraphFileValues::maxNodes + 2);
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("and 0 more") || warnings[0].contains ("more plug-ins than a chain can hold"));
}

// A state's text begins with the number of bytes it claims to hold. Decoding tells a claim that
// does not fit the text (lying) from a text that has no such number (unreadable), and in both
// cases leaves the block empty.
TEST_F (ChainTest, StateTextsAreCheckedAgainstTheirByteCount)
{
    using GraphFileValues::StateText;

    struct Case { const char* text; StateText expected; size_t size; };
    // Each character after the dot carries 6 bits. Six characters give 36 bits, enough for the 32
    // of 4 bytes but not for the 40 of 5, so the same text is decoded with a count of 4 and lying
    // with a count of 5. Line breaks and spaces inside it are skipped, as an XML file may have
    // wrapped the text.
    const Case cases[] = {
        { "0.", StateText::decoded, 0 },
        { "4....f9.", StateText::decoded, 4 },
        { "4...\r\n .f9.", StateText::decoded, 4 },
        { "5....f9.", StateText::lying, 0 },
        { "-3.AA", StateText::lying, 0 },
        { "no dot", StateText::unreadable, 0 },
        { "x.AAAA", StateText::unreadable, 0 },
        { "99999999999999999999999999.A", StateText::lying, 0 },
    };

    for (auto& c : cases)
    {
        juce::MemoryBlock block;
        EXPECT_EQ (GraphFileValues::decodeState (c.text, block), c.expected) << c.text;
        EXPECT_EQ (block.getSize(), c.size) << c.text;
    }

    // The same bytes as the framework's own encoder and decoder.
    juce::Random random (7);

    // The sizes cover different remainders: 3 bytes are 24 bits and fill 4 characters exactly,
    // while 1, 2 and 5 bytes end within a character. The random source has a fixed seed, so a
    // failure can be repeated.
    for (int size : { 1, 2, 3, 5, 64, 1000 })
    {
        juce::MemoryBlock original ((size_t) size);
        random.fillBitsRandomly (original.getData(), original.getSize());
        juce::MemoryBlock decoded;
        ASSERT_EQ (GraphFileValues::decodeState (original.toBase64Encoding(), decoded), StateText::decoded);
        EXPECT_EQ (decoded, original);
    }

    // Leading space is skipped and reading stops at the first character that is no digit; without
    // digits the result is 0. A number too long for the type must still come out above the highest
    // id, so that a range check turns it away instead of meeting a small wrapped value.
    EXPECT_EQ (GraphFileValues::readInteger (" -42abc"), -42);
    EXPECT_EQ (GraphFileValues::readInteger ("abc"), 0);
    EXPECT_GT (GraphFileValues::readInteger ("99999999999999999999999999"), GraphFileValues::maxNodeId);
}

// The decision rests on the format and the path in the description. Most paths here name files
// that the test does not create.
TEST_F (ChainTest, AllowsPluginFilesOnlyFromTrustedPlaces)
{
    installCompiledPlugins();
    // Without a list of known plug-ins, the folders alone decide.
    PluginSourcePolicy policy (formats, nullptr);

    const auto described = [] (const juce::String& format, const juce::String& path)
    {
        juce::PluginDescription d;
        d.pluginFormatName = format;
        d.fileOrIdentifier = path;
        return d;
    };

    EXPECT_TRUE (policy.isAllowed (described ("Internal", "")));
    EXPECT_TRUE (policy.isAllowed (described ("LADSPA", "/usr/lib/ladspa/amp.so")));
    EXPECT_TRUE (policy.isAllowed (described ("VST3", "/usr/lib/vst3/Some.vst3")));
    EXPECT_TRUE (policy.isAllowed (described ("VST3", compiledPluginsFolder().getChildFile ("Any.vst3").getFullPathName())));
    EXPECT_FALSE (policy.isAllowed (described ("VST3", "/usr/lib/ladspa/amp.so")));   // another format's folder
    EXPECT_FALSE (policy.isAllowed (described ("LADSPA", "/usr/lib/ladspa")));
    // This path starts with the allowed folder but resolves to /usr/lib/x.so, so it has to be
    // resolved before it is compared. The next one shares the folder's first letters but is a
    // different folder, so the comparison must go by whole path components.
    EXPECT_FALSE (policy.isAllowed (described ("LADSPA", "/usr/lib/ladspa/../x.so")));
    EXPECT_FALSE (policy.isAllowed (described ("LADSPA", "/usr/lib/ladspa-evil/x.so")));
    EXPECT_FALSE (policy.isAllowed (described ("LADSPA", "/tmp/x.so")));

    juce::KnownPluginList known;
    // The path lies in none of the folders accepted above. It is allowed because the list handed
    // to the policy contains this plug-in, which is the second way in.
    auto scanned = described ("LADSPA", "/opt/elsewhere/x.so");
    scanned.name = "x";
    known.addType (scanned);
    EXPECT_TRUE (PluginSourcePolicy (formats, &known).isAllowed (scanned));
}

// Covers three ways for a save to go wrong: no folder to write into, a target that cannot be
// replaced, and a stream that takes its open file for none.
TEST_F (ChainTest, AFailedSaveIsReportedAndLeavesTheTargetAlone)
{
    auto chain = makeChain();

    // The folders are deliberately not created: a save does not make missing parents but reports
    // the failure.
    const auto missingFolder = scratch.getFolder ("graphs").getChildFile ("no/such/folder/x.filtergraph");
    const auto result = chain->saveDocument (missingFolder);
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Couldn't write to the file");

    // A target that cannot be replaced (a folder with content) stays as it was.
    const auto target = scratch.getFolder ("graphs").getChildFile ("occupied.filtergraph");
    target.createDirectory();
    // The content matters, since a folder with something in it cannot be replaced by renaming a
    // file onto it.
    writeText (target.getChildFile ("keep.txt"), "precious");
    EXPECT_TRUE (chain->saveDocument (target).failed());
    EXPECT_EQ (target.getChildFile ("keep.txt").loadFileAsString(), "precious");
    // The target is itself a folder and is not counted among files, so a count above 0 means the
    // save left its working file beside it.
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 0) << "no temporary file left over";

    // A save whose bytes go nowhere (its file got descriptor 0, which the
    // framework's stream takes for no file) says so, or writes them all.
    const auto good = scratch.getFolder ("graphs").getChildFile ("good.filtergraph");
    ASSERT_TRUE (chain->saveDocument (good).wasOk());
    // The chain does not change between the two saves, so this text is right both for a second
    // save that succeeds and for one that fails and keeps the earlier file.
    const auto saved = good.loadFileAsString();
    auto again = juce::Result::ok();

    {
        // A new file gets the lowest free descriptor, which is 0 while standard input is closed.
        // The braces end that state before the file is read below, as the reading stream could
        // otherwise get descriptor 0 too.
        const ClosedStandardInput closed;
        again = chain->saveDocument (good);
    }

    EXPECT_EQ (good.loadFileAsString(), saved) << (again.wasOk() ? "written again, whole" : "the earlier file is whole");
}

// Puts the chains of tracks 0 and 1 into one project and loads them by number. The noise gate
// marks track 0 and the reverb track 1, so the names show which element was taken.
TEST_F (ChainTest, LoadsItsElementFromAProjectFileWhateverStandsAtTheSharedTemporaryName)
{
    auto first = makeChain (0);
    auto second = makeChain (1);
    add (*first, internalType (InternalPluginFormat::noiseGateIndex));
    add (*second, internalType (InternalPluginFormat::reverbIndex));

    juce::XmlElement project ("Quilltone");
    project.createNewChildElement ("ProjectSettings");
    auto* graphs = project.createNewChildElement ("FilterGraphs");
    // The parent element takes ownership of its children and deletes them, so the pointer has to
    // be released to it.
    graphs->addChildElement (first->createXml (0).release());
    graphs->addChildElement (second->createXml (1).release());
    const auto projectFile = scratch.getFolder ("projects").getChildFile ("piece.qltxml");
    projectFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (project.writeTo (projectFile));

    // Another user's folder of the program's old temporary name, or a file
    // there, neither stops the chain nor is touched; with nothing there,
    // nothing is made.
    for (auto kind : ForeignTemporaryFolder::allKinds)
    {
        SCOPED_TRACE (ForeignTemporaryFolder::describe (kind));
        const ForeignTemporaryFolder shared (ForeignTemporaryFolder::getSystemTemporaryFolder(), kind);
        // Counted after the foreign folder or file is in place, so that it belongs to the baseline
        // and a difference later means the load has added or removed something.
        const auto systemTemporaryFiles = ForeignTemporaryFolder::getSystemTemporaryFolder().getNumberOfChildFiles (
            juce::File::findFilesAndDirectories);

        auto loaded = makeChain (1);
        loaded->loadFromProjectFile (projectFile, 1);
        EXPECT_EQ (describe (namesInChainOrder (*loaded)), "Audio Input, Reverb, Audio Output");
        // Links contain node ids, so this also shows that the ids of the saved chain were kept.
        EXPECT_EQ (linksOf (loaded->audioTrack), linksOf (second->audioTrack));
        EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
        warnings.clear();

        // The chain has no file of its own afterwards, nor is one among the graph files opened.
        EXPECT_EQ (loaded->getFile(), juce::File());
        EXPECT_EQ (loaded->getLastDocumentOpened(), juce::File());
        EXPECT_EQ (shared.findChanges(), "");
        EXPECT_EQ (ForeignTemporaryFolder::getSystemTemporaryFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories),
                   systemTemporaryFiles);
    }

    // The element of another track is not taken: the track gets a new chain
    // (as for a missing element), and the plug-ins between the element's
    // ends are named as left out, under the element's track, with what a
    // save would do.
    auto loaded = makeChain (1);
    // The first load gives the chain a reverb, so that the second, which asks for track 0 in a
    // chain of track 1, has something to replace.
    loaded->loadFromProjectFile (projectFile, 1);
    loaded->loadFromProjectFile (projectFile, 0);
    // No compiled plug-ins are installed in this test, so a new chain consists of its two ends
    // alone.
    EXPECT_EQ (describe (namesInChainOrder (*loaded)), "Audio Input, Audio Output");
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].startsWith (LeftOutPlugins::getTitle() + ": ")) << warnings[0];
    EXPECT_TRUE (warnings[0].contains ("1 plug-in of the project was left out.")) << warnings[0];
    // The element is numbered 0, and the message counts tracks from 1 for the user. Its input and
    // output are not counted as left out, which leaves one plug-in.
    EXPECT_TRUE (warnings[0].contains ("Track 1: NoiseGate")) << warnings[0];
    EXPECT_FALSE (warnings[0].contains ("Audio Input")) << warnings[0];
    EXPECT_TRUE (warnings[0].contains ("If you save now, they will be left out of the file")) << warnings[0];
    EXPECT_FALSE (warnings[0].contains ("Failed to open file")) << warnings[0];
    EXPECT_EQ (loaded->getLastDocumentOpened(), juce::File());

    // A project that cannot be read changes nothing.
    loaded->loadFromProjectFile (projectFile, 1);
    // The reverb was just loaded again, so a load that wrongly fell back to a new chain would
    // differ from this snapshot.
    const auto before = ChainSnapshot (*loaded);
    loaded->loadFromProjectFile (scratch.getFolder ("projects").getChildFile ("missing.qltxml"), 1);
    EXPECT_TRUE (ChainSnapshot (*loaded).nodes == before.nodes);
}

// Runs one chain through many project files, loading a different project before each. A file with
// usable connections keeps them, one with damaged connections or missing ends is joined up, and
// one without a chain for this track gives a new chain.
TEST_F (ChainTest, AProjectsChainIsItsOwnWholeOrNewWhateverTheTrackHadBefore)
{
    // With these installed, a new chain has four nodes, so it cannot be mistaken for one that
    // merely lost its plug-ins.
    ASSERT_TRUE (installCompiledPlugins()) << "the VST3 plug-ins built with the program, in " << QUILLTONE_TEST_PLUGIN_DIR;

    const auto filter = [] (int uid, const char* name)
    {
        return "<FILTER uid=\"" + juce::String (uid) + "\"><PLUGIN name=\"" + name + "\" format=\"Internal\"/></FILTER>";
    };
    const auto connection = [] (int from, int fromChannel, int to, int toChannel)
    {
        return "<CONNECTION srcFilter=\"" + juce::String (from) + "\" srcChannel=\"" + juce::String (fromChannel)
             + "\" dstFilter=\"" + juce::String (to) + "\" dstChannel=\"" + juce::String (toChannel) + "\"/>";
    };
    // One hop of the signal, made of two connections, left to left and right to right.
    const auto link = [&] (int from, int to) { return connection (from, 0, to, 0) + connection (from, 1, to, 1); };

    // Input 1, output 2, a gain 3 and a reverb 4, joined in that order.
    const auto ends = filter (1, "Audio Input") + filter (2, "Audio Output");
    const auto plugins = filter (3, "Gain PlugIn") + filter (4, "Reverb");
    const auto line = link (1, 3) + link (3, 4) + link (4, 2);
    const auto chain0 = [] (const juce::String& body) { return "<FILTERGRAPH0>" + body + "</FILTERGRAPH0>"; };
    const char* const joinedUp = "Audio Input, Gain PlugIn, Reverb, Audio Output";
    const char* const newChain = "Audio Input, Quilltone Gain, Quilltone Pan, Audio Output";

    struct Case
    {
        const char* what;
        juce::String graphs;   // the children of "FilterGraphs"
        const char* chain;     // the chain afterwards, joined up in this order; null: as the file has it
    };

    // In the second case the routing is odd, as the reverb leads nowhere and the gain feeds the
    // other channel, yet each connection names existing nodes and channels, so it is kept. One
    // connection that does not, such as the one from node 9, has the whole chain joined up: there
    // 1, 4, 2 gives the order, and the unreached gain 3 goes before the output.
    const Case cases[] = {
        { "intact", chain0 (ends + plugins + line), nullptr },
        { "a routing of its own", chain0 (ends + plugins + link (1, 2) + link (1, 4) + connection (3, 0, 2, 1)), nullptr },
        { "a connection without its source",
          chain0 (ends + plugins + link (1, 3) + "<CONNECTION srcChannel=\"0\" dstFilter=\"4\" dstChannel=\"0\"/>"
                  + connection (3, 1, 4, 1) + link (4, 2)),
          joinedUp },
        { "a connection to a channel the chain lacks",
          chain0 (ends + plugins + link (1, 3) + link (3, 4) + connection (4, 0, 2, 0) + connection (4, 1, 2, 5)), joinedUp },
        { "a connection naming no node of the chain", chain0 (ends + plugins + link (1, 4) + link (4, 2) + link (9, 3)),
          "Audio Input, Reverb, Gain PlugIn, Audio Output" },
        { "no connection", chain0 (ends + plugins), joinedUp },
        { "no input", chain0 (filter (2, "Audio Output") + plugins + link (3, 4) + link (4, 2)), joinedUp },
        { "no output", chain0 (filter (1, "Audio Input") + plugins + link (1, 3) + link (3, 4)), joinedUp },
        { "no ends", chain0 (plugins + link (3, 4)), joinedUp },
        { "an empty chain", "<FILTERGRAPH0/>", newChain },
        { "only the chain of another track", "<FILTERGRAPH1>" + ends + plugins + line + "</FILTERGRAPH1>", newChain },
        { "no chain", {}, newChain },
    };

    const auto folder = scratch.getFolder ("projects");
    const auto write = [&folder] (const juce::String& name, const juce::String& graphs)
    {
        const auto file = folder.getChildFile (name);
        writeText (file, "<Quilltone><ProjectSettings Version=\"2.5\"/><Gestures/><FilterGraphs>" + graphs + "</FilterGraphs></Quilltone>");
        return file;
    };

    // The chain of a project opened before: a noise gate.
    const auto before = write ("before.qltxml", chain0 (ends + filter (5, "NoiseGate") + link (1, 5) + link (5, 2)));
    auto chain = makeChain (0, 4);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Loaded anew for each case, so that a noise gate, or a link to it, left over from the
        // earlier project would show in the results.
        chain->loadFromProjectFile (before, 0);
        ASSERT_EQ (describe (namesInChainOrder (*chain)), "Audio Input, NoiseGate, Audio Output");

        const auto project = write ("case.qltxml", c.graphs);
        chain->loadFromProjectFile (project, 0);
        // Joining up is silent when a project is loaded, whereas a graph file opened on its own
        // reports it.
        EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
        warnings.clear();

        if (c.chain == nullptr)
        {
            const auto saved = juce::parseXML (project);
            // The expected links are read from the project file itself, ids and channels as
            // written, so the case needs no second list that could drift from its text.
            EXPECT_EQ (linksOf (chain->audioTrack), [&saved]
            {
                std::set<Link> links;

                for (auto* e : saved->getChildByName ("FilterGraphs")->getChildElement (0)->getChildWithTagNameIterator ("CONNECTION"))
                    links.insert ({ (juce::uint32) e->getIntAttribute ("srcFilter"), e->getIntAttribute ("srcChannel"),
                                    (juce::uint32) e->getIntAttribute ("dstFilter"), e->getIntAttribute ("dstChannel") });

                return links;
            }());
            continue;
        }

        // Joined up in its order on both channels, from its input to its output.
        EXPECT_EQ (describe (namesInChainOrder (*chain)), c.chain);
        // The chain's order and the path along channel 0 are found in different ways and must
        // agree. The comparison of links that follows adds the second channel and rules out extra
        // connections.
        EXPECT_EQ (describe (signalPath (*chain)), c.chain);
        EXPECT_EQ (linksOf (chain->audioTrack), stereoChain (chain->getChainOrder()));

        // A new chain has the ids a new track's chain has.
        if (juce::String (c.chain) == newChain)
        {
            juce::StringArray ids;

            for (auto id : chain->getChainOrder())
                ids.add (juce::String (id.uid));

            // The ends get 1 and 2 before the gain and pan get 3 and 4; read in the signal's
            // order, the output's 2 comes last. Numbers counted on from the chain before would be
            // higher.
            EXPECT_EQ (ids.joinIntoString (" "), "1 3 4 2");
        }
    }
}
