#include "AllocationCounter.h"
#include "PlayerFixture.h"

#include <cstring>

namespace
{
/** The player finds the voices near the playhead through its time index; it
    must sound exactly as a walk of every voice does, whatever the playback
    does, and follow spans that move under it. */
class PlayerTimeIndex : public PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        addReadyTrack (0);
        addReadyTrack (1);
    }

    /** Waits for the index to catch up with the spans moved so far. */
    void letTheIndexCatchUp()
    {
        MessagePump::until ([this] { return player->isTimeIndexCurrent(); });
    }

    void play (double fromSeconds)
    {
        player->setPlayheadPosition (fromSeconds);
        player->setState (SoundsPlayer::playing);
    }

    Gesture* drawGesture (float start, float length, float pitch, const char* file, int track, float bend = 3.0f)
    {
        auto* gesture = draw ({ { start, pitch }, { start + 0.5f * length, pitch + bend }, { start + length, pitch - bend } }, file);
        gesture->assignToTrack (track);
        return gesture;
    }

    /** Overlapping gestures of many lengths and waveforms on two tracks, one
        long one and one shorter than a block. */
    void drawPiece()
    {
        const char* files[] = { "Basic/Sine.txt", "Basic/Saw.txt", "Basic/Square.txt" };

        for (int i = 0; i < 48; ++i)
        {
            const float start = 0.047f * (float) ((i * 7) % 48);
            const float length = 0.03f + 0.05f * (float) ((i * 5) % 9);
            drawGesture (start, length, 55.0f + (float) ((i * 11) % 24), files[i % 3], i % 2);
        }

        drawGesture (0.1f, 2.6f, 48.0f, "Basic/Sine.txt", 0);
        drawGesture (0.52f, 0.006f, 80.0f, "Basic/Square.txt", 1);
    }

    /** Draws the piece and plays it through jumps, span moves, scrubbing,
        muting, moves between tracks, gestures coming and going and stops;
        then renders it to a file. Returns every block played. */
    juce::AudioBuffer<float> performPiece (const juce::File& renderedFile)
    {
        drawPiece();
        letTheIndexCatchUp();

        auto& gestures = mediator->getGestures();
        juce::AudioBuffer<float> played (2, 0);

        play (0.0);
        render (60, &played);

        player->setPlayheadPosition (0.2);   // back
        render (30, &played);

        // Spans moved while playing (the playhead at 0.52 s): off it (0.61 s
        // to 1.61 s), from ahead onto it (1.97 s to 0.62 s), ahead, the long one.
        gestures[43]->moveBy (1.0, 0.0);
        gestures[6]->moveBy (-1.35, 0.0);
        gestures[20]->moveBy (0.25, 0.0);
        gestures[48]->moveBy (0.05, 0.0);
        render (20, &played);
        letTheIndexCatchUp();
        render (30, &played);

        player->setPlayheadPosition (2.0);   // ahead
        render (20, &played);

        player->setPlayheadPosition (1.0);
        player->setState (SoundsPlayer::scrubbing);
        render (5, &played);

        player->getTracks()[1]->audioTrack.setMuted (true);
        player->setState (SoundsPlayer::playing);
        render (20, &played);
        player->getTracks()[1]->audioTrack.setMuted (false);

        gestures[7]->assignToTrack (1 - gestures[7]->getAssignedTrack());
        gestures[48]->assignToTrack (1);
        render (20, &played);

        // The long gesture's track goes while it sounds; past its end it
        // joins another track, then the playhead comes back into it.
        auto* spare = addReadyTrack (2);
        gestures[48]->assignToTrack (2);
        render (5, &played);
        player->removeTrack (spare);
        render (10, &played);
        player->setPlayheadPosition (2.9);
        render (5, &played);
        gestures[48]->assignToTrack (0);
        render (3, &played);
        player->setPlayheadPosition (1.5);
        render (10, &played);

        // A gesture drawn and one deleted during playback (drawing stops the player).
        const double at = player->getPlayheadPosition();
        drawGesture ((float) at + 0.05f, 0.2f, 66.0f, "Basic/Saw.txt", 1);
        mediator->removeGesture (gestures[12]);
        play (at);
        render (30, &played);

        player->stop (0);
        play (0.1);
        render (20, &played);

        const auto result = player->exportAudio (renderedFile, 0.0f);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return played;
    }
};

/** Index of the first sample where the two differ, or -1. */
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples())
        return 0;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (channel) + i, b.getReadPointer (channel) + i, sizeof (float)) != 0)
                return i;

    return -1;
}
} // namespace

