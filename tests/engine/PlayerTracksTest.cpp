#include "engine/GestureAudioSource.h"
#include "engine/SoundsPlayer.h"
#include "model/Gesture.h"
#include "model/QltAssetManager.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/InternalPluginFormat.h"

#include "AllocationCounter.h"
#include "MessagePump.h"
#include "ScratchFolders.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A prepared player that the application accessors hand out, with the
    program's plug-in formats and an install folder of its own. */
class PlayerTracks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QltAssetManager::setInstallRootOverride (scratch.getFolder ("install"));
        formats.addDefaultFormats();
        formats.addFormat (new InternalPluginFormat());

        player = std::make_unique<SoundsPlayer> (devices, formats);
        player->prepareToPlay (blockSize, rate);

        // Every block renders the instant 0.25 s, inside the gestures drawn here.
        player->setPlayheadPosition (0.25);
        player->setState (SoundsPlayer::scrubbing);

        auto& app = TestApplication::get();
        app.player = player.get();
        app.formatManager = &formats;
    }

    void TearDown() override
    {
        gestures.clear();
        player.reset();
        TestApplication::get().clearServices();
        QltAssetManager::setInstallRootOverride ({});
        MessagePump::pumpFor (20);
    }

    /** A new track whose chain has received its input and output nodes. */
    AudioTrackGraph* addReadyTrack (int number)
    {
        auto* graph = player->addTrack (number);
        EXPECT_TRUE (MessagePump::until ([graph] { return graph->audioTrack.outputNode != nullptr; }));
        MessagePump::pumpFor (10);
        return graph;
    }

    Gesture* drawSine (float seconds = 1.0f)
    {
        gestures.add (new Gesture ("Basic/Sine.txt", Gesture::Stroke { juce::Point<float> { 0.0f, 69.0f },
                                                                      juce::Point<float> { seconds, 69.0f } }));
        return gestures.getLast();
    }

    float renderPeak (int numBlocks = 4)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        float peak = 0.0f;

        for (int b = 0; b < numBlocks; ++b)
        {
            player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
            peak = std::max (peak, block.getMagnitude (0, 0, blockSize));
        }

        return peak;
    }

    ScratchFolders scratch;
    juce::AudioDeviceManager devices;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<SoundsPlayer> player;
    juce::OwnedArray<Gesture> gestures;
};
} // namespace

TEST_F (PlayerTracks, TracksJoinTheMixerAndAVoiceSoundsOnExactlyOneOfThem)
{
    auto* first = addReadyTrack (0);
    auto* second = addReadyTrack (1);
    ASSERT_EQ (player->getTracks().size(), 2);
    EXPECT_EQ (player->getTracks()[0], first);
    EXPECT_EQ (player->getMixer().getNumInputs(), 2);
    EXPECT_EQ (player->getMixer().getInput (1), &second->audioTrack);

    // A new gesture hands its voice to the player, which places it on the
    // gesture's track.
    auto* gesture = drawSine();
    auto* voice = gesture->getVoice();
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (player->getNumVoices(), 1);
    EXPECT_TRUE (first->audioTrack.holdsGestureSource (voice));

    gesture->assignToTrack (1);
    EXPECT_FALSE (first->audioTrack.holdsGestureSource (voice));
    EXPECT_EQ (second->audioTrack.getNumGestureSources(), 1);
    EXPECT_EQ (gesture->getAssignedTrack(), 1);

    player->moveVoiceToTrack (voice, second);
    EXPECT_EQ (second->audioTrack.getNumGestureSources(), 1) << "moved to its own track: still there once";

    // Graphs that are not tracks, and voices the player does not own, change nothing.
    AudioTrackGraph stranger (formats, 7);
    player->moveVoiceToTrack (voice, &stranger);
    GestureAudioSource foreign (nullptr);
    player->moveVoiceToTrack (&foreign, first);
    EXPECT_TRUE (second->audioTrack.holdsGestureSource (voice));
    EXPECT_EQ (first->audioTrack.getNumGestureSources(), 0);

    // It sounds through its track...
    voice->setParameters (69.0, 0.5, 0.5);
    EXPECT_GT (renderPeak(), 0.4f);

    // ...and no longer once that track is gone.
    player->removeTrack (second);
    EXPECT_EQ (player->getTracks().size(), 1);
    EXPECT_EQ (player->getMixer().getNumInputs(), 1);
    EXPECT_EQ (renderPeak(), 0.0f);
    player->removeTrack (second);   // not a track any more: nothing happens
    EXPECT_EQ (player->getTracks().size(), 1);
}

TEST_F (PlayerTracks, AGoneGestureTakesItsVoiceOutOfEveryTrack)
{
    auto* track = addReadyTrack (0);
    auto* gesture = drawSine();
    juce::WeakReference<GestureAudioSource> voice (gesture->getVoice());
    ASSERT_TRUE (track->audioTrack.holdsGestureSource (voice.get()));

    gestures.removeObject (gesture);
    EXPECT_EQ (voice.get(), nullptr) << "the player deleted it";
    EXPECT_EQ (track->audioTrack.getNumGestureSources(), 0);
    EXPECT_EQ (player->getNumVoices(), 0);

    player->removeVoice (nullptr);

    // Clearing all voices empties the tracks too.
    drawSine();
    drawSine();
    player->removeAllVoices();
    EXPECT_EQ (player->getNumVoices(), 0);
    EXPECT_EQ (track->audioTrack.getNumGestureSources(), 0);
    EXPECT_EQ (gestures[0]->getVoice(), nullptr);
}

TEST_F (PlayerTracks, ABlockThroughTracksAndVoicesAllocatesNothing)
{
    addReadyTrack (0);
    addReadyTrack (1);

    for (int i = 0; i < 8; ++i)
    {
        auto* gesture = drawSine();
        gesture->assignToTrack (i % 2);
        gesture->getVoice()->setParameters (60.0 + i, 0.1, 0.5);
    }

    renderPeak (4);   // the graphs settle on their render sequences

    ScopedAllocationCount counting;
    const float peak = renderPeak (8);
    EXPECT_EQ (counting.count(), 0);
    EXPECT_GT (peak, 0.1f);
}

TEST_F (PlayerTracks, VoicesAndTracksComeAndGoWhileTheAudioThreadRenders)
{
    addReadyTrack (0);
    addReadyTrack (1);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, blockSize);

        while (running)
        {
            player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
            ++blocks;
        }
    });

    std::mt19937 random (11);
    const auto deadline = juce::Time::getMillisecondCounter() + 1500;

    while (juce::Time::getMillisecondCounter() < deadline || blocks < 100)
    {
        switch (random() % 5)
        {
            case 0:
            case 1:
                if (gestures.size() < 40)
                {
                    auto* gesture = drawSine (0.5f);
                    gesture->getVoice()->setParameters (60.0 + random() % 12, 0.05, 0.5);
                    gesture->assignToTrack ((int) (random() % (unsigned) juce::jmax (1, player->getTracks().size())));
                }
                break;

            case 2:
                if (! gestures.isEmpty())
                    gestures.remove ((int) (random() % (unsigned) gestures.size()));   // deletes gesture and voice
                break;

            case 3:
                if (player->getTracks().size() < 4)
                    player->addTrack (player->getTracks().size());
                break;

            case 4:
                if (player->getTracks().size() > 1)
                    player->removeTrack (player->getTracks().getLast());
                break;
        }

        MessagePump::pumpFor (1);
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 100);
}
