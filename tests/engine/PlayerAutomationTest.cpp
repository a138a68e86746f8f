#include "AllocationCounter.h"
#include "PlayerFixture.h"

#include "canvas/EnvelopeEditor.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "model/Identifiers.h"
#include "trackgraph/GainProcessor.h"
#include "trackgraph/InternalPlugin.h"

namespace
{
using Player = SoundsPlayer;

/** Track number 3 (its index is 0) with "Audio Input" -> "Gain PlugIn" ->
    "Audio Output", and one steady tone on it. */
class PlayerAutomation : public PlayerFixture
{
protected:
    static constexpr int trackNumber = 3;

    void SetUp() override
    {
        PlayerFixture::SetUp();
        track = addReadyTrack (trackNumber);
        gainNode = addInternalPlugin (*track, InternalPluginFormat::gainIndex);
        ASSERT_NE (gainNode, nullptr);
        gain = &dynamic_cast<GainProcessor&> (dynamic_cast<InternalPlugin&> (*gainNode->getProcessor()).getInnerProcessor())
                    .getGainParameter();
        gain->setValueNotifyingHost (1.0f);
    }

    void drawTone() { draw ({ { 0.0f, 69.0f }, { 2.0f, 69.0f } }); }

    PluginParamCurveID gainCurve() const
    {
        return { "Gain PlugIn Gain", trackNumber, (int) gainNode->nodeID.uid, 0 };
    }

    /** Plays the piece from 0 for a number of blocks into a buffer, with a fresh voice. */
    juce::AudioBuffer<float> play (int numBlocks)
    {
        mediator->getGestures().clear (true);
        drawTone();
        player->stop (0);
        player->setState (Player::playing);
        juce::AudioBuffer<float> played (2, 0);
        render (numBlocks, &played);
        player->stop (0);
        return played;
    }

    /** The gain each block applied: the played block over the same block without the curve. */
    static std::vector<double> gainsPerBlock (const juce::AudioBuffer<float>& withCurve, const juce::AudioBuffer<float>& plain)
    {
        std::vector<double> gains;

        for (int start = 0; start + blockSize <= plain.getNumSamples(); start += blockSize)
        {
            int loudest = start;

            for (int i = start; i < start + blockSize; ++i)
                if (std::abs (plain.getSample (0, i)) > std::abs (plain.getSample (0, loudest)))
                    loudest = i;

            gains.push_back (withCurve.getSample (0, loudest) / (double) plain.getSample (0, loudest));
        }

        return gains;
    }

    AudioTrackGraph* track = nullptr;
    AudioTrackGraph::Node* gainNode = nullptr;
    juce::AudioParameterFloat* gain = nullptr;
};
} // namespace

