/*
 * Checks the path from a gesture to the mixer: drawing makes a voice, the player places it on the
 * gesture's track, and the track is an input of the mixer. The tests draw through one helper that
 * leaves the player scrubbing, then compare what the tracks hold, what the player counts and how
 * loud the next blocks are. The last two turn to the audio thread: one counts allocations while
 * rendering, the other changes gestures and tracks while a second thread renders.
 */
#include "AllocationCounter.h"
#include "PlayerFixture.h"

#include <random>

namespace
{
/** The player's tracks and voices; every block renders the instant 0.25 s,
    inside the gestures drawn here. */
class PlayerTracks : public PlayerFixture
{
protected:
    // Both points have pitch 69, so the pitch stays level. The gesture starts at 0 s and must last
    // longer than 0.25 s to lie under the scrubbing playhead; the shortest one drawn here lasts
    // 0.5 s.
    Gesture* drawSine (float seconds = 1.0f)
    {
        auto* gesture = draw ({ { 0.0f, 69.0f }, { seconds, 69.0f } });
        scrubAtQuarterSecond();
        return gesture;
    }

    void scrubAtQuarterSecond()
    {
        player->setPlayheadPosition (0.25);
        player->setState (SoundsPlayer::scrubbing);   // drawing stops the player
    }

    float renderPeak (int numBlocks = 4) { return render (numBlocks); }

    juce::OwnedArray<Gesture>& gestures() { return mediator->getGestures(); }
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
    // Lives on the stack and is never handed to the player, so no track may keep a pointer to it
    // once the test ends.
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
    // The gesture still lies under the playhead and the first track is still mixed, but that track
    // holds no voice, so the peak is exactly zero and not merely small.
    EXPECT_EQ (renderPeak(), 0.0f);
    player->removeTrack (second);   // not a track any more: nothing happens
    EXPECT_EQ (player->getTracks().size(), 1);
}

TEST_F (PlayerTracks, AssigningATrackThatDoesNotExistChangesNothing)
{
    addReadyTrack (0);
    auto* second = addReadyTrack (1);
    auto* gesture = drawSine();
    ASSERT_TRUE (gesture->assignToTrack (1));
    EXPECT_TRUE (second->audioTrack.holdsGestureSource (gesture->getVoice()));

    // With two tracks the valid indices are 0 and 1, so 2 is the first one past the end and -1
    // lies below the start. A refusal has to leave the voice's place, the stored property and the
    // getter in agreement.
    for (int missing : { 2, -1 })
    {
        EXPECT_FALSE (gesture->assignToTrack (missing));
        EXPECT_TRUE (second->audioTrack.holdsGestureSource (gesture->getVoice()));
        EXPECT_EQ ((int) gesture->getState()[IDs::AssignedTrack], 1);
        EXPECT_EQ (gesture->getAssignedTrack(), 1);
    }
}

TEST_F (PlayerTracks, AChangeOfSoundThatGivesNoSoundLeavesTheGestureSounding)
{
    addReadyTrack (0);
    auto* gesture = drawSine();
    ASSERT_GT (renderPeak(), 0.4f);

    // A gesture dragged onto this one, a sound that does not exist, a path out
    // of the folders, a sound file that is no waveform of an oscillator.
    const auto factorySound = QltAssetManager::getFactorySoundsDirectory().getChildFile ("Tones/A.wav");
    factorySound.getParentDirectory().createDirectory();
    // The file really exists, so this case is refused for what the file is and not because it is
    // absent.
    factorySound.replaceWithText ("RIFF");

    for (auto text : { juce::String ("%gesture:3f2a"), juce::String ("%FactorySounds%/missing.wav"),
                       juce::String ("%UserSounds%/../../x.wav"), factorySound.getFullPathName() })
    {
        SCOPED_TRACE (text);
        gesture->getState().setProperty (IDs::OriginalFile, text, nullptr);
        EXPECT_GT (renderPeak(), 0.4f);
        // Going back to the sine makes the next text a real change of the property again, and
        // keeps one case from affecting the next.
        gesture->getState().setProperty (IDs::OriginalFile, "Basic/Sine.txt", nullptr);
    }

    // Another waveform of the library does change it.
    gesture->getState().setProperty (IDs::OriginalFile, "Basic/Square.txt", nullptr);
    // Shows that the voice does follow this property; without it, the loop above would also pass
    // if changes were simply ignored.
    EXPECT_EQ (gesture->getVoice()->getWaveform(), GestureAudioSource::Waveform::square);
}

TEST_F (PlayerTracks, AGoneGestureTakesItsVoiceOutOfEveryTrack)
{
    auto* track = addReadyTrack (0);
    auto* gesture = drawSine();
    // A weak reference turns null when the voice is deleted, so its end can be checked without
    // touching freed memory.
    juce::WeakReference<GestureAudioSource> voice (gesture->getVoice());
    ASSERT_TRUE (track->audioTrack.holdsGestureSource (voice.get()));

    gestures().removeObject (gesture);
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
    // The gestures outlive their voices here, so the getter has to give null and not a pointer to
    // a deleted voice.
    EXPECT_EQ (gestures()[0]->getVoice(), nullptr);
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

    // Counting starts only after the warm-up blocks, since the graphs may allocate while they
    // settle. The peak is checked as well, because silent blocks could reach a count of zero
    // without proving anything.
    ScopedAllocationCount counting;
    const float peak = renderPeak (8);
    EXPECT_EQ (counting.count(), 0);
    EXPECT_GT (peak, 0.1f);
}

// A stress test: this thread draws, deletes, adds and removes while the other renders. It checks
// nothing about the sound; a race would show as a crash or a hang. The fixed seed repeats the same
// random numbers, though not the same timing between the threads.
TEST_F (PlayerTracks, VoicesAndTracksComeAndGoWhileTheAudioThreadRenders)
{
    addReadyTrack (0);
    addReadyTrack (1);

    RenderingThread audio (*player, blockSize);

    std::mt19937 random (11);
    const auto deadline = juce::Time::getMillisecondCounter() + 1500;

    // Both conditions must be met before the loop ends: 1.5 s have passed and at least 100 blocks
    // were rendered, so a slow machine still gets real overlap.
    while (juce::Time::getMillisecondCounter() < deadline || audio.getNumBlocks() < 100)
    {
        switch (random() % 5)
        {
            case 0:
            case 1:
                if (gestures().size() < 40)
                {
                    auto* gesture = drawSine (0.5f);
                    gesture->getVoice()->setParameters (60.0 + random() % 12, 0.05, 0.5);
                    // The remainder keeps the index inside the current tracks, and the lower limit
                    // of 1 rules out a division by zero.
                    gesture->assignToTrack ((int) (random() % (unsigned) juce::jmax (1, player->getTracks().size())));
                }
                break;

            case 2:
                if (! gestures().isEmpty())
                    gestures().remove ((int) (random() % (unsigned) gestures().size()));   // deletes gesture and voice
                break;

            case 3:
                if (player->getTracks().size() < 4)
                    player->addTrack (player->getTracks().size());
                break;

            case 4:
                // At least one track stays, so new gestures still have somewhere to sound.
                if (player->getTracks().size() > 1)
                    player->removeTrack (player->getTracks().getLast());
                break;
        }

        MessagePump::pumpFor (1);
    }

    audio.stop();
    EXPECT_GT (audio.getNumBlocks(), 100);
}
