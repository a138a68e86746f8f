/*
 * Checks what the transport does to sound and playhead: the states, stopping, muting, the
 * commands, blocks of odd sizes, and a player that was never prepared. A test typically draws a
 * gesture, sets playhead and state, renders a few blocks and compares level, pitch or playhead
 * sample with values worked out by hand. State and playhead live in the player and carry over from
 * one step to the next, so loops and helpers set them again before they measure. The last test
 * leaves sound aside and follows the plug-in list through the stored settings.
 */
#include "PlayerFixture.h"

#include "trackgraph/ReverbPlugin.h"

#include <thread>

namespace
{
using Player = SoundsPlayer;

class PlayerTransport : public PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        track = addReadyTrack (0);
    }

    // Not owned here; kept so that a test can insert a plug-in into the track.
    AudioTrackGraph* track = nullptr;
};

} // namespace

TEST_F (PlayerTransport, EachStateRendersAndMovesThePlayheadAsItShould)
{
    draw ({ { 0.0f, 69.0f }, { 2.0f, 69.0f } });   // 440 Hz, full amplitude

    struct Case
    {
        int state;
        bool sounds;            // anything in the block at all
        bool advances;          // the playhead moves on by the block
    };

    const Case cases[] = {
        { Player::stopped, false, false },
        { Player::scrubbing, true, false },
        { Player::playing, true, true },
        { Player::tone, true, false },
        { Player::exporting, false, false },   // the device's block while a file renders
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        // Each case begins from the same state and place, so nothing left by the previous one can
        // decide its result.
        player->setState (Player::stopped);
        player->setPlayheadPosition (0.5);
        const auto start = player->getPlayheadSample();
        // 0.5 s at 48000 samples per second.
        ASSERT_EQ (start, 24000);

        // The tone needs a frequency and a level, so it is started through its own call and not by
        // setting the state.
        if (c.state == Player::tone)
            player->playTone (880.0, 0.1);
        else
            player->setState (c.state);

        juce::AudioBuffer<float> capture (2, 0);
        const float peak = render (3, &capture);

        EXPECT_EQ (peak > 0.0f, c.sounds);
        EXPECT_EQ (player->getPlayheadSample(), start + (c.advances ? 3 * blockSize : 0));

        if (c.state == Player::playing)
        {
            EXPECT_DOUBLE_EQ (player->getPlayheadPosition(), 0.5 + 3 * blockSize / rate);
        }

        if (c.state == Player::tone)
        {
            // Only the tone: its own level and pitch, the gesture's 440 Hz left out.
            EXPECT_NEAR (peak, 0.1f, 0.001f);
            EXPECT_NEAR (measureFrequency (capture, 0, rate), 880.0, 2.0);
            EXPECT_EQ (capture.getMagnitude (1, 0, capture.getNumSamples()), peak);
        }

        if (c.state == Player::scrubbing)
        {
            // The same instant again and again: the voice keeps its gesture's pitch.
            EXPECT_NEAR (measureFrequency (capture, 0, rate), 440.0, 1.0);
            EXPECT_GT (peak, 0.9f);
        }

        // Runs after every case, whether or not it played a tone, so that none can sound on into
        // the next one.
        player->stopTone();
    }
}

