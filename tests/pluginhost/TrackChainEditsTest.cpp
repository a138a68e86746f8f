// What the chain editor and the track editors ask of a track's chain and of
// the project, checked without windows: the "PluginBlock" nodes mirror the
// graph, moving and bypassing plug-ins change the sound and survive a save,
// and a switched-off track is silent.

#include "pluginhost/PluginBlockNodes.h"
#include "trackgraph/InternalPlugin.h"
#include "trackgraph/InternalPluginFormat.h"
#include "trackgraph/StereoAdapter.h"

#include "PluginHostFixture.h"

using NodeID = juce::AudioProcessorGraph::NodeID;

// Two tests check a parameter's interpolation and the stereo adapter by themselves; the others
// share a fixture that sets up track 0 and keeps its graph in chain. They add plug-ins to that
// graph, edit it and read the outcome back from the mirrored track tree, from the order of the
// nodes or from the peaks of a rendered signal. Tests of saving write a scratch file, usually
// change or reload the live state, and check that the file's version comes back. Work that arrives
// through the message loop is waited for before it is checked.
TEST (PluginBlockNodes, InterpolationFollowsTheKindOfParameter)
{
    using testplugins::ChoiceLikeParameter;
    const juce::StringArray three { "a", "b", "c" };
    juce::StringArray ten;

    for (int i = 0; i < 10; ++i)
        ten.add (juce::String (i));

    // The rows set the number of steps against the number of texts. Two steps are discrete even
    // without texts; three texts are discrete with 3 or 4 steps. Five steps are linear with no
    // texts and also with ten.
    const struct { std::shared_ptr<juce::AudioProcessorParameter> parameter; const char* expected; } cases[] = {
        { std::make_shared<juce::AudioParameterBool> ("b", "Bool", false), "discrete" },
        { std::make_shared<ChoiceLikeParameter> ("Two steps", juce::StringArray(), 2), "discrete" },
        { std::make_shared<ChoiceLikeParameter> ("Three of three", three, 3), "discrete" },
        { std::make_shared<ChoiceLikeParameter> ("Three of four", three, 4), "discrete" },
        { std::make_shared<juce::AudioParameterFloat> ("f", "Float", 0.0f, 1.0f, 0.5f), "linear" },
        { std::make_shared<ChoiceLikeParameter> ("Ten of five", ten, 5), "linear" },
        { std::make_shared<ChoiceLikeParameter> ("Steps without texts", juce::StringArray(), 5), "linear" },
    };

    for (auto& c : cases)
        EXPECT_EQ (PluginBlockNodes::interpolationFor (*c.parameter), c.expected) << c.parameter->getName (50);
}

TEST (StereoAdapter, APluginWithOneInputHearsBothChannelsMixedAndAStereoOneRunsAsItIs)
{
    // One input, two outputs: its input on the left, twice its input on the right.
    auto spreader = std::make_unique<testplugins::TestPlugin> ("Spreader", [] (juce::AudioBuffer<float>& b, double&, double)
    {
        // The copy has to come first: applyGain works in place on channel 1, so a later copy would
        // overwrite the doubled samples.
        b.copyFrom (1, 0, b, 0, 0, b.getNumSamples());
        b.applyGain (1, 0, b.getNumSamples(), 2.0f);
    }, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());

    juce::AudioPluginFormatManager formats;
    auto adapted = StereoAdapter::adapt (std::move (spreader), formats);
    // adapt() returns either a wrapper or the plug-in it was given, and the cast tells which.
    ASSERT_NE (dynamic_cast<StereoAdapter*> (adapted.get()), nullptr);
    EXPECT_EQ (adapted->getTotalNumInputChannels(), 2);
    EXPECT_EQ (adapted->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (adapted->getName(), "Spreader");

    adapted->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    // The channels get different levels so that a mix can be told from a copy of one channel.
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.8f, 64);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.3f, 64);
    adapted->processBlock (block, midi);

    // The plug-in's one input gets (0.8 + 0.3) / 2 = 0.55, which the left output passes on and the
    // right doubles to 1.1. The left channel alone would have given 0.8 and 1.6.
    EXPECT_FLOAT_EQ (block.getSample (0, 63), 0.55f) << "the halved sum of both channels";
    EXPECT_FLOAT_EQ (block.getSample (1, 63), 1.1f);

    auto halve = StereoAdapter::adapt (testplugins::makeHalve(), formats);
    EXPECT_EQ (dynamic_cast<StereoAdapter*> (halve.get()), nullptr);
}