TEST_F (PlayerTimeIndex, PlaysAndRendersSampleForSampleWhatAWalkOfEveryVoicePlays)
{
    const auto files = scratch.getFolder ("renders");

    player->setTimeIndexUsed (false);
    const auto walked = performPiece (files.getChildFile ("walked.wav"));
    EXPECT_EQ (player->getNumBlocksThroughTimeIndex(), 0);

    mediator->clearGestures();
    player->setTimeIndexUsed (true);
    const auto indexed = performPiece (files.getChildFile ("indexed.wav"));

    ASSERT_GT (walked.getNumSamples(), 0);
    EXPECT_GT (walked.getMagnitude (0, walked.getNumSamples()), 0.05f);
    EXPECT_EQ (firstDifference (walked, indexed), -1);
    EXPECT_TRUE (files.getChildFile ("walked.wav").hasIdenticalContentTo (files.getChildFile ("indexed.wav")));

    // Most blocks went through the index: the comparison is not of two walks.
    EXPECT_GT (player->getNumBlocksThroughTimeIndex(), 200);
}

TEST_F (PlayerTimeIndex, ASpanMovedDuringPlaybackSoundsAtItsNewTime)
{
    for (const bool indexCatchesUp : { false, true })
    {
        SCOPED_TRACE (indexCatchesUp ? "index rebuilt after the moves" : "moves not yet in the index");
        mediator->clearGestures();

        auto* moved = drawGesture (0.3f, 0.3f, 69.0f, "Basic/Sine.txt", 0, 0.0f);
        auto* later = drawGesture (2.0f, 0.2f, 57.0f, "Basic/Sine.txt", 1);
        drawGesture (3.0f, 0.2f, 60.0f, "Basic/Sine.txt", 1);
        letTheIndexCatchUp();

        juce::AudioBuffer<float> played (2, 0);
        play (0.0);
        render (10, &played);

        // Dragged by a second in steps, as a drag does.
        const int publications = player->getNumVoicePublications();

        for (int step = 0; step < 5; ++step)
            moved->moveBy (0.2, 0.0);

        if (indexCatchesUp)
        {
            letTheIndexCatchUp();
            EXPECT_EQ (player->getNumVoicePublications(), publications + 1) << "one rebuild for the whole drag";
        }

        const auto indexedBefore = player->getNumBlocksThroughTimeIndex();
        render ((int) (1.8 * rate) / blockSize - 10, &played);

        // Moved onto the playhead, in the middle of its span.
        later->moveBy (-0.3, 0.0);   // now 1.7 .. 1.9 s
        render ((int) (0.5 * rate) / blockSize, &played);

        const auto stretch = [] (double from, double to) { return std::pair ((int) (from * rate), (int) ((to - from) * rate)); };
        const auto [oldStart, oldLength] = stretch (0.32, 0.58);
        const auto [newStart, newLength] = stretch (1.32, 1.58);
        const auto [ontoStart, ontoLength] = stretch (1.82, 1.88);
        const auto [leftStart, leftLength] = stretch (1.92, 2.25);

        EXPECT_LT (SignalMeasures::level (played, 0, oldStart, oldLength), 1.0e-6);
        EXPECT_GT (SignalMeasures::level (played, 0, newStart, newLength), 0.05);
        EXPECT_NEAR (measureFrequency (played, 0, rate, newStart, newLength / 8), 440.0, 5.0);
        EXPECT_GT (SignalMeasures::level (played, 0, ontoStart, ontoLength), 0.05);
        EXPECT_LT (SignalMeasures::level (played, 0, leftStart, leftLength), 1.0e-6);

        if (indexCatchesUp)
        {
            EXPECT_GT (player->getNumBlocksThroughTimeIndex(), indexedBefore + 100);
        }
    }
}

TEST_F (PlayerTimeIndex, ABlockThroughTheIndexAllocatesNothing)
{
    drawPiece();
    letTheIndexCatchUp();
    play (0.0);
    render (8);   // the index's lists start, the graphs settle

    const auto indexedBefore = player->getNumBlocksThroughTimeIndex();
    ScopedAllocationCount counting;
    const float peak = render (100);
    EXPECT_EQ (counting.count(), 0);
    EXPECT_GT (peak, 0.05f);
    EXPECT_EQ (player->getNumBlocksThroughTimeIndex(), indexedBefore + 100);
}