// Position is (playhead - start) / length. At 3 s that is (3 - 2) / 4 = 0.25, which gives pitch 60
// + 12 * 0.25 = 63 and gain 0.2 + 0.8 * 0.25 = 0.4. At 4 s it is 0.5 and the gain 0.6, which a
// divisor of 3 brings down to 0.2.
TEST_F (PlayerTransport, GesturesSoundWhereThePlayheadStandsInThem)
{
    // Starts at 2 s, lasts 4 s; the pitch rises linearly from 60 to 72 midics
    // and the amplitude from 0.2 to 1.0, so both tell the position.
    auto* gesture = draw ({ { 2.0f, 60.0f }, { 6.0f, 72.0f } });
    auto& amplitude = gesture->getAmplitudeEnvelope();
    // The curve is emptied first so that only the two points below shape it. Their first value is
    // the relative position, 0 at the gesture's start and 1 at its end.
    amplitude.clear();
    amplitude.addPoint (0.0, 0.2);
    amplitude.addPoint (1.0, 1.0);
    ASSERT_DOUBLE_EQ (gesture->getCueTime(), 2.0);
    ASSERT_DOUBLE_EQ (gesture->getCueLength(), 4.0);

    struct Case
    {
        double seconds;
        int divisor;
        bool muted;
        double position;    // where the playhead is inside the gesture
        double gain;        // what the voice ends the block on
    };

    const Case cases[] = {
        { 3.0, 1, false, 0.25, 0.4 },
        { 1.0, 1, false, -0.25, 0.0 },     // before the gesture: silent
        { 7.0, 1, false, 1.25, 0.0 },      // after it: silent
        { 4.0, 3, false, 0.5, 0.2 },       // amplitude 0.6 over three overlapping gestures
        { 4.0, 1, true, 0.5, 0.0 },        // muted
        { 4.0, 0, false, 0.5, 0.6 },       // a divisor below 1 counts as 1
        { 4.0, -5, false, 0.5, 0.6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        player->setMaxOverlappingGestures (c.divisor);

        // The command toggles, so it is sent only when the flag differs from what the case wants.
        if (player->isMuted() != c.muted)
            player->perform (juce::ApplicationCommandTarget::InvocationInfo (Player::muteCommand));

        player->setPlayheadPosition (c.seconds);
        player->setState (Player::scrubbing);
        juce::AudioBuffer<float> capture (2, 0);
        // The first block gives the voice time to move from the previous case's gain to the new
        // one. Only the second is measured, which is why the magnitudes below start at blockSize.
        render (2, &capture);

        auto* voice = gesture->getVoice();
        ASSERT_NE (voice, nullptr);
        EXPECT_NEAR (voice->getLastGain(), c.gain, 1.0e-6);

        // Outside the gesture no pitch is expected; there only the silence counts.
        if (c.position >= 0.0 && c.position <= 1.0)
        {
            EXPECT_NEAR (voice->getCurrentFrequency(), midicsToHertz (60.0 + 12.0 * c.position), 1.0e-6);
        }

        if (c.gain > 0.0)
        {
            EXPECT_NEAR (capture.getMagnitude (0, blockSize, blockSize), c.gain, 0.01);
        }
        else
        {
            EXPECT_EQ (capture.getMagnitude (0, blockSize, blockSize), 0.0f);
        }
    }

    // Moved later, and back again by undo, it sounds where it lies now.
    player->setMaxOverlappingGestures (1);
    ASSERT_FALSE (player->isMuted());
    // Starts a transaction of its own, so that the undo below takes back the move alone and not
    // the drawing before it.
    mediator->getUndoManager().beginNewTransaction();
    // The span goes from 2..6 s to 12..16 s. That leaves 4 s outside it and puts 14 s at its
    // middle, where the gain is 0.6 and well above the threshold of 0.1.
    gesture->moveBy (10.0, 0.0);

    // Relies on the player still scrubbing from the loop above; it moves only the playhead.
    const auto soundsAt = [this] (double seconds)
    {
        player->setPlayheadPosition (seconds);
        juce::AudioBuffer<float> capture (2, 0);
        render (2, &capture);
        return capture.getMagnitude (0, blockSize, blockSize) > 0.1f;
    };

    EXPECT_FALSE (soundsAt (4.0));
    EXPECT_TRUE (soundsAt (14.0));
    mediator->getUndoManager().undo();
    EXPECT_TRUE (soundsAt (4.0));
    EXPECT_FALSE (soundsAt (14.0));
}

TEST_F (PlayerTransport, AnEnvelopeBeingEditedDoesNotHoldUpTheBlock)
{
    auto* gesture = draw ({ { 2.0f, 60.0f }, { 6.0f, 72.0f } });
    auto& amplitude = gesture->getAmplitudeEnvelope();
    amplitude.clear();
    amplitude.addPoint (0.0, 0.2);
    amplitude.addPoint (1.0, 1.0);
    auto* voice = gesture->getVoice();
    ASSERT_NE (voice, nullptr);

    player->setState (Player::scrubbing);
    player->setPlayheadPosition (3.0);
    render (2);
    ASSERT_NEAR (voice->getLastGain(), 0.4, 1.0e-6);

    // An edit on another thread holds the amplitude curve: the block still
    // renders, and the voice keeps the last values it had.
    juce::WaitableEvent held, release;
    // The first event tells that the lock is taken, the second lets it go. The 10 s limits keep a
    // failure from hanging the test run.
    std::thread editor ([&] {
        const juce::ScopedLock sl (amplitude.getLock());
        held.signal();
        release.wait (10000);
    });
    // Without this wait the block could render before the other thread has the lock, and the test
    // would prove nothing.
    ASSERT_TRUE (held.wait (10000));

    player->setPlayheadPosition (4.0);
    render (2);
    // The playhead now stands where the curve gives 0.6, but the gain stays at the 0.4 read at 3
    // s. A block that waited for the lock would stall until the editor's time limit and then end
    // on 0.6.
    EXPECT_NEAR (voice->getLastGain(), 0.4, 1.0e-6);

    release.signal();
    // The thread uses the events and the curve by reference, so it has to finish before they go
    // out of scope.
    editor.join();
    render (2);
    EXPECT_NEAR (voice->getLastGain(), 0.6, 1.0e-6);
}

TEST_F (PlayerTransport, StopLeavesThePlayheadAtTheStartOnlyAfterPlaying)
{
    player->prepareToPlay (blockSize, 44100.0);

    player->setState (Player::playing);
    render (2);
    player->stop (12);
    EXPECT_EQ (player->getState(), Player::stopped);
    // 12 s at the 44100 Hz set above is 529200 samples.
    EXPECT_EQ (player->getPlayheadSample(), 529200);

    for (int from : { (int) Player::stopped, (int) Player::scrubbing, (int) Player::tone })
    {
        // Placed away from 0, so that the 0 found afterwards is the work of stop.
        player->setPlayheadPosition (3.0);
        player->setState (from);
        player->stop (12);
        EXPECT_EQ (player->getPlayheadSample(), 0) << from;
    }

    // Values that are not states change nothing.
    player->setState (Player::scrubbing);
    player->setState (7);
    player->setState (-1);
    EXPECT_EQ (player->getState(), Player::scrubbing);

    player->setPlayheadPosition (std::nan (""));
    // The playhead already stood at 0 after the last stop. NaN has no defined value as an integer,
    // so it must not reach the sample position unchecked.
    EXPECT_EQ (player->getPlayheadSample(), 0);
}

TEST_F (PlayerTransport, MovingThePlayheadDuringABlockWinsOverItsAdvance)
{
    // A mixer input that moves the playhead in the middle of the block, as
    // the message thread may do at any instant.
    bool armed = false;
    // The exchange reads the flag and clears it in one step, so the playhead is moved once for
    // each arming, however often the hook is called.
    HookProcessor mover ([&] { if (std::exchange (armed, false)) player->setPlayheadPosition (2.0); });

    player->getMixer().addInputProcessor (&mover, false);
    player->setPlayheadPosition (0.0);
    player->setState (Player::playing);

    render (1);
    EXPECT_EQ (player->getPlayheadSample(), blockSize);

    armed = true;
    render (1);
    // 2 s at 48000 Hz, without the block's length added: an advance written back from the position
    // read at the start of the block would undo the move.
    EXPECT_EQ (player->getPlayheadSample(), 96000) << "the move stands";
    render (1);
    EXPECT_EQ (player->getPlayheadSample(), 96000 + blockSize);

    // The hook is a local object, so the mixer has to let go of it before the test ends.
    player->getMixer().removeInputProcessor (&mover);
}

TEST_F (PlayerTransport, StoppingResetsThePlugInsButEndingATestToneDoesNot)
{
    auto* reverb = addInternalPlugin (*track, InternalPluginFormat::reverbIndex);
    ASSERT_NE (reverb, nullptr);
    draw ({ { 0.0f, 69.0f }, { 0.1f, 69.0f } });

    // Plays into the reverb, ends playback in the given way, then renders one block where no
    // gesture lies. Whatever peak comes back can only be the reverb's remaining tail.
    const auto tailAfter = [this] (auto&& stopSomehow)
    {
        player->setPlayheadPosition (0.0);
        player->setState (Player::playing);
        render (8);                         // the gesture sounds, then rings out in the reverb
        stopSomehow();
        player->setPlayheadPosition (1.0);  // nothing sounds there
        player->setState (Player::scrubbing);
        return render (1);
    };

    EXPECT_GT (tailAfter ([this] { player->playTone (440.0, 0.1); player->stopTone(); }), 0.001f);
    // These three ways of stopping have to clear the reverb completely, hence the comparison with
    // exactly zero.
    EXPECT_EQ (tailAfter ([this] { player->setState (Player::stopped); }), 0.0f);
    EXPECT_EQ (tailAfter ([this] { player->stop (0); }), 0.0f);
    EXPECT_EQ (tailAfter ([this] { player->perform (juce::ApplicationCommandTarget::InvocationInfo (Player::stopCommand)); }), 0.0f);
}

TEST_F (PlayerTransport, PlayCommandsDoWhatTheirNamesSay)
{
    juce::Array<juce::CommandID> commands;
    player->getAllCommands (commands);
    // Compares the whole array, so the order of the commands counts as well as their numbers.
    EXPECT_EQ (commands, juce::Array<juce::CommandID> ({ 400, 401, 402, 403, 404 }));

    struct Info
    {
        int id;
        const char* name;
        const char* description;
        int key;
        int flags;
    };

    // Record is greyed: recording starts from the toolbar, the command has no behaviour.
    const Info infos[] = {
        { 400, "Play", "Start playback", juce::KeyPress::spaceKey, 0 },
        { 401, "Stop", "Stop playback", 0, 0 },
        { 402, "Return", "Set playhead to start", juce::KeyPress::returnKey, 0 },
        { 403, "Record", "Start recording", 'r', juce::ApplicationCommandInfo::isDisabled },
        { 404, "'M' Key' pressed", "Mute Audio", 'm', 0 },
    };

    for (const auto& info : infos)
    {
        juce::ApplicationCommandInfo result (info.id);
        player->getCommandInfo (info.id, result);
        EXPECT_EQ (result.shortName, info.name);
        EXPECT_EQ (result.description, info.description);
        EXPECT_EQ (result.categoryName, "play");
        EXPECT_EQ (result.flags, info.flags);

        // A key of 0 in the table stands for a command without a default key.
        if (info.key == 0)
        {
            EXPECT_TRUE (result.defaultKeypresses.isEmpty());
        }
        else
        {
            EXPECT_EQ (result.defaultKeypresses, juce::Array<juce::KeyPress> ({ juce::KeyPress (info.key) }));
        }
    }

    EXPECT_EQ (player->getNextCommandTarget(), nullptr);

    using Invocation = juce::ApplicationCommandTarget::InvocationInfo;
    // An invocation built from the command number alone counts as direct, which stands for the
    // menu here. The key press has to be set by hand, because Play reacts differently to it.
    const auto byKey = [] (int id)
    {
        Invocation invocation (id);
        invocation.invocationMethod = Invocation::fromKeyPress;
        return invocation;
    };

    // Play from the menu while playing keeps playing; space while playing stops.
    EXPECT_TRUE (player->perform (Invocation (400)));
    EXPECT_TRUE (player->isPlaying());
    player->perform (Invocation (400));
    EXPECT_TRUE (player->isPlaying());
    player->perform (byKey (400));
    EXPECT_EQ (player->getState(), Player::stopped);
    player->perform (byKey (400));
    EXPECT_TRUE (player->isPlaying());

    // Return moves the playhead to 0 and playback goes on.
    render (4);
    // Makes sure the playhead has left 0, so that Return has something to do.
    EXPECT_GT (player->getPlayheadSample(), 0);
    player->perform (Invocation (402));
    EXPECT_EQ (player->getPlayheadSample(), 0);
    EXPECT_TRUE (player->isPlaying());

    player->perform (Invocation (401));
    EXPECT_EQ (player->getState(), Player::stopped);

    // Record changes nothing; mute toggles the flag; every command succeeds.
    EXPECT_TRUE (player->perform (Invocation (403)));
    EXPECT_EQ (player->getState(), Player::stopped);
    EXPECT_TRUE (player->perform (Invocation (404)));
    EXPECT_TRUE (player->isMuted());
    player->perform (Invocation (404));
    EXPECT_FALSE (player->isMuted());
}

TEST_F (PlayerTransport, MuteSilencesEveryVoiceAndComesBackToTheSameLevel)
{
    draw ({ { 0.0f, 69.0f }, { 2.0f, 69.0f } });
    player->setPlayheadPosition (1.0);
    player->setState (Player::scrubbing);
    const float loud = render (3);
    ASSERT_GT (loud, 0.5f);

    const juce::ApplicationCommandTarget::InvocationInfo mute (Player::muteCommand);
    player->perform (mute);
    render (1);   // the voice ramps down within this block
    // The ramp ended in the block before, so these two have to be exactly silent.
    EXPECT_EQ (render (2), 0.0f);

    player->perform (mute);
    render (1);
    EXPECT_NEAR (render (2), loud, 1.0e-3f);
}

TEST_F (PlayerTransport, LongAndOddBlocksRenderAsTheSameStepsWouldOnTwoChannels)
{
    draw ({ { 0.0f, 60.0f }, { 1.0f, 72.0f } });   // a rising glide

    // Plays from 0 in blocks of the given lengths and joins them into one buffer. Calling the
    // player directly allows lengths and channel counts other than the usual ones. Every block is
    // filled with 7 beforehand, so a sample the player fails to write stands out in the result.
    const auto renderFrom = [this] (std::initializer_list<int> lengths, int numChannels)
    {
        player->stop (0);
        player->setState (Player::playing);
        juce::AudioBuffer<float> all (numChannels, 0);

        for (int length : lengths)
        {
            juce::AudioBuffer<float> block (numChannels, length);

            for (int channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::fill (block.getWritePointer (channel), 7.0f, length);   // stale data

            player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, length));
            const int at = all.getNumSamples();
            // The last argument keeps what was collected so far while the buffer grows.
            all.setSize (numChannels, at + length, true);

            for (int channel = 0; channel < numChannels; ++channel)
                all.copyFrom (channel, at, block, channel, 0, length);
        }

        return all;
    };

    // Voices keep their phase from one rendering to the next, so each
    // rendering gets the gesture fresh.
    const auto fresh = [this] { mediator->getGestures().clear (true); draw ({ { 0.0f, 60.0f }, { 1.0f, 72.0f } }); };

    const auto inSteps = renderFrom ({ 512, 512, 512, 100 }, 2);
    const auto stepsEnd = player->getPlayheadSample();
    fresh();
    // 1636 is 3 * 512 + 100, the same stretch in a single block. The samples must be equal bit for
    // bit, and the rising pitch reveals a playhead position that is off, which a constant pitch
    // could hide.
    const auto inOne = renderFrom ({ 1636 }, 2);
    EXPECT_EQ (player->getPlayheadSample(), stepsEnd);
    ASSERT_EQ (inOne.getNumSamples(), inSteps.getNumSamples());

    for (int i = 0; i < inOne.getNumSamples(); ++i)
        ASSERT_EQ (inOne.getSample (0, i), inSteps.getSample (0, i)) << i;

    // Four channels: the mix on the first two, the others cleared; one
    // channel: the mix of both sides.
    fresh();
    const auto four = renderFrom ({ 512, 512, 512, 100 }, 4);
    fresh();
    const auto mono = renderFrom ({ 512, 512, 512, 100 }, 1);

    for (int i = 0; i < four.getNumSamples(); ++i)
    {
        ASSERT_EQ (four.getSample (0, i), inSteps.getSample (0, i));
        ASSERT_EQ (four.getSample (1, i), inSteps.getSample (1, i));
        ASSERT_EQ (four.getSample (2, i), 0.0f);
        ASSERT_EQ (four.getSample (3, i), 0.0f);
        // The mono sample is the mean of left and right; the small tolerance allows for rounding
        // in the sum.
        ASSERT_NEAR (mono.getSample (0, i), 0.5f * (inSteps.getSample (0, i) + inSteps.getSample (1, i)), 1.0e-6f);
    }
}