// Prepares track 0 for each test. The fixture only borrows chain and never deletes it.
class TrackChainEdits : public PluginHostFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first because the lines below already use its mediator.
        PluginHostFixture::SetUp();
        mediator->getProjectTracks().addTrackEditor (0);
        chain = mediator->getProjectTracks().getTrackGraph (0);
        ASSERT_NE (chain, nullptr);
        // Runs the message loop until the input and output nodes exist, so that no test adds
        // plug-ins to a graph without its ends.
        MessagePump::until ([this] { return chain->audioTrack.getNumNodes() >= 2; });
    }

    /** The track's nodes after mirroring the graph. */
    juce::ValueTree mirroredTrack()
    {
        // A ValueTree is a handle to shared data, so what mirrorGraph() changes through this local
        // also shows in the project's tree.
        auto track = mediator->getTrackTree (0);
        PluginBlockNodes::mirrorGraph (track, *chain);
        return track;
    }

    AudioTrackGraph* chain = nullptr;
};

// Mirrors once to create the blocks, spoils the tree by hand, then mirrors again to see it
// repaired without losing a curve flag.
TEST_F (TrackChainEdits, BlockNodesMirrorTheGraphOnePerNodeById)
{
    auto parameters = add (*chain, testPlugin ("Param Tester"));
    auto tone = add (*chain, testPlugin ("Tone"));
    ASSERT_NE (parameters, nullptr);
    ASSERT_NE (tone, nullptr);

    auto track = mirroredTrack();
    EXPECT_EQ (blockTypesInTree (0), juce::StringArray ({ "Audio Input", "Param Tester", "Tone", "Audio Output" }));

    // Automatable parameters only, in the reverse of the processor's order.
    auto block = track.getChildWithProperty (IDs::NodeUniqueID, (int) parameters->nodeID.uid);
    juce::StringArray names;

    for (const auto& p : block)
        names.add (p[IDs::PluginParamName].toString() + "#" + p[IDs::parameterID].toString() + ":" + p[IDs::Interpolation].toString());

    // Each entry reads name#index:interpolation. Because of the reversed order, child 0 of the
    // block is Level, the parameter with index 4, not the one with index 0.
    EXPECT_EQ (names, juce::StringArray ({ "Level#4:linear", "Steps#3:linear", "Shape#2:discrete", "Mode#1:discrete", "Power#0:discrete" }));
    // Both flags start at 1, so the 2 written further down can only survive if the node itself is
    // kept and not created anew.
    EXPECT_EQ ((int) block.getChild (0)[IDs::PluginParamIsEditableByCurve], 1);
    EXPECT_EQ ((int) block.getChild (0)[IDs::PluginParamCurveIsVisible], 1);
    EXPECT_EQ (mirroredTrack().getChildWithProperty (IDs::NodeUniqueID, (int) tone->nodeID.uid).getNumChildren(), 0);

    // A stale node (gone from the graph), a repeated id and a node of another
    // plug-in under a live id go; a matching node keeps its curve flags.
    block.getChild (0).setProperty (IDs::PluginParamIsEditableByCurve, 2, nullptr);
    auto stale = PluginBlockNodes::createBlockNode (*tone, 9);
    stale.setProperty (IDs::NodeUniqueID, 4242, nullptr);
    track.appendChild (stale, nullptr);
    // A ValueTree can have only one parent, so the repeated id needs a copy; block itself is
    // already in the track.
    track.appendChild (block.createCopy(), nullptr);
    track.getChildWithProperty (IDs::NodeUniqueID, (int) tone->nodeID.uid).setProperty (IDs::PluginType, "Something else", nullptr);

    track = mirroredTrack();
    // The tree held six children: four blocks, the stale one and the copy. Two are dropped, and
    // the retyped block gives way to a proper Tone block under the same id, which leaves four.
    EXPECT_EQ (track.getNumChildren(), 4);
    EXPECT_EQ (blockTypesInTree (0), juce::StringArray ({ "Audio Input", "Param Tester", "Tone", "Audio Output" }));
    EXPECT_EQ ((int) track.getChildWithProperty (IDs::NodeUniqueID, (int) parameters->nodeID.uid).getChild (0)[IDs::PluginParamIsEditableByCurve], 2);

    // The connections are rebuilt after the removal so that the signal path closes over the gap.
    // Input, Param Tester and output remain.
    chain->removeNode (tone->nodeID);
    chain->rebuildConnections();
    EXPECT_EQ (mirroredTrack().getNumChildren(), 3);
}

