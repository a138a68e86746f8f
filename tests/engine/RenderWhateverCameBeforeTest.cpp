#include "PlayerFixture.h"

#include "BlockingJob.h"
#include "TestSounds.h"

#include "automata/AutomataLaunch.h"
#include "automata/AutomataSettingsView.h"
#include "engine/analysis/AudioMosaic.h"

#include <functional>
#include <vector>

/*
    A rendering of a piece depends on the piece alone: not on what was done
    to the project before (which edits made it, whether anything was recorded
    or analysed meanwhile), and it leaves the transport as it found it.
*/

namespace
{
class RenderWhateverCameBefore : public PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        addReadyTrack (0);
        folder = scratch.getFolder ("renders");
        mediator->showMessage = [this] (const juce::String& title, const juce::String&) { messages.add (title); };
    }

    /** Ends the run and starts another with a fresh project model and player. */
    void startAFreshRun()
    {
        endRun();
        startRun();
        addReadyTrack (0);
        mediator->showMessage = [this] (const juce::String& title, const juce::String&) { messages.add (title); };
    }

    /** A steady gesture over (start, end) seconds at a pitch in midics. */
    Gesture* drawSteady (float start, float end, float pitch)
    {
        return draw ({ { start, pitch }, { end, pitch } });
    }

    /** Renders the piece from its first gesture, as the export dialog does, and reads it back. */
    juce::AudioBuffer<float> renderPiece (const juce::String& name, juce::Result* outcome = nullptr)
    {
        const auto file = folder.getChildFile (name);
        const auto result = player->exportAudio (file, mediator->getEarliestGestureTime());
        EXPECT_TRUE (outcome != nullptr || result.wasOk()) << result.getErrorMessage();

        if (outcome != nullptr)
            *outcome = result;

        const juce::SharedResourcePointer<QltAssetManager> audioFormats;
        std::unique_ptr<juce::AudioFormatReader> reader (audioFormats->createReaderFor (file));
        juce::AudioBuffer<float> audio (2, 0);

        if (reader != nullptr)
        {
            audio.setSize (2, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        }

        return audio;
    }

    static float rms (const juce::AudioBuffer<float>& audio)
    {
        return audio.getNumSamples() > 0 ? audio.getRMSLevel (0, 0, audio.getNumSamples()) : 0.0f;
    }

    juce::File folder;
    juce::StringArray messages;
};
} // namespace