TEST_F (PlayerTransport, ThePieceRunsFromTheEarliestStartToTheLatestEnd)
{
    // Starts at -1 so that the zeros below prove both values were written for an empty piece.
    double start = -1.0, end = -1.0;
    player->getStartAndEndTimes (start, end);
    EXPECT_EQ (start, 0.0);
    EXPECT_EQ (end, 0.0);

    draw ({ { 1.0f, 69.0f }, { 3.0f, 69.0f } });
    draw ({ { 0.5f, 60.0f }, { 1.5f, 60.0f } });
    player->getStartAndEndTimes (start, end);
    // The start comes from the second gesture and the end from the first, so taking both from one
    // gesture would fail.
    EXPECT_DOUBLE_EQ (start, 0.5);
    EXPECT_DOUBLE_EQ (end, 3.0);
}

TEST_F (PlayerTransport, AnUnpreparedPlayerRendersSilence)
{
    SoundsPlayer fresh (devices, formats);
    fresh.setState (Player::playing);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    // One loud sample left in the block shows whether the player really overwrites it with silence
    // or merely returns.
    block.setSample (0, 3, 1.0f);
    fresh.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
    EXPECT_EQ (block.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (fresh.getPlayheadSample(), 0);
    // The sample rate is still 0 here, so a plain division of samples by rate would give NaN
    // instead of 0.
    EXPECT_EQ (fresh.getPlayheadPosition(), 0.0);

    // Absurd preparations are ignored.
    fresh.prepareToPlay (0, 48000.0);
    fresh.prepareToPlay (512, 0.0);
    fresh.prepareToPlay (512, std::nan (""));
    // A block size of 0, a rate of 0 and a NaN rate are each refused, and the player stays
    // unprepared.
    EXPECT_EQ (fresh.getSampleRate(), 0.0);
}

TEST_F (PlayerTransport, TheKnownPlugInListComesFromTheSettingsAndTheBuiltInOnes)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "PlayerTransportTest";
    options.filenameSuffix = "settings";
    options.folderName = scratch.getFolder ("settings").getFullPathName();
    juce::ApplicationProperties properties;
    properties.setStorageParameters (options);
    // The application holds a plain pointer to this local object, so it is set back to null at the
    // end, before the object goes away.
    TestApplication::get().properties = &properties;

    InternalPluginFormat internal;
    const auto& builtIn = internal.getAllTypes();

    // A stored list that already knows "Gain PlugIn" and one other plug-in.
    juce::KnownPluginList stored;
    stored.addType (builtIn[InternalPluginFormat::gainIndex]);
    juce::PluginDescription other;
    other.name = "Elsewhere";
    other.pluginFormatName = "VST3";
    other.fileOrIdentifier = "/usr/lib/vst3/Elsewhere.vst3";
    other.uniqueId = 1234;
    stored.addType (other);
    properties.getUserSettings()->setValue ("pluginList", stored.createXml().get());

    // Built only after the list was stored, because the constructor already reads it; the count
    // below is taken before any further call.
    SoundsPlayer restored (devices, formats);
    EXPECT_EQ (restored.getKnownPluginList().getNumTypes(), 2) << "restored before the built-in ones are known";

    restored.getInternalPluginDescriptions() = builtIn;
    restored.restorePluginList();
    // Two stored entries and six built-in ones make eight, less one for the gain plug-in found in
    // both.
    EXPECT_EQ (restored.getKnownPluginList().getNumTypes(), 7) << "six built-in plus the other, Gain PlugIn once";

    // A value that is no plug-in list leaves the list alone.
    properties.getUserSettings()->setValue ("pluginList", "not a list");
    restored.restorePluginList();
    EXPECT_EQ (restored.getKnownPluginList().getNumTypes(), 7);
    // The text before was no XML at all; this one is well formed but has the wrong root tag.
    // Neither may empty or change the list.
    juce::XmlElement wrong ("SOMETHINGELSE");
    properties.getUserSettings()->setValue ("pluginList", &wrong);
    restored.restorePluginList();
    EXPECT_EQ (restored.getKnownPluginList().getNumTypes(), 7);

    juce::Array<juce::PluginDescription> menu { other };
    restored.setPluginTypes (menu);
    // Hands the player its own list back. If both sides were the same array, clearing it before
    // copying would leave nothing, so one entry has to remain.
    restored.setPluginTypes (restored.getPluginTypes());
    EXPECT_EQ (restored.getPluginTypes().size(), 1);

    TestApplication::get().properties = nullptr;
}