TEST_F (TrackChainEdits, ABuiltInPluginsParametersAreListedShownAndDrivenByCurves)
{
    // The built-in gate is hosted through a wrapper that has no parameters of
    // its own: its block still lists, shows and drives the gate's.
    auto gate = add (*chain, InternalPluginFormat().getAllTypes()[(size_t) InternalPluginFormat::noiseGateIndex]);
    ASSERT_NE (gate, nullptr);

    auto block = mirroredTrack().getChildWithProperty (IDs::NodeUniqueID, (int) gate->nodeID.uid);
    juce::StringArray names;

    for (const auto& p : block)
        names.add (p[IDs::PluginParamName].toString() + "#" + p[IDs::parameterID].toString());

    EXPECT_EQ (names, juce::StringArray ({ "Alpha#1", "Threshold#0" }));

    // parametersOf() takes the hosting processor and lists the gate's parameters in their own
    // order, so Threshold is first here but last in the block.
    const auto& shown = InternalPlugin::parametersOf (*gate->getProcessor());
    ASSERT_EQ (shown.size(), 2);
    EXPECT_EQ (shown[0]->getName (20), "Threshold");

    // What a curve sets through the track reaches the gate's own parameter.
    ASSERT_TRUE (chain->audioTrack.setNodeParameter (gate->nodeID.uid, 0, 0.25f));
    // The index given to setNodeParameter() matches the block's parameterID, not the child's
    // position: 0 is Threshold, although it is the second child.
    EXPECT_FLOAT_EQ (shown[0]->getValue(), 0.25f);
}

TEST_F (TrackChainEdits, MovingAPluginMovesItInTheSoundAndTheFile)
{
    auto tone = add (*chain, testPlugin ("Tone"));
    auto clip = add (*chain, testPlugin ("Clip"));
    auto halve = add (*chain, testPlugin ("Halve"));
    ASSERT_NE (halve, nullptr);

    // Clipping at 0.1 then halving peaks at 0.05; halving the 0.8 tone first
    // and then clipping peaks at 0.1.
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.05f, 0.002f));

    // The moved node takes the place of the one named second, so Clip slides one step towards the
    // output.
    ASSERT_TRUE (chain->moveNode (halve->nodeID, clip->nodeID));
    EXPECT_EQ (chaintest::signalPath (*chain), juce::StringArray ({ "Audio Input", "Tone", "Halve", "Clip", "Audio Output" }));
    // The 0.8 tone halved is 0.4, still above the clip level, so the peak is 0.1. A move that
    // changed only the listing would still sound at 0.05.
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.1f, 0.002f));
    EXPECT_TRUE (chain->hasChangedSinceSaved());

    // The ends never move, nothing passes the input, and an unknown id is refused.
    const auto input = chain->audioTrack.inputNode->nodeID, output = chain->audioTrack.outputNode->nodeID;
    EXPECT_FALSE (chain->moveNode (input, output));
    EXPECT_FALSE (chain->moveNode (output, tone->nodeID));
    EXPECT_FALSE (chain->moveNode (tone->nodeID, input));
    EXPECT_FALSE (chain->moveNode (NodeID (777), tone->nodeID));
    // Halve already sits right before Clip, so a move that would change nothing also returns
    // false.
    EXPECT_FALSE (chain->moveNode (halve->nodeID, clip->nodeID)) << "already there";

    // A reload keeps the order.
    const auto file = scratch.getFolder ("graphs").getChildFile ("moved.filtergraph");
    // The three false arguments keep saveAs() from showing an overwrite question, a file chooser
    // or an error box, which nobody would be there to answer.
    ASSERT_EQ (chain->saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
    ASSERT_TRUE (chain->loadDocument (file).wasOk());
    EXPECT_EQ (chaintest::signalPath (*chain), juce::StringArray ({ "Audio Input", "Tone", "Halve", "Clip", "Audio Output" }));
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.1f, 0.002f));
}