TEST_F (PlayerAutomation, ACurveSetsItsParameterAtTheStartOfEveryBlock)
{
    const int numBlocks = 60;
    const auto plain = play (numBlocks);

    // A step down from 1 to 0.25 at 0.5 s, then a ramp from 0.25 to 0.75
    // between 0.5 s and 0.6 s.
    auto* curve = mediator->addParamEnvelopeEditor (gainCurve(), 1, 1.0f);
    ASSERT_NE (curve, nullptr);
    auto& envelope = curve->getEnvelope();
    envelope.clear();
    envelope.addPoint (0.0, 1.0);
    envelope.addPoint (0.5, 1.0);
    envelope.addPoint (0.5, 0.25);
    envelope.addPoint (0.6, 0.75);
    envelope.addPoint (3600.0, 0.75);

    const auto played = play (numBlocks);
    const auto gains = gainsPerBlock (played, plain);
    ASSERT_EQ ((int) gains.size(), numBlocks);

    for (int block = 0; block < numBlocks; ++block)
    {
        // The curve is read at the block's first sample.
        const double seconds = block * blockSize / rate;
        const double expected = seconds < 0.5 ? 1.0 : seconds < 0.6 ? 0.25 + 0.5 * (seconds - 0.5) / 0.1 : 0.75;
        EXPECT_NEAR (gains[(size_t) block], expected, 1.0e-5) << "block " << block << " at " << seconds << " s";
    }

    // The block starting at sample 24064 (0.5013 s) is the first one down.
    EXPECT_NEAR (gains[46], 1.0, 1.0e-5);
    EXPECT_NEAR (gains[47], 0.25 + 0.5 * (24064.0 / rate - 0.5) / 0.1, 1.0e-5);

    // The parameter keeps the last value it was given; the host heard nothing
    // of it (no notification).
    EXPECT_NEAR (gain->get(), 0.75f, 1.0e-6f);

    // A rendering to a file applies the curve at the same samples.
    mediator->getGestures().clear (true);
    drawTone();
    const auto file = scratch.getFolder ("renders").getChildFile ("curve.wav");
    ASSERT_TRUE (player->exportAudio (file, 0.0f).wasOk());
    const juce::SharedResourcePointer<QltAssetManager> audioFormats;
    std::unique_ptr<juce::AudioFormatReader> reader (audioFormats->createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> rendered (2, numBlocks * blockSize);
    reader->read (&rendered, 0, numBlocks * blockSize, 0, true, true);

    for (int i = 0; i < numBlocks * blockSize; ++i)
        ASSERT_NEAR (rendered.getSample (0, i), played.getSample (0, i), 1.0e-6f) << i;
}

TEST_F (PlayerAutomation, CurvesThatAddressNothingChangeNothing)
{
    const auto uid = (int) gainNode->nodeID.uid;

    // Another track number, the whole track, the whole plug-in, a node that
    // does not exist, a parameter beyond the plug-in's list.
    for (const auto& id : { PluginParamCurveID ("other track", 0, uid, 0),
                            PluginParamCurveID ("whole track", trackNumber, -1, -1),
                            PluginParamCurveID ("whole plug-in", trackNumber, uid, -1),
                            PluginParamCurveID ("no such node", trackNumber, 999, 0),
                            PluginParamCurveID ("no such parameter", trackNumber, uid, 5) })
        mediator->addParamEnvelopeEditor (id, 1, 0.1f);

    drawTone();
    player->setState (Player::playing);
    render (3);
    EXPECT_EQ (gain->get(), 1.0f);

    // Once the node is gone, its curve changes nothing either, and the block
    // never touches the removed processor.
    mediator->addParamEnvelopeEditor (gainCurve(), 1, 0.5f);
    render (1);
    EXPECT_EQ (gain->get(), 0.5f);

    const juce::AudioProcessorGraph::Node::Ptr keep (gainNode);   // the test looks at it afterwards
    track->removeNode (gainNode->nodeID);
    track->rebuildConnections();
    gain->setValueNotifyingHost (1.0f);
    render (3);
    EXPECT_EQ (gain->get(), 1.0f);
    EXPECT_FALSE (track->audioTrack.setNodeParameter (keep->nodeID.uid, 0, 0.3f));
}

TEST_F (PlayerAutomation, ANodeAddedToTheGraphDirectlyIsFoundOnceTheGraphHasToldOfIt)
{
    // Nodes placed by anyone other than the chain reach the curves through
    // the graph's own change message.
    auto node = track->audioTrack.addNode (std::make_unique<GainProcessor>());
    ASSERT_NE (node, nullptr);
    EXPECT_TRUE (MessagePump::until ([&] { return track->audioTrack.setNodeParameter (node->nodeID.uid, 0, 0.2f); }));
    EXPECT_NEAR (node->getProcessor()->getParameters()[0]->getValue(), 0.2f, 1.0e-6f);
}

TEST_F (PlayerAutomation, BlocksWithCurvesAndTheTestToneAllocateNothing)
{
    drawTone();
    mediator->addParamEnvelopeEditor (gainCurve(), 1, 0.5f);
    mediator->addParamEnvelopeEditor ({ "gone", trackNumber, 999, 0 }, 1, 0.5f);
    player->setState (Player::playing);
    render (4);   // the graphs settle on their render sequences

    {
        ScopedAllocationCount counting;
        render (8);
        player->playTone (440.0, 0.1);
        render (2);
        EXPECT_EQ (counting.count(), 0);
    }

    EXPECT_EQ (gain->get(), 0.5f);
}

TEST_F (PlayerAutomation, CurveValuesOutsideZeroToOneReachThePlugInClamped)
{
    drawTone();
    player->setState (Player::playing);

    // Points as a hand-edited file or another writer of the curve's node may
    // leave them, read back into the curve without the loader's repair.
    const std::pair<double, float> cases[] = { { 1.7, 1.0f }, { -0.4, 0.0f }, { 0.35, 0.35f } };

    auto* curve = mediator->addParamEnvelopeEditor (gainCurve(), 1, 0.5f);
    auto pitch = curve->getCurvePointsTree().getChildWithName (IDs::Pitch);
    ASSERT_EQ (pitch.getNumChildren(), 2);

    for (auto [stored, applied] : cases)
    {
        for (auto point : pitch)
            point.setProperty (IDs::value, stored, nullptr);

        EXPECT_DOUBLE_EQ (curve->getEnvelope().getPoints()[0].y, stored) << "the curve reads what is stored";

        player->stop (0);
        player->setState (Player::playing);
        render (1);
        EXPECT_NEAR (gain->get(), applied, 1.0e-6f) << stored;
        EXPECT_NEAR (curve->getValueAt (10.0), applied, 1.0e-6) << stored;
    }
}

TEST_F (PlayerAutomation, TheAudioThreadReadsACurveWhileItsPointsAreDragged)
{
    drawTone();
    auto* curve = mediator->addParamEnvelopeEditor (gainCurve(), 2, 0.5f);
    auto& editor = curve->getEditor();

    // 1000 s over the editor's 400 pixels inside its margins: the first point
    // sits at the left margin, an added point in the middle.
    curve->setBounds (0, 0, 4 * 3600 / 10 + 20, 220);
    curve->getEnvelope().addPoint (1800.0, 0.5);
    const float middleX = editor.timeToX (1800.0);

    player->setState (Player::playing);
    std::atomic<bool> outOfRange { false };
    RenderingThread audio (*player, blockSize, [this, &outOfRange] (juce::AudioBuffer<float>& block) {
        player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));

        // Every block leaves a value inside the parameter's range.
        if (! (gain->get() >= 0.0f && gain->get() <= 1.0f))
            outOfRange = true;

        // Loop the piece's first seconds, so the curve is read throughout.
        if (player->getPlayheadPosition() > 2.0)
            player->setPlayheadPosition (0.0);
    });

    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto eventAt = [&] (juce::Point<float> at, juce::ModifierKeys mods) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (mouse, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, now,
                                 { middleX, editor.valueToY (0.5) }, now, 1, false);
    };

    double lastDragged = 0.5;

    for (int stroke = 0; stroke < 8; ++stroke)
    {
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto point = curve->getEnvelope().getPoints()[1];
        editor.mouseDown (eventAt ({ editor.timeToX (point.x), editor.valueToY (point.y) }, left));

        for (int step = 0; step <= 30; ++step)
        {
            lastDragged = 0.5 + 0.5 * std::sin (step * 0.3 + stroke);
            editor.mouseDrag (eventAt ({ middleX + (float) (step % 7), editor.valueToY (lastDragged) }, left));

            // The curve stores each step from the message loop, as it would between mouse events.
            if (step % 3 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        editor.mouseUp (eventAt ({ middleX, editor.valueToY (lastDragged) }, {}));
        MessagePump::deliverPosted();
    }

    EXPECT_TRUE (MessagePump::until ([&] { return audio.getNumBlocks() > 50; }));
    audio.stop();
    EXPECT_FALSE (outOfRange.load());

    // The drags moved the middle point and the tree holds what the curve holds.
    EXPECT_EQ (curve->getEnvelope().size(), 3);
    EXPECT_NEAR (curve->getEnvelope().getPoints()[1].y, lastDragged, 0.01);
    const auto stored = curve->getCurvePointsTree().getChildWithName (IDs::Pitch);
    ASSERT_EQ (stored.getNumChildren(), 3);
    EXPECT_DOUBLE_EQ ((double) stored.getChild (1)[IDs::value], curve->getEnvelope().getPoints()[1].y);
}
