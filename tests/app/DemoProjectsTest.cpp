// The demo projects shipped with the program, as a new user meets them: copied
// into the user's demo files at start-up, opened from there, and played.

#include "../engine/PlayerFixture.h"

#include "canvas/ParamEnvelopeEditor.h"
#include "engine/analysis/AudioMosaic.h"
#include "model/Identifiers.h"

namespace
{
/** A project model and a player over the program's staged install folders
    (synthesis library, factory sounds, demo projects), with the two tracks a
    new project has and a scratch home whose demo files a start-up filled. */
class DemoProjects : public PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        QltAssetManager::setInstallRootOverride (juce::File (QUILLTONE_STAGE_DIR));
        QltAssetManager().createUserFolders();

        for (int number : { 0, 1 })
            tracks.push_back (addReadyTrack (number));

        mediator->showMessage = [this] (const juce::String& title, const juce::String& text) { messages.add (title + ": " + text); };
    }

    /** Opens the demo from the user's demo files. */
    bool open (const juce::String& name)
    {
        const auto file = QltAssetManager::getDemoFilesDirectory().getChildFile (name);
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        const bool opened = mediator->loadProject (file).wasOk();
        MessagePump::deliverPosted();
        EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        return opened;
    }

    /** The piece rendered to a file as the program renders it, read back (left channel). */
    juce::AudioBuffer<float> renderPiece()
    {
        const auto file = scratch.getFolder ("renders").getChildFile ("demo.wav");
        EXPECT_TRUE (player->exportAudio (file, 0.0f).wasOk());
        const juce::SharedResourcePointer<QltAssetManager> audioFormats;
        std::unique_ptr<juce::AudioFormatReader> reader (audioFormats->createReaderFor (file));
        juce::AudioBuffer<float> rendered (1, reader != nullptr ? (int) reader->lengthInSamples : 0);

        if (reader != nullptr)
            reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, false);

        return rendered;
    }

    static double levelBetween (const juce::AudioBuffer<float>& buffer, double from, double to)
    {
        return SignalMeasures::level (buffer, 0, (int) (from * rate), (int) ((to - from) * rate));
    }

    static juce::StringArray chainOf (const AudioTrackGraph& track)
    {
        juce::StringArray names;

        for (auto* node : track.getNodesInChainOrder())
            names.add (node->getProcessor()->getName());

        return names;
    }

    juce::StringArray soundsOfGestures() const
    {
        juce::StringArray sounds;

        for (auto* gesture : mediator->getGestures())
            sounds.addIfNotAlreadyThere (gesture->getOriginalFile());

        sounds.sort (false);
        return sounds;
    }

    std::vector<AudioTrackGraph*> tracks;
    juce::StringArray messages;
};
} // namespace

TEST_F (DemoProjects, AreInstalledIntoTheUsersDemoFiles)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (QltAssetManager::getDemoFilesDirectory(), false, "*.qltxml"))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("Flute and Reverb.qltxml", "Gain Curve.qltxml", "Oscillator Melody.qltxml"));
}

TEST_F (DemoProjects, TheOscillatorMelodyPlaysItsTuneOnTwoTracks)
{
    ASSERT_TRUE (open ("Oscillator Melody.qltxml"));

    const auto& gestures = mediator->getGestures();
    ASSERT_EQ (gestures.size(), 9);
    EXPECT_EQ (soundsOfGestures(), juce::StringArray ("Basic/Saw.txt", "Basic/Sine.txt", "Basic/Square.txt"));

    for (auto* gesture : gestures)
    {
        EXPECT_EQ (gesture->getSynthMethod(), "BasicOscillator");
        EXPECT_TRUE (tracks[(size_t) gesture->getAssignedTrack()]->audioTrack.holdsGestureSource (gesture->getVoice()))
            << gesture->getDisplayName();
    }

    // The tune's first note (G4, 392 Hz, from 1 s on) sounds over the bass alone on its own track.
    tracks[1]->audioTrack.setMuted (true);
    const auto tune = renderPiece();
    EXPECT_NEAR (SignalMeasures::frequency (tune, 0, rate, (int) (1.2 * rate), (int) (0.5 * rate)), SignalMeasures::midicsToHertz (67.0), 3.0);
    tracks[1]->audioTrack.setMuted (false);

    const auto piece = renderPiece();
    EXPECT_NEAR (piece.getNumSamples() / rate, 7.0, 0.05) << "the piece runs to its last gesture's end";
    EXPECT_LT (piece.getMagnitude (0, 0, piece.getNumSamples()), 0.9f) << "nothing clips";

    for (double second = 1.0; second < 6.5; second += 1.0)
        EXPECT_GT (levelBetween (piece, second + 0.2, second + 0.6), 0.01) << "sound at " << second << " s";
}