TEST_F (TrackChainEdits, BypassIsHeardAndKeptByTheChainsFile)
{
    add (*chain, testPlugin ("Tone"));
    auto halve = add (*chain, testPlugin ("Halve"));
    ASSERT_NE (halve, nullptr);
    // The 0.8 tone is halved to 0.4; with Halve bypassed below, the full 0.8 comes through.
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.4f, 0.01f));

    chain->setNodeBypassed (halve->nodeID, true);
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));
    EXPECT_TRUE ((bool) mirroredTrack().getChildWithProperty (IDs::NodeUniqueID, (int) halve->nodeID.uid)[IDs::PluginBypass]);

    const auto file = scratch.getFolder ("graphs").getChildFile ("bypassed.filtergraph");
    ASSERT_EQ (chain->saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
    // Makes the live graph differ from the file, so the bypass seen after loading has to come from
    // the file.
    chain->setNodeBypassed (halve->nodeID, false);
    ASSERT_TRUE (chain->loadDocument (file).wasOk());

    // Node ids are kept in the chain's file, so the id from before the load finds the reloaded
    // node.
    auto* loaded = chain->audioTrack.getNodeForId (halve->nodeID);
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->isBypassed());
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));
}

TEST_F (TrackChainEdits, ASwitchedOffTrackIsSilentAndStaysSoInTheProject)
{
    add (*chain, testPlugin ("Tone"));
    mediator->getProjectTracks().addTrackEditor (1);
    auto* second = mediator->getProjectTracks().getTrackGraph (1);
    MessagePump::until ([&] { return second->audioTrack.getNumNodes() >= 2; });
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));

    // Another track is selected: the switch still lands on track 0.
    mediator->setTrackSetting (IDs::TrackNumber.toString(), 1);
    mediator->setTrackOnOff (0, false);
    EXPECT_FALSE ((bool) mediator->getTrackTree (0)[IDs::TrackOnOff]);
    // Looks for the property itself, not its value: a switch that followed the selection would
    // have written it on track 1.
    EXPECT_FALSE (mediator->getTrackTree (1).hasProperty (IDs::TrackOnOff));
    EXPECT_TRUE (bothChannelsSilent (renderPeaks()));

    const auto file = scratch.getFolder ("projects").getChildFile ("muted.qltxml");
    ASSERT_TRUE (mediator->saveProject (file).wasOk());

    // Switching on again makes the live state differ from the saved one, so silence after the load
    // has to come from the file.
    mediator->setTrackOnOff (0, true);
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));

    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    // Three nodes are the two ends and Tone. Rendering before Tone is there would be silent
    // whatever the switch says, and would prove nothing.
    MessagePump::until ([&] { return chain->audioTrack.getNumNodes() >= 3; });
    EXPECT_FALSE (mediator->isTrackOn (0));
    EXPECT_TRUE (mediator->isTrackOn (1));
    EXPECT_TRUE (bothChannelsSilent (renderPeaks()));
}

TEST_F (TrackChainEdits, AMonoPluginKeepsBothChannelsOfTheTrackSounding)
{
    // The tone sounds at 0.8 on both channels; the mono amplifier after it
    // (gain 1) leaves both so, also once the chain was saved and loaded.
    auto amp = chaintest::ladspaType ("/usr/lib/ladspa/amp.so", "Mono Amplifier");
    // Without the plug-in the test fails here; it is not skipped, so the machine has to have it
    // installed.
    ASSERT_NE (amp, nullptr) << "ladspa-sdk is installed";
    add (*chain, testPlugin ("Tone"));
    ASSERT_NE (add (*chain, *amp), nullptr);
    EXPECT_EQ (chainNames (*chain), juce::StringArray ({ "Audio Input", "Tone", "amp_mono", "Audio Output" }));
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));

    const auto file = scratch.getFolder ("graphs").getChildFile ("mono.filtergraph");
    ASSERT_EQ (chain->saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
    // Loading has to fit the one-channel plug-in into the stereo chain afresh; the peaks of both
    // channels show whether it did.
    ASSERT_TRUE (chain->loadDocument (file).wasOk());
    EXPECT_EQ (chainNames (*chain), juce::StringArray ({ "Audio Input", "Tone", "amp_mono", "Audio Output" }));
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));
}