//==============================================================================
TEST_F (RenderWhateverCameBefore, EveryWayOfChangingTheGesturesRendersAsTheSamePieceDoesInAFreshRun)
{
    // Each case makes a piece; where the overlap was counted before the
    // change (as a finished take counts it), that count is out of date after it.
    const auto takeCounts = [this] { mediator->updateMaxOverlappingGestures(); };
    const auto nextStep = [this] { mediator->getUndoManager().beginNewTransaction(); };

    struct Case
    {
        const char* what;
        std::function<void()> makePiece;
    };

    const Case cases[] = {
        { "two overlapping gestures drawn", [&] { drawSteady (0.0f, 2.0f, 69.0f); drawSteady (0.5f, 2.5f, 76.0f); } },
        { "two of three deleted", [&]
          {
              drawSteady (0.0f, 2.0f, 69.0f);
              auto* second = drawSteady (0.5f, 2.5f, 76.0f);
              auto* third = drawSteady (1.0f, 3.0f, 81.0f);
              takeCounts();
              mediator->deleteGestures ({ second, third });
          } },
        { "one moved onto another", [&]
          {
              drawSteady (0.0f, 2.0f, 69.0f);
              auto* later = drawSteady (3.0f, 5.0f, 76.0f);
              takeCounts();
              later->moveBy (-2.5, 0.0);
          } },
        { "one lengthened over another", [&]
          {
              auto* first = drawSteady (0.0f, 2.0f, 69.0f);
              drawSteady (3.0f, 5.0f, 76.0f);
              takeCounts();
              first->getState().setProperty (IDs::CueLength, 4.0, &mediator->getUndoManager());
          } },
        { "a copy pasted over its original", [&]
          {
              auto* original = drawSteady (0.0f, 2.0f, 69.0f);
              takeCounts();
              mediator->pasteGestures ({ original->getState().createCopy() }, 0.5);
          } },
        { "an automata launch over a long gesture", [&]
          {
              AutomataSettingsView panel;
              TestApplication::get().automataSettingsView = &panel;
              panel.setSettings (AutomataSettingsData {});   // five events one after the other from 0 s
              MessagePump::deliverPosted();
              drawSteady (0.0f, 2.0f, 57.0f);
              mediator->setSelectedSound ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib });
              takeCounts();
              EXPECT_TRUE (AutomataLaunch::run (panel, *mediator, nullptr).wasOk());
              TestApplication::get().automataSettingsView = nullptr;
          } },
        { "a drawing undone", [&]
          {
              drawSteady (0.0f, 2.0f, 69.0f);
              nextStep();
              drawSteady (0.5f, 2.5f, 76.0f);
              takeCounts();
              mediator->getUndoManager().undo();
          } },
        { "a drawing redone", [&]
          {
              drawSteady (0.0f, 2.0f, 69.0f);
              nextStep();
              drawSteady (0.5f, 2.5f, 76.0f);
              nextStep();
              mediator->getUndoManager().undo();
              takeCounts();
              mediator->getUndoManager().redo();
          } },
        { "a project loaded", [&]
          {
              drawSteady (0.0f, 2.0f, 69.0f);
              drawSteady (0.5f, 2.5f, 76.0f);
              const auto saved = folder.getChildFile ("loaded.qltxml");
              ASSERT_TRUE (mediator->saveProject (saved).wasOk());
              mediator->clearGestures();
              takeCounts();
              ASSERT_TRUE (mediator->loadProject (saved).wasOk());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startAFreshRun();
        c.makePiece();

        // Rendered at once, as a user's Ctrl+R right after the edit.
        const auto afterTheChange = renderPiece ("changed.wav");
        const auto project = folder.getChildFile ("piece.qltxml");
        ASSERT_TRUE (mediator->saveProject (project).wasOk());

        // The same piece in a run that did nothing but open it (and count).
        startAFreshRun();
        ASSERT_TRUE (mediator->loadProject (project).wasOk());
        takeCounts();
        const auto fresh = renderPiece ("fresh.wav");

        ASSERT_EQ (afterTheChange.getNumSamples(), fresh.getNumSamples());
        ASSERT_GT (rms (fresh), 0.05f);
        EXPECT_NEAR (rms (afterTheChange), rms (fresh), 0.002f);

        int differing = 0;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < fresh.getNumSamples(); ++i)
                differing += std::abs (afterTheChange.getSample (channel, i) - fresh.getSample (channel, i)) > 1.0e-4f;

        EXPECT_EQ (differing, 0);
    }

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("; ");
}

TEST_F (RenderWhateverCameBefore, EditsDuringPlaybackReachTheGainWithoutAnyoneAskingForACount)
{
    drawSteady (0.0f, 4.0f, 69.0f);
    player->setState (SoundsPlayer::playing);
    render (20);
    ASSERT_EQ (player->getMaxOverlappingGestures(), 1);

    // A second voice while it plays: the count follows through the message loop.
    drawSteady (0.0f, 4.0f, 76.0f);
    EXPECT_TRUE (MessagePump::until ([this] { return player->getMaxOverlappingGestures() == 2; }, 5000));

    mediator->getUndoManager().undo();
    EXPECT_TRUE (MessagePump::until ([this] { return player->getMaxOverlappingGestures() == 1; }, 5000));
}