TEST_F (DemoProjects, TheFluteAndReverbResynthesisesFactorySoundsThroughAReverb)
{
    ASSERT_TRUE (open ("Flute and Reverb.qltxml"));

    const auto& gestures = mediator->getGestures();
    ASSERT_EQ (gestures.size(), 3);
    EXPECT_EQ (soundsOfGestures(), juce::StringArray ("Instruments/Flute A4.wav", "Voices/Sung Ah A3.wav"));
    EXPECT_EQ (chainOf (*tracks[0]), juce::StringArray ("Audio Input", "Reverb", "Audio Output"));

    for (auto* gesture : gestures)
    {
        EXPECT_EQ (gesture->getState()[IDs::OriginalLocation].toString(), "Factory");
        EXPECT_EQ (gesture->getAssignedTrack(), 0);
        ASSERT_NE (gesture->getAudioMosaic(), nullptr);
    }

    ASSERT_TRUE (MessagePump::until ([&gestures] {
        for (auto* gesture : gestures)
            if (! gesture->getAudioMosaic()->isAnalysed())
                return false;

        return true;
    }, 60000)) << "the factory sounds are analysed";

    const auto piece = renderPiece();
    EXPECT_NEAR (piece.getNumSamples() / rate, 5.5, 0.05);
    EXPECT_LT (piece.getMagnitude (0, 0, piece.getNumSamples()), 0.9f) << "nothing clips";

    for (double second = 1.0; second < 5.0; second += 1.0)
        EXPECT_GT (levelBetween (piece, second + 0.2, second + 0.6), 0.01) << "sound at " << second << " s";
}

TEST_F (DemoProjects, TheGainCurveSwellsAndFadesAChord)
{
    ASSERT_TRUE (open ("Gain Curve.qltxml"));

    ASSERT_EQ (mediator->getGestures().size(), 3);
    EXPECT_EQ (chainOf (*tracks[0]), juce::StringArray ("Audio Input", "Gain PlugIn", "Audio Output"));

    // One curve, on the gain of that very plug-in: up from silence at 1 s to
    // full at 4 s, down to 0.3 at 5.5 s, full again at 7 s, silent at 9 s.
    const auto& curves = mediator->getParamEnvelopeEditors().getItems();
    ASSERT_EQ (curves.size(), 1);
    const auto id = curves[0]->getCurveID();
    EXPECT_EQ (id.track, 0);
    EXPECT_EQ (id.parameter, 0);
    EXPECT_EQ (tracks[0]->audioTrack.getNodeForId (juce::AudioProcessorGraph::NodeID ((juce::uint32) id.node))->getProcessor()->getName(),
               "Gain PlugIn");

    const struct { double seconds, value; } points[] = { { 1.0, 0.0 }, { 4.0, 1.0 }, { 5.5, 0.3 }, { 7.0, 1.0 }, { 9.0, 0.0 } };

    for (auto& p : points)
        EXPECT_NEAR (curves[0]->getValueAt (p.seconds), p.value, 1.0e-6) << p.seconds << " s";

    // The chord follows the curve.
    const auto piece = renderPiece();
    EXPECT_NEAR (piece.getNumSamples() / rate, 9.0, 0.05);
    EXPECT_LT (piece.getMagnitude (0, 0, piece.getNumSamples()), 0.9f) << "nothing clips";
    const double start = levelBetween (piece, 1.0, 1.2), full = levelBetween (piece, 3.9, 4.1),
                 dip = levelBetween (piece, 5.4, 5.6), again = levelBetween (piece, 6.9, 7.1);
    EXPECT_GT (full, 0.05);
    EXPECT_LT (start, full / 10.0);
    EXPECT_LT (dip, full / 2.0);
    EXPECT_GT (again, dip * 2.0);
}