TEST_F (TrackChainEdits, TheProjectKnowsOfEveryEditOfAChainButNotOfItsBuildingOrItsCurves)
{
    EXPECT_FALSE (mediator->hasUnsavedChanges()) << "a new track's chain is no edit";

    auto tester = add (*chain, testPlugin ("Param Tester"));
    auto tone = add (*chain, testPlugin ("Tone"));
    auto gate = add (*chain, InternalPluginFormat().getAllTypes()[(size_t) InternalPluginFormat::noiseGateIndex]);
    ASSERT_NE (gate, nullptr);
    EXPECT_TRUE (mediator->hasUnsavedChanges()) << "plug-ins added";

    // Changes a parameter as a plug-in's own editor does, inside a gesture and notifying the host.
    // The curve row goes through setNodeParameter() instead, which must not count as an edit.
    const auto gesture = [] (juce::AudioProcessorParameter& parameter, float value)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (value);
        parameter.endChangeGesture();
    };

    const auto chainFile = scratch.getFolder ("graphs").getChildFile ("edited.filtergraph");
    const auto projectFile = scratch.getFolder ("projects").getChildFile ("edited.qltxml");

    // The rows share one chain and run in order. Tone is bypassed before it is removed, and the
    // two rows that load files come after the last use of tone, tester and gate.
    const struct
    {
        const char* what;
        std::function<void()> act;
        bool edits;
    } cases[] = {
        { "a plug-in added", [&] { add (*chain, testPlugin ("Halve")); }, true },
        { "a plug-in bypassed", [&] { chain->setNodeBypassed (tone->nodeID, true); }, true },
        { "a plug-in moved", [&] { EXPECT_TRUE (chain->moveNode (gate->nodeID, tester->nodeID)); }, true },
        { "a plug-in removed", [&] { chain->removeNode (tone->nodeID); chain->rebuildConnections(); }, true },
        { "a parameter set in an editor", [&] { gesture (*tester->getProcessor()->getParameters()[4], 0.75f); }, true },
        { "a built-in plug-in's parameter set in an editor", [&] { gesture (*InternalPlugin::parametersOf (*gate->getProcessor())[1], 0.3f); }, true },
        { "a parameter driven by a curve", [&] { EXPECT_TRUE (chain->audioTrack.setNodeParameter (gate->nodeID.uid, 0, 0.9f)); }, false },
        { "a plug-in's state restored", [&] {
              // The gate is handed back the very state it just gave, so nothing differs afterwards
              // and no edit may be reported.
              juce::MemoryBlock state;
              gate->getProcessor()->getStateInformation (state);
              gate->getProcessor()->setStateInformation (state.getData(), (int) state.getSize());
          }, false },
        { "a chain file loaded into the track", [&] {
              // A failed ASSERT in here leaves only the lambda; the loop below still goes on to
              // its own check.
              ASSERT_EQ (chain->saveAs (chainFile, false, false, false), juce::FileBasedDocument::savedOk);
              // Clears the flag once more after saving, so that only the load can raise it.
              mediator->markAsSaved();
              ASSERT_TRUE (chain->loadDocument (chainFile).wasOk());
          }, true },
        { "the project saved and opened again", [&] {
              // Opening fills the chains again, yet the project then matches its file, so this
              // must not count as an edit.
              ASSERT_TRUE (mediator->saveProject (projectFile).wasOk());
              ASSERT_TRUE (mediator->loadProject (projectFile).wasOk());
          }, false },
    };

    // Lets what an action posted (and what that posts in turn) arrive.
    const auto handlePostedMessages = []
    {
        // Messages are handled in the order they were posted, so once the marker arrives, those
        // posted before it are done. Further rounds catch what those messages posted in turn.
        for (int round = 0; round < 5; ++round)
        {
            // The flag is shared with the callback so that it still exists if the callback runs
            // after the wait has ended.
            auto reached = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([reached] { *reached = true; });
            MessagePump::until ([reached] { return *reached; });
        }
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Lets late messages of the previous row arrive before the flag is cleared, or they would
        // be counted against this row.
        handlePostedMessages();
        mediator->markAsSaved();
        ASSERT_FALSE (mediator->hasUnsavedChanges());

        c.act();
        // An edit may be reported by a posted message. Looking too early would miss it, and would
        // let the rows that expect no edit pass wrongly.
        handlePostedMessages();
        EXPECT_EQ (mediator->hasUnsavedChanges(), c.edits);
    }
}
