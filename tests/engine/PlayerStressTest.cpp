/*
 * Runs one randomised endurance test on two threads. A RenderingThread asks the player for blocks
 * in a loop, while the test's own thread makes one change per pass of its loop, through the
 * mediator or the player, and then pumps the message loop. Both threads work on the same player,
 * its tracks, gestures and curves, with no waiting between them. A pass may find nothing to act
 * on, since earlier ones remove things, and then it changes nothing. At the end the rendering is
 * stopped before the counts are checked.
 */
#include "PlayerFixture.h"

#include "canvas/ParamEnvelopeEditor.h"

#include <random>

/**
    The audio thread renders without pause while the message thread changes
    everything the blocks walk: gestures and their voices and spans, tracks,
    plug-ins, parameter curves, the transport, and now and then renders the
    piece to a file. Run under the address and thread sanitizers, this shows
    that no block uses anything destroyed and that the two threads share
    nothing unguarded.
*/
TEST_F (PlayerFixture, EverythingChangesWhileTheAudioThreadRenders)
{
    for (int number : { 0, 1 })
        addInternalPlugin (*addReadyTrack (number), InternalPluginFormat::gainIndex);

    // The device, now and then with a block of another length.
    RenderingThread audio (*player, blockSize, [this, count = 0] (juce::AudioBuffer<float>& block) mutable {
        player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));

        // The extra call writes samples 100 to 399 of the same 512-sample buffer, so it stays
        // inside it while giving the player both a shorter length and a start offset.
        if (++count % 7 == 0)
            player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 100, 300));
    });

    // The fixed seed repeats the sequence of random numbers, but not the interleaving with the
    // audio thread or the number of passes, which depend on timing.
    std::mt19937 random (8);
    // Gives an index from 0 to size - 1. An empty list gives 0 instead of a division by zero, so
    // callers that index a list check first that it holds something.
    const auto pick = [&random] (int size) { return (int) (random() % (unsigned) juce::jmax (1, size)); };
    const auto renders = scratch.getFolder ("renders");
    const InternalPluginFormat internal;
    const auto& types = internal.getAllTypes();
    int nextTrackNumber = 2, exports = 0, curvesAdded = 0, iterations = 0;

    const auto someGainNode = [&] (AudioTrackGraph& graph) -> AudioTrackGraph::Node*
    {
        for (auto* node : graph.audioTrack.getNodes())
            if (node->getProcessor()->getName() == "Gain PlugIn")
                return node;

        return nullptr;
    };

    const auto deadline = juce::Time::getMillisecondCounter() + 4000;

    // Several seconds, and enough changes of every kind also where the
    // sanitizers slow everything down.
    while (juce::Time::getMillisecondCounter() < deadline || audio.getNumBlocks() < 200 || iterations < 400)
    {
        ++iterations;
        auto& gestures = mediator->getGestures();
        const auto& tracks = player->getTracks();

        // Drawing has two of the fourteen numbers, so gestures are added twice as often as any
        // other single case runs.
        switch (random() % 14)
        {
            case 0:
            case 1:
                if (gestures.size() < 30)
                {
                    // Strokes start between 0 and 0.9 s and last 0.3 s, so all are drawn within
                    // the first 1.2 s, which the playhead jumps of case 10 (0 to 1.45 s) cover.
                    const float start = 0.1f * (float) pick (10);
                    const float pitch = 55.0f + (float) pick (24);

                    if (auto* gesture = draw ({ { start, pitch }, { start + 0.3f, pitch + 5.0f } }, pick (2) == 0 ? "Basic/Sine.txt" : "Basic/Saw.txt"))
                        gesture->assignToTrack (pick (tracks.size()));
                }
                break;

            case 2:
                if (! gestures.isEmpty())
                    mediator->removeGesture (gestures[pick (gestures.size())]);   // deletes gesture and voice
                break;

            case 3:
                if (! gestures.isEmpty() && ! tracks.isEmpty())
                    gestures[pick (gestures.size())]->assignToTrack (pick (tracks.size()));
                break;

            case 4:
                // From the two tracks at the start this climbs to four, then alternates between
                // removing and adding. Numbers are not reused, so a curve left from a removed
                // track cannot address a later one.
                if (tracks.size() < 4)
                    player->addTrack (nextTrackNumber++);
                else if (tracks.size() > 1)
                    player->removeTrack (tracks[pick (tracks.size())]);
                break;

            case 5:
                if (! tracks.isEmpty())
                {
                    auto* graph = tracks[pick (tracks.size())];
                    const int type = pick (2) == 0 ? InternalPluginFormat::gainIndex : InternalPluginFormat::reverbIndex;

                    // The count includes the chain's input and output nodes. The new node is
                    // placed later from the message loop, so requests still pending are not
                    // counted.
                    if (graph->audioTrack.getNumNodes() < 6)
                        graph->addPlugin (types[(size_t) type], { 100.0, 0.0 });
                }
                break;

            case 6:
                if (! tracks.isEmpty())
                {
                    auto* graph = tracks[pick (tracks.size())];

                    if (auto* node = someGainNode (*graph))
                    {
                        // A curve on this node is left in place, so the blocks also meet curves
                        // whose node is gone.
                        graph->removeNode (node->nodeID);
                        graph->rebuildConnections();
                    }
                }
                break;

            case 7:
                // A curve on some gain plug-in, or one taken away.
                if (! tracks.isEmpty() && pick (3) != 0)
                {
                    auto* graph = tracks[pick (tracks.size())];

                    if (auto* node = someGainNode (*graph))
                    {
                        const PluginParamCurveID id ("gain", graph->getTrackNumber(), (int) node->nodeID.uid, 0);

                        // One curve per parameter: a second pick of the same node adds nothing.
                        if (mediator->findParamEnvelopeEditor (id) == nullptr)
                        {
                            auto* curve = mediator->addParamEnvelopeEditor (id, 1, 0.5f);
                            curve->getEnvelope().addPoint (0.5, 0.1);
                            ++curvesAdded;
                        }
                    }
                }
                else if (! mediator->getParamEnvelopeEditors().getItems().isEmpty())
                {
                    const auto& curves = mediator->getParamEnvelopeEditors().getItems();
                    mediator->removeParamEnvelopeEditor (curves[pick (curves.size())]->getCurveID());
                }
                break;

            case 8:
                if (pick (20) == 0)
                    mediator->clearParamEnvelopeEditors();
                else if (! mediator->getParamEnvelopeEditors().getItems().isEmpty())
                    mediator->getParamEnvelopeEditors().getItems().getFirst()->getEnvelope().addPoint (0.01 * pick (100), 0.01 * pick (100));
                break;

            case 9:
                switch (pick (6))
                {
                    case 0: player->setState (SoundsPlayer::playing); break;
                    case 1: player->setState (SoundsPlayer::scrubbing); break;
                    case 2: player->stop (0); break;
                    case 3: player->playTone (200.0 + pick (800), 0.1); break;
                    case 4: player->perform (juce::ApplicationCommandTarget::InvocationInfo (SoundsPlayer::muteCommand)); break;
                    default: player->setMaxOverlappingGestures (pick (4)); break;
                }
                break;

            case 10:
                player->setPlayheadPosition (0.05 * pick (30));
                break;

            case 12:
                // Many gestures at once: their voices come and go in one
                // publication, and are deleted only after it.
                switch (pick (4))
                {
                    case 0: mediator->clearGestures(); break;
                    case 1: mediator->getUndoManager().undo(); break;
                    case 2: mediator->getUndoManager().redo(); break;
                    default:
                        // The array holds its own copy of the pointers, so it does not change as
                        // the gestures leave the list. Of 5 gestures the first 2 go; of 1, none.
                        mediator->deleteGestures (juce::Array<Gesture*> (gestures.begin(), gestures.size() / 2));
                        break;
                }

                // Later changes start a transaction of their own, so an undo does not take them
                // back together with what was recorded before.
                mediator->getUndoManager().beginNewTransaction();
                break;

            // The shift runs from -0.20 to 0.20 in steps of 0.01, and the pitch stays.
            case 13:
                // A gesture dragged in time: the blocks walk every voice until
                // the player's time index has caught up.
                if (! gestures.isEmpty())
                    gestures[pick (gestures.size())]->moveBy (0.01 * (pick (41) - 20), 0.0);
                break;

            case 11:
                // Whole division spaces the slow exports out: none before pass 100, at most one by
                // pass 199, and at most four by pass 400.
                if (exports < iterations / 100)
                {
                    const auto result = player->exportAudio (renders.getChildFile ("stress.wav"), 0.0f);
                    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
                    ++exports;
                }
                break;
        }

        // Posted work is done here, such as placing the plug-ins asked for in case 5; without it
        // those nodes would not appear.
        MessagePump::pumpFor (1);
    }

    // Joins the thread, so no block is running when the fixture takes the player down.
    audio.stop();

    EXPECT_GT (audio.getNumBlocks(), 200);
    // Exports and curves depend on random picks, so these counts show that both really took place.
    EXPECT_GT (exports, 0);
    EXPECT_GT (curvesAdded, 0);
}