//==============================================================================
TEST_F (RenderWhateverCameBefore, ASoundStillBeingAnalysedIsNamedAndNothingIsWrittenUntilItIsReady)
{
    // The project's analysis threads are all busy: the new sound waits its turn.
    OccupiedPool busy (mediator->getThreadPool());

    const auto soundFile = scratch.getFolder ("sounds").getChildFile ("long tone.wav");
    ASSERT_TRUE (TestSounds::writeSine (soundFile, 300.0, 3.0, rate));
    const AssetReference sound { soundFile.getFullPathName(), QltAssetManager::Absolute };
    const Gesture::Stroke stroke { juce::Point<float> (0.0f, 62.0f), juce::Point<float> (2.0f, 62.0f) };
    ASSERT_NE (mediator->createGestureFromDrawing (sound, stroke), nullptr);
    const auto sample = mediator->getAudioMosaic (QltAssetManager::makeAssetPath (sound));
    drawSteady (0.5f, 1.5f, 69.0f);   // and an oscillator, which is ready at once

    // However often it is asked, and from wherever the playhead stands.
    const auto target = folder.getChildFile ("piece.wav");
    player->setPlayheadPosition (0.75);

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        juce::Result outcome = juce::Result::ok();
        renderPiece ("piece.wav", &outcome);
        EXPECT_TRUE (outcome.failed());
        EXPECT_TRUE (outcome.getErrorMessage().contains ("long tone.wav")) << outcome.getErrorMessage();
        EXPECT_TRUE (outcome.getErrorMessage().contains ("analys")) << outcome.getErrorMessage();
        EXPECT_FALSE (target.exists()) << "no file stands for the piece";
        EXPECT_EQ (player->getState(), SoundsPlayer::stopped);
        EXPECT_EQ (player->getPlayheadSample(), (juce::int64) (0.75 * rate));
    }

    // A rendering that starts after the gesture does not need its sound.
    EXPECT_TRUE (player->checkSoundsAnalysed (2.5).wasOk());
    EXPECT_TRUE (player->checkSoundsAnalysed (1.0).failed());

    busy.release();
    ASSERT_TRUE (MessagePump::until ([&sample] { return sample->isAnalysed(); }, 30000));

    // Now the file holds the sound where the gesture is: 300 Hz as drawn at 62 midics.
    const auto audio = renderPiece ("piece.wav");
    ASSERT_GE (audio.getNumSamples(), (int) (2.0 * rate));
    EXPECT_GT (audio.getRMSLevel (0, (int) (0.1 * rate), (int) (0.3 * rate)), 0.05f) << "silent where the gesture is";
    EXPECT_NEAR (measureFrequency (audio, 0, rate, (int) (0.1 * rate), (int) (0.3 * rate)), midicsToHertz (62.0), 3.0);
}

TEST_F (RenderWhateverCameBefore, ASoundWhoseAnalysisFailedDoesNotHoldTheRenderingBack)
{
    // A sample that could not be read ends failed at once; its gesture is silent.
    AudioMosaic::Ptr unreadable (new AudioMosaic ("%*%/unreadable.wav", nullptr, mediator->getThreadPool(), rate));
    ASSERT_TRUE (MessagePump::until ([&] { return unreadable->hasFailed(); }, 5000));

    auto* silent = new Gesture (unreadable, Gesture::Stroke { juce::Point<float> (0.0f, 62.0f), juce::Point<float> (1.0f, 62.0f) });
    mediator->addGesture (silent);
    drawSteady (0.0f, 1.0f, 69.0f);

    EXPECT_TRUE (player->checkSoundsAnalysed (0.0).wasOk());
    const auto audio = renderPiece ("piece.wav");
    EXPECT_GT (rms (audio), 0.05f);
}

//==============================================================================
TEST_F (RenderWhateverCameBefore, TheTransportIsAsItWasAfterARenderingWhetherItSucceededOrNot)
{
    drawSteady (1.0f, 2.0f, 69.0f);

    struct Case
    {
        const char* what;
        double playheadSeconds;
        int state;
        const char* file;
    };

    const Case cases[] = {
        { "at the start, stopped", 0.0, SoundsPlayer::stopped, "piece.wav" },
        { "inside the piece, stopped", 1.5, SoundsPlayer::stopped, "piece.wav" },
        { "past the piece, stopped", 12.0, SoundsPlayer::stopped, "piece.aif" },
        { "inside the piece, playing", 1.25, SoundsPlayer::playing, "piece.wav" },
        { "a failed rendering", 7.0, SoundsPlayer::stopped, "piece.xyz" },
        { "a failed rendering while playing", 0.5, SoundsPlayer::playing, "missing folder/piece.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        player->setPlayheadPosition (c.playheadSeconds);
        player->setState (c.state);
        const auto before = player->getPlayheadSample();

        player->exportAudio (folder.getChildFile (c.file), mediator->getEarliestGestureTime());

        EXPECT_EQ (player->getPlayheadSample(), before);
        EXPECT_EQ (player->getState(), c.state);
        player->setState (SoundsPlayer::stopped);
    }
}
