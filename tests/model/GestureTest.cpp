/*
 * Exercises gestures as the model creates them: from a drawn stroke, from a stored tree node or
 * from a sound file. `ModelFixture` supplies the mediator, whose gestures tree and gesture list
 * have to stay in step. The tests compare three views of the same data: the properties in the
 * tree, the envelopes in memory and the values the gesture computes from them. Envelope points are
 * relative, with x running over the cue length and y over the range from `MinMidics` to
 * `MaxMidics`. Edits reach the tree through editor change messages, which must be delivered before
 * the tree is checked, and undo works on whole transactions.
 */
#include "ModelFixture.h"

#include "canvas/EnvelopeEditor.h"

namespace
{
using Points = std::vector<std::pair<double, double>>;

// Compares relative points with a tolerance, since positions such as 1/3 come out of a division.
void expectPoints (const Envelope<double, double>& envelope, const Points& expected, double tolerance = 1e-6)
{
    const auto& points = envelope.getPoints();
    // A fatal assertion leaves this helper at once, so the loop never indexes past the points. It
    // does not end the calling test.
    ASSERT_EQ ((size_t) points.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (points[(int) i].x, expected[i].first, tolerance) << "point " << i;
        EXPECT_NEAR (points[(int) i].y, expected[i].second, tolerance) << "point " << i;
    }
}

// Builds a node in the older layout: absolute times and midics in `DrawnPitchValues`, a
// transposition and a stretch factor, but no `Pitch` child, cue length or midics range.
juce::ValueTree legacyNode (std::initializer_list<std::pair<double, double>> drawn)
{
    juce::ValueTree node (IDs::Gesture);
    node.setProperty (IDs::UUID, juce::Uuid().toString(), nullptr)
        .setProperty (IDs::GestureSynthMethod, "BasicOscillator", nullptr)
        .setProperty (IDs::OriginalFile, "Basic/Sine.txt", nullptr)
        .setProperty (IDs::DisplayName, "Old", nullptr)
        .setProperty (IDs::CueTime, 4.0, nullptr)
        .setProperty (IDs::Transposition, 2.0, nullptr)
        .setProperty (IDs::TimeStretch, 1.5, nullptr);

    // Each child holds an absolute time in `X` and an absolute midics value in `Y`, unlike the
    // relative points of a `Pitch` child.
    juce::ValueTree values (IDs::DrawnPitchValues);
    for (auto& [x, y] : drawn)
        values.appendChild (juce::ValueTree (IDs::point).setProperty (IDs::X, x, nullptr).setProperty (IDs::Y, y, nullptr), nullptr);

    node.appendChild (values, nullptr);
    node.appendChild (juce::ValueTree (IDs::DisplayedMidics).setProperty ("Start", 40.0, nullptr).setProperty ("End", 80.0, nullptr), nullptr);
    return node;
}
} // namespace

using GestureModel = ModelFixture;

TEST_F (GestureModel, StrokeBecomesOneGestureWithItsTimesRangeAndCurves)
{
    struct Case
    {
        // Time and midics of the stroke, in absolute units; `pitch` below holds the same points
        // scaled to 0..1 on both axes.
        std::initializer_list<std::pair<float, float>> points;
        double cueTime, cueLength, low, high;
        Points pitch;
    };

    // The first stroke spans 60 to 61, so the range grows to 60.5 ± 1.5, that is 59 to 62, and 60
    // lands at (60 - 59) / 3 = 1/3. The second spans 20 midics and stays as it is. Its time 1.0
    // becomes (1.0 - 0.5) / 2.0 = 0.25.
    const Case cases[] = {
        // A range under 3 midics widens around its centre.
        { { { 1.0f, 60.0f }, { 2.0f, 60.5f }, { 3.0f, 61.0f } }, 1.0, 2.0, 59.0, 62.0, { { 0, 1.0 / 3 }, { 0.5, 0.5 }, { 1, 2.0 / 3 } } },
        // A wider range stays: lowest point 0, highest 1.
        { { { 0.5f, 50.0f }, { 1.0f, 70.0f }, { 2.5f, 60.0f } }, 0.5, 2.0, 50.0, 70.0, { { 0, 0 }, { 0.25, 1 }, { 1, 0.5 } } },
    };

    for (auto& c : cases)
    {
        // Start each stroke with an empty model, as the counts below expect exactly one gesture.
        mediator->clearGestures();
        auto* gesture = drawSine (c.points);
        ASSERT_NE (gesture, nullptr);

        EXPECT_EQ (mediator->getGestures().size(), 1);
        EXPECT_EQ (mediator->getGesturesTree().getNumChildren(), 1);
        // Comparing value trees asks whether both refer to the same node, so this proves that the
        // gesture works on the node in the tree and not on a copy.
        EXPECT_EQ (mediator->getGesturesTree().getChild (0), gesture->getState());

        const auto node = gesture->getState();
        // The same numbers are checked in the tree and through the getters, so a value cached in
        // the gesture cannot drift from the stored one unnoticed.
        EXPECT_DOUBLE_EQ ((double) node[IDs::CueTime], c.cueTime);
        EXPECT_DOUBLE_EQ ((double) node[IDs::CueLength], c.cueLength);
        EXPECT_DOUBLE_EQ ((double) node[IDs::MinMidics], c.low);
        EXPECT_DOUBLE_EQ ((double) node[IDs::MaxMidics], c.high);
        EXPECT_DOUBLE_EQ (gesture->getCueTime(), c.cueTime);
        EXPECT_DOUBLE_EQ (gesture->getCueLength(), c.cueLength);
        expectPoints (gesture->getPitchEnvelope(), c.pitch);
        // The curve must already be in the tree after the stroke, without any edit having been
        // reported by an editor.
        EXPECT_EQ (node.getChildWithName (IDs::Pitch).getNumChildren(), (int) c.pitch.size());

        // The amplitude starts full.
        expectPoints (gesture->getAmplitudeEnvelope(), { { 0, 1 }, { 1, 1 } });

        EXPECT_EQ (node[IDs::GestureSynthMethod].toString(), "BasicOscillator");
        EXPECT_EQ (node[IDs::OriginalFile].toString(), "Basic/Sine.txt");
        EXPECT_FALSE (node.hasProperty (IDs::OriginalLocation));
        // The identifier appears in three places, the node, the gesture and the component ID, and
        // they have to agree.
        EXPECT_EQ (node[IDs::UUID].toString(), gesture->getUuid().toString());
        EXPECT_EQ (gesture->getComponentID(), gesture->getUuid().toString());
        EXPECT_EQ ((int) node[IDs::AssignedTrack], 0);
        EXPECT_EQ (gesture->getDisplayName(), "Sine");
    }

    // An oscillator gesture analyses nothing.
    EXPECT_EQ (mediator->getNumCachedSamples(), 0);
    EXPECT_EQ (mediator->getGestures()[0]->getAudioMosaic(), nullptr);
}

TEST_F (GestureModel, StrokeWithoutDurationGetsTheMinimumOne)
{
    // Drawn straight up, and points that are not numbers: no NaN and no zero
    // duration may reach the tree.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN point is dropped whole, so its 70 does not raise the top of the range above 64.
    auto* vertical = drawSine ({ { 2.0f, 60.0f }, { 2.0f, 64.0f }, { nan, 70.0f }, { 2.0f, 62.0f } });
    ASSERT_NE (vertical, nullptr);

    const auto node = vertical->getState();
    EXPECT_DOUBLE_EQ ((double) node[IDs::CueLength], Gesture::minimumDuration);
    EXPECT_DOUBLE_EQ ((double) node[IDs::CueTime], 2.0);
    EXPECT_DOUBLE_EQ ((double) node[IDs::MinMidics], 60.0);
    EXPECT_DOUBLE_EQ ((double) node[IDs::MaxMidics], 64.0);
    // With no time span to divide by, the three usable points are spread evenly over 0..1 in
    // drawing order. 60, 64 and 62 in the range 60 to 64 give 0, 1 and 0.5.
    expectPoints (vertical->getPitchEnvelope(), { { 0, 0 }, { 0.5, 1 }, { 1, 0.5 } });

    for (double t : { 0.0, 0.3, 1.0 })
        EXPECT_TRUE (std::isfinite (vertical->getPitchAt (t)));

    // Searching the saved text covers the whole node, child curves included. It matches names as
    // well as values, so a property name containing these letters would fail here too.
    const auto saved = node.toXmlString();
    EXPECT_FALSE (saved.containsIgnoreCase ("nan"));
    EXPECT_FALSE (saved.containsIgnoreCase ("inf"));

    // No usable point at all: no gesture.
    EXPECT_EQ (drawSine ({}), nullptr);
    EXPECT_EQ (drawSine ({ { nan, nan } }), nullptr);
    // The rejected strokes must leave nothing behind: the vertical one is still the only gesture.
    EXPECT_EQ (mediator->getGestures().size(), 1);
}

TEST_F (GestureModel, StoredNodesLoadAsTheirContentSays)
{
    // `edit` alters a complete, valid node before it is loaded, and `check` sees the resulting
    // gesture together with that same node. Each row therefore states only what differs from the
    // common node built in the loop.
    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> edit;
        std::function<void (Gesture&, const juce::ValueTree&)> check;
    };

    const Case cases[] = {
        { "no synthesis method: resynthesis, sample looked up",
          [] (auto& n) { n.removeProperty (IDs::GestureSynthMethod, nullptr); },
          [this] (auto& g, auto& n)
          {
              // The default method is written back into the node as well as used in memory, so a
              // later save will contain it.
              EXPECT_EQ (n[IDs::GestureSynthMethod].toString(), "ResynthFromSampleV2");
              EXPECT_EQ (g.getSynthMethod(), "ResynthFromSampleV2");
              ASSERT_NE (g.getAudioMosaic(), nullptr);
              // The path combines the node's "Factory" location, as a placeholder, with its
              // relative file name.
              EXPECT_EQ (g.getAudioMosaic()->getPath(), "%FactorySounds%/Tones/A440.wav");
              EXPECT_EQ (mediator->getNumCachedSamples(), 1);
          } },
        { "oscillator: no sample",
          [] (auto& n) { n.setProperty (IDs::GestureSynthMethod, "BasicOscillator", nullptr); },
          [this] (auto& g, auto&)
          {
              EXPECT_EQ (g.getAudioMosaic(), nullptr);
              // The node still names a wav file, so this shows that the synthesis method decides
              // whether a sample is loaded.
              EXPECT_EQ (mediator->getNumCachedSamples(), 0);
          } },
        { "no UUID: a random one in memory, none written",
          [] (auto& n) { n.removeProperty (IDs::UUID, nullptr); },
          [] (auto& g, auto& n)
          {
              // The gesture can be identified while it lives, but loading does not add the missing
              // property to the node.
              EXPECT_FALSE (g.getUuid().isNull());
              EXPECT_FALSE (n.hasProperty (IDs::UUID));
          } },
        { "\"Synth\" reads as location 0",
          [] (auto& n) { n.setProperty (IDs::OriginalLocation, "Synth", nullptr); },
          [] (auto&, auto& n) { EXPECT_EQ (Gesture::getLocationOf (n), QltAssetManager::Absolute); } },
        { "stored oscillator without pitch points: loads, holds the middle of its range",
          [] (auto& n)
          {
              n.setProperty (IDs::GestureSynthMethod, "BasicOscillator", nullptr);
              n.removeChild (n.getChildWithName (IDs::Pitch), nullptr);
          },
          [] (auto& g, auto&)
          {
              // Checked at both ends because a curve from 0 to 1 would give 60 and 64 there. A
              // constant 62 means the relative value is 0.5 throughout.
              EXPECT_DOUBLE_EQ (g.getPitchAt (0.0), 62.0);
              EXPECT_DOUBLE_EQ (g.getPitchAt (1.0), 62.0);
          } },
        { "a stored range and curve are kept",
          [] (auto&) {},
          [] (auto& g, auto&)
          {
              EXPECT_DOUBLE_EQ (g.getCueTime(), 3.0);
              EXPECT_DOUBLE_EQ (g.getCueLength(), 2.0);
              // The stored line is at 0.5 halfway through, and 60 + 0.5 * 4 = 62.
              EXPECT_DOUBLE_EQ (g.getPitchAt (0.5), 62.0);
              EXPECT_EQ (g.getAssignedTrack(), 1);
              EXPECT_EQ (g.getDisplayName(), "Stored");
              EXPECT_EQ (g.getGroup(), 4);
          } },
        { "a zero duration is replaced",
          [] (auto& n) { n.setProperty (IDs::CueLength, 0.0, nullptr); },
          [] (auto& g, auto& n)
          {
              // The replacement goes into the node too, so the tree and the gesture agree and no
              // later division meets a zero length.
              EXPECT_DOUBLE_EQ (g.getCueLength(), Gesture::minimumDuration);
              EXPECT_DOUBLE_EQ ((double) n[IDs::CueLength], Gesture::minimumDuration);
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new mediator for each row empties the sample cache, which the counts in the first two
        // rows depend on.
        mediator = std::make_unique<AudioMediator>();
        // Assigning the new mediator destroyed the previous one, so the application has to be
        // pointed at its successor before anything is loaded.
        TestApplication::get().mediator = mediator.get();

        juce::ValueTree node (IDs::Gesture);
        // The common node is a complete oscillator gesture: range 60 to 64, two long, on track 1
        // and in group 4.
        node.setProperty (IDs::UUID, juce::Uuid().toString(), nullptr)
            .setProperty (IDs::OriginalFile, "Tones/A440.wav", nullptr)
            .setProperty (IDs::OriginalLocation, "Factory", nullptr)
            .setProperty (IDs::GestureSynthMethod, "BasicOscillator", nullptr)
            .setProperty (IDs::DisplayName, "Stored", nullptr)
            .setProperty (IDs::CueTime, 3.0, nullptr)
            .setProperty (IDs::CueLength, 2.0, nullptr)
            .setProperty (IDs::MinMidics, 60.0, nullptr)
            .setProperty (IDs::MaxMidics, 64.0, nullptr)
            .setProperty (IDs::AssignedTrack, 1, nullptr)
            .setProperty (IDs::Group, 4, nullptr);
        juce::ValueTree pitch (IDs::Pitch);
        // `pitch` is a handle to a shared node, so the points written through it below appear in
        // the gesture node although it was appended while still empty.
        node.appendChild (pitch, nullptr);
        Envelope<double, double> line (1);
        line.addPoint (0.0, 0.0);
        line.addPoint (1.0, 1.0);
        line.writeToValueTree (pitch, nullptr);

        // The edit comes before the append, because appending is what creates the gesture from the
        // node.
        c.edit (node);

        // Loaded the way a project is: appended to the tree.
        mediator->getGesturesTree().appendChild (node, nullptr);
        ASSERT_EQ (mediator->getGestures().size(), 1);
        auto& gesture = *mediator->getGestures()[0];
        // The gesture adopts the appended node itself, which lets `check` see what loading wrote
        // into it.
        EXPECT_EQ (gesture.getState(), node);
        c.check (gesture, node);
    }
}

TEST_F (GestureModel, LegacyDrawnValuesBecomeAPitchCurve)
{
    // Three points from time 1 to 3 and midics 60 to 64: wide enough that the range needs no
    // widening.
    auto node = legacyNode ({ { 1.0, 60.0 }, { 2.0, 62.0 }, { 3.0, 64.0 } });
    mediator->getGesturesTree().appendChild (node, nullptr);
    ASSERT_EQ (mediator->getGestures().size(), 1);
    auto& gesture = *mediator->getGestures()[0];

    // The conversion makes the points relative: 62 lies at (62 - 60) / 4 = 0.5.
    expectPoints (gesture.getPitchEnvelope(), { { 0, 0 }, { 0.5, 0.5 }, { 1, 1 } });
    EXPECT_EQ (node.getChildWithName (IDs::Pitch).getNumChildren(), 3);
    // The length is the span of the drawn times, 3 - 1 = 2. The stored stretch of 1.5 does not
    // lengthen it.
    EXPECT_DOUBLE_EQ ((double) node[IDs::CueLength], 2.0);
    // The transposition moves the range, and the curve with it.
    EXPECT_DOUBLE_EQ ((double) node[IDs::MinMidics], 62.0);
    EXPECT_DOUBLE_EQ ((double) node[IDs::MaxMidics], 66.0);
    // The curve stays relative and only the range moves, from 60..64 up to 62..66, so the midpoint
    // is 62 + 0.5 * 4 = 64.
    EXPECT_DOUBLE_EQ (gesture.getPitchAt (0.5), 64.0);

    // The old properties have to go once they are applied; if they stayed, the next load could
    // apply the transposition again. `DisplayedMidics` is left in place.
    EXPECT_FALSE (node.getChildWithName (IDs::DrawnPitchValues).isValid());
    EXPECT_FALSE (node.hasProperty (IDs::Transposition));
    EXPECT_FALSE (node.hasProperty (IDs::TimeStretch));
    EXPECT_TRUE (node.getChildWithName (IDs::DisplayedMidics).isValid());

    // All points at one time: the minimum duration, never a division by zero.
    auto flat = legacyNode ({ { 5.0, 60.0 }, { 5.0, 61.0 }, { 5.0, 70.0 } });
    mediator->getGesturesTree().appendChild (flat, nullptr);
    ASSERT_EQ (mediator->getGestures().size(), 2);
    EXPECT_DOUBLE_EQ ((double) flat[IDs::CueLength], Gesture::minimumDuration);
    EXPECT_FALSE (flat.toXmlString().containsIgnoreCase ("nan"));
    EXPECT_TRUE (std::isfinite (mediator->getGestures()[1]->getPitchAt (0.5)));
}

TEST_F (GestureModel, DuplicatesKeepOrMoveTimeAndRange)
{
    auto* gesture = drawSine ({ { 1.0f, 60.0f }, { 2.0f, 62.0f }, { 3.0f, 64.0f } });
    ASSERT_NE (gesture, nullptr);

    // A value of -1 for `time` or `centre` means keep the source's own. A new centre moves the
    // range without resizing it: 60 to 64 is 4 high, so a centre of 72 gives 70 to 74.
    struct Case { double time, centre, expectedTime, expectedLow, expectedHigh; };
    const Case cases[] = {
        { -1.0, -1.0, 1.0, 60.0, 64.0 },
        { 5.0, 72.0, 5.0, 70.0, 74.0 },
        { 7.5, -1.0, 7.5, 60.0, 64.0 },
    };

    for (auto& c : cases)
    {
        // This returns just a node and adds nothing to the model. The name is therefore "Sine-1"
        // in each round, as no earlier copy is there to be counted.
        const auto copy = gesture->createDuplicateState (c.time, c.centre);
        EXPECT_DOUBLE_EQ ((double) copy[IDs::CueTime], c.expectedTime);
        EXPECT_DOUBLE_EQ ((double) copy[IDs::MinMidics], c.expectedLow);
        EXPECT_DOUBLE_EQ ((double) copy[IDs::MaxMidics], c.expectedHigh);
        // A copy needs its own identifier, or two gestures could not be told apart.
        EXPECT_NE (copy[IDs::UUID].toString(), gesture->getUuid().toString());
        EXPECT_EQ (copy[IDs::DisplayName].toString(), "Sine-1");
        EXPECT_TRUE (copy.getChildWithName (IDs::Pitch).isEquivalentTo (gesture->getState().getChildWithName (IDs::Pitch)));
        // Equal content but a different node: if the pitch child were shared, editing the copy
        // would change the source.
        EXPECT_FALSE (copy.getChildWithName (IDs::Pitch) == gesture->getState().getChildWithName (IDs::Pitch));
    }

    // The source is untouched.
    EXPECT_DOUBLE_EQ (gesture->getCueTime(), 1.0);
    EXPECT_EQ (mediator->getGestures().size(), 1);
}

TEST_F (GestureModel, PitchAndAmplitudeFollowTheirEnvelopes)
{
    juce::ValueTree node (IDs::Gesture);
    node.setProperty (IDs::GestureSynthMethod, "BasicOscillator", nullptr)
        .setProperty (IDs::MinMidics, 60.0, nullptr)
        .setProperty (IDs::MaxMidics, 66.0, nullptr)
        .setProperty (IDs::CueLength, 1.0, nullptr);
    // Built straight from a node without going through the mediator, so the values below depend
    // only on the gesture and its envelopes.
    Gesture gesture (node);

    // Clear first: the gesture may already have points of its own, and the added ones would then
    // mix with them.
    gesture.getPitchEnvelope().clear();
    gesture.getPitchEnvelope().addPoint (0.0, 0.0);
    gesture.getPitchEnvelope().addPoint (1.0, 1.0);
    // The midpoint of the line is 0.5, so the pitch is 60 + 0.5 * 6 = 63.
    EXPECT_DOUBLE_EQ (gesture.getPitchAt (0.5), 63.0);

    gesture.getAmplitudeEnvelope().clear();
    gesture.getAmplitudeEnvelope().addPoint (0.0, 0.0);
    gesture.getAmplitudeEnvelope().addPoint (1.0, 0.5);
    // Amplitude has no range to be scaled by, so the envelope's value is the result: halfway from
    // 0 to 0.5.
    EXPECT_DOUBLE_EQ (gesture.getAmplitudeAt (0.5), 0.25);

    // The rectangle holds cue time, lowest midics, length and height of the range. The node has no
    // cue time, which counts as 0.
    EXPECT_EQ (gesture.getRealBounds(), juce::Rectangle<float> (0.0f, 60.0f, 1.0f, 6.0f));
    EXPECT_DOUBLE_EQ (gesture.getCentreMidics(), 63.0);
}

TEST_F (GestureModel, EditorEditsRewriteTheTreeAndUndoBringsTheCurveBack)
{
    auto* gesture = drawSine ({ { 0.0f, 60.0f }, { 1.0f, 61.0f }, { 2.0f, 60.0f } });
    ASSERT_NE (gesture, nullptr);
    // Closes the transaction of the stroke. Otherwise the undo below would take back the gesture
    // itself along with the edit.
    nextTransaction();

    // 60 to 61 is widened to 59 to 62, so 60 sits at 1/3 and 61 at 2/3.
    const auto before = Points { { 0, 1.0 / 3 }, { 0.5, 2.0 / 3 }, { 1, 1.0 / 3 } };
    expectPoints (gesture->getPitchEnvelope(), before);

    // The user adds a point and drags another; the editor reports on release.
    gesture->getPitchEnvelope().addPoint (0.75, 0.9);
    // The point added at 0.75 comes after the middle one, so index 1 is still the point drawn at
    // 0.5.
    gesture->getPitchEnvelope().movePoint (1, 0.4, 0.2);
    gesture->getPitchEditor()->sendChangeMessage();
    // `sendChangeMessage` only posts, so without this delivery the tree would still hold the old
    // curve.
    MessagePump::deliverPosted();

    const auto edited = Points { { 0, 1.0 / 3 }, { 0.4, 0.2 }, { 0.75, 0.9 }, { 1, 1.0 / 3 } };
    expectPoints (gesture->getPitchEnvelope(), edited);
    // Reading the child into a separate envelope checks what was stored, independently of the
    // gesture's own points.
    Envelope<double, double> stored (1);
    stored.readFromValueTree (gesture->getState().getChildWithName (IDs::Pitch));
    expectPoints (stored, edited);

    nextTransaction();
    // Undo changes the tree, and the gesture has to reload its envelope from it. Added and moved
    // points go back together, because one report wrote both.
    mediator->getUndoManager().undo();
    expectPoints (gesture->getPitchEnvelope(), before);

    mediator->getUndoManager().redo();
    expectPoints (gesture->getPitchEnvelope(), edited);

    // The amplitude editor writes its own child.
    gesture->getAmplitudeEnvelope().movePoint (0, 0.0, 0.25);
    gesture->getAmplitudeEditor()->sendChangeMessage();
    MessagePump::deliverPosted();
    // Checked in the tree under `Amplitude`, which shows that each editor writes to its own child.
    EXPECT_DOUBLE_EQ ((double) gesture->getState().getChildWithName (IDs::Amplitude).getChild (0)[IDs::value], 0.25);
}

TEST_F (GestureModel, MovesAndNamesGoThroughUndo)
{
    auto* gesture = drawSine ({ { 1.0f, 60.0f }, { 2.0f, 62.0f }, { 3.0f, 64.0f } });
    ASSERT_NE (gesture, nullptr);
    nextTransaction();

    // The first argument shifts the time and the second the midics. Both ends of the range move by
    // -2, so its height of 4 is kept.
    gesture->moveBy (0.5, -2.0);
    EXPECT_DOUBLE_EQ (gesture->getCueTime(), 1.5);
    EXPECT_DOUBLE_EQ (gesture->getMinMidics(), 58.0);
    EXPECT_DOUBLE_EQ (gesture->getMaxMidics(), 62.0);
    nextTransaction();

    // Name and group are set in one transaction and must therefore return together with one undo.
    gesture->setDisplayName ("Lead");
    gesture->setGroup (3);
    nextTransaction();

    auto& undo = mediator->getUndoManager();
    undo.undo();
    EXPECT_EQ (gesture->getDisplayName(), "Sine");
    EXPECT_EQ (gesture->getGroup(), 0);
    // The second undo reaches the move, which shows that the steps were kept apart and are
    // reverted newest first.
    undo.undo();
    EXPECT_DOUBLE_EQ (gesture->getCueTime(), 1.0);
    EXPECT_DOUBLE_EQ (gesture->getMinMidics(), 60.0);
}

TEST_F (GestureModel, SelectionSwitchesTheEditors)
{
    auto* gesture = drawSine ({ { 1.0f, 60.0f }, { 2.0f, 62.0f }, { 3.0f, 64.0f } });
    ASSERT_NE (gesture, nullptr);
    // A new gesture is not selected, so its editor must not accept changes yet.
    EXPECT_TRUE (gesture->getPitchEditor()->isReadOnly());

    gesture->select();
    EXPECT_TRUE (gesture->isSelected());
    // Selection has to reach both editors, and deselecting has to lock them again.
    EXPECT_FALSE (gesture->getPitchEditor()->isReadOnly());
    EXPECT_FALSE (gesture->getAmplitudeEditor()->isReadOnly());

    gesture->deselect();
    EXPECT_FALSE (gesture->isSelected());
    EXPECT_TRUE (gesture->getAmplitudeEditor()->isReadOnly());
}

TEST_F (GestureModel, EditorsMadeOnDemandTakeTheSelectionAndDrawWhatTheGestureDrewWithoutThem)
{
    // A curve with a step in it, so that a shifted or rescaled line shows.
    auto* gesture = drawSine ({ { 1.0f, 60.0f }, { 1.5f, 66.0f }, { 2.0f, 61.0f }, { 3.0f, 64.0f } });
    ASSERT_NE (gesture, nullptr);
    // A component without a size would give an empty snapshot, and two empty images would compare
    // as equal.
    gesture->setBounds (0, 0, 240, 90);

    const auto snapshot = [gesture] { return gesture->createComponentSnapshot (gesture->getLocalBounds(), true, 1.0f); };
    // Walks the pixels of `x` and reads the same positions in `y`, so both images must have the
    // same size. The snapshots do, as the gesture's bounds never change here.
    const auto sameImage = [] (const juce::Image& x, const juce::Image& y)
    {
        for (int py = 0; py < x.getHeight(); ++py)
            for (int px = 0; px < x.getWidth(); ++px)
                if (x.getPixelAt (px, py) != y.getPixelAt (px, py))
                    return false;

        return true;
    };

    // Counts the pixels that are not fully transparent, a rough measure of how much was drawn.
    const auto count = [] (const juce::Image& image)
    {
        int drawn = 0;

        for (int py = 0; py < image.getHeight(); ++py)
            for (int px = 0; px < image.getWidth(); ++px)
                drawn += image.getPixelAt (px, py).getAlpha() > 0 ? 1 : 0;

        return drawn;
    };

    // Without editors: the line when not selected, the line and its handles
    // when selected.
    EXPECT_FALSE (gesture->hasEditingParts());
    // Taken before anything asks for an editor, because a call to `getPitchEditor()` creates the
    // editing parts. The order of these steps matters for the same reason.
    const auto plain = snapshot();
    gesture->select();
    const auto editable = snapshot();
    EXPECT_GT (count (plain), 0);
    // The handles add pixels to the line, so the selected picture must cover more. Selecting and
    // drawing must not create the editors as a side effect.
    EXPECT_GT (count (editable), count (plain));
    EXPECT_FALSE (gesture->hasEditingParts());

    // Made while selected, the editors are editable and draw the same.
    EXPECT_FALSE (gesture->getPitchEditor()->isReadOnly());
    EXPECT_FALSE (gesture->getAmplitudeEditor()->isReadOnly());
    EXPECT_TRUE (gesture->hasEditingParts());
    // Now the editors do the drawing, and the result must match pixel for pixel what the gesture
    // drew by itself.
    EXPECT_TRUE (sameImage (editable, snapshot()));

    gesture->deselect();
    EXPECT_TRUE (gesture->getPitchEditor()->isReadOnly());
    EXPECT_TRUE (sameImage (plain, snapshot()));
}

TEST_F (GestureModel, UuidsAreReadFromTextAsTheFrameworkReadsThem)
{
    // The texts mix plain, upper-case, dashed and braced forms with malformed ones, since stored
    // text may have any shape.
    const juce::String texts[] = {
        juce::Uuid().toString(),
        juce::Uuid().toString().toUpperCase(),
        juce::Uuid().toDashedString(),
        "{" + juce::Uuid().toDashedString() + "}",
        "",
        "0123456789abcdef",                                  // too short
        "0123456789abcdef0123456789abcdef0123",              // too long
        "0123456789abcdef0123456789abcde",                   // an odd digit left over
        "zz-gh 12 xy",                                       // letters beyond f
        juce::String::fromUTF8 ("\xce\xb1\xce\xb2 12 34"),   // other characters skipped
    };

    // The framework's own constructor supplies the expected value, so malformed text need not be
    // rejected, only read in the same way.
    for (auto& text : texts)
        EXPECT_EQ (Gesture::uuidFromText (text), juce::Uuid (text)) << text;
}

TEST_F (GestureModel, ResynthesisGestureTakesItsCurveFromTheAnalysis)
{
    // A steady 440 Hz tone: its pitch is constant, so the curve must be built
    // over the sample's MIDI range, not over an empty one.
    auto* gesture = mediator->createGestureFromSound ({ "Tones/A440.wav", QltAssetManager::FactorySounds }, 2.0f);
    ASSERT_NE (gesture, nullptr);
    auto sample = gesture->getAudioMosaic();

    // Placed from a sound, it plays that sound at once, not only after a reload.
    EXPECT_EQ (gesture->getSynthMethod(), "ResynthFromSampleV2");
    EXPECT_EQ (gesture->getState()[IDs::GestureSynthMethod].toString(), "ResynthFromSampleV2");

    // The analysis finishes asynchronously, and the curve is built later still, so the test first
    // waits for the sample and then pumps messages until points appear.
    ASSERT_TRUE (waitForAnalysis (sample));
    MessagePump::until ([&] { return gesture->getPitchEnvelope().size() > 0; });

    ASSERT_GT (gesture->getPitchEnvelope().size(), 0);
    EXPECT_NEAR (gesture->getCueLength(), 1.0, 1e-6);
    // A constant tone has no spread of its own, so the range must be widened to at least 3 midics.
    // The small allowance covers rounding.
    EXPECT_GE (gesture->getMaxMidics() - gesture->getMinMidics(), 3.0 - 1e-9);

    for (double t = 0.0; t <= 1.0; t += 0.125)
    {
        ASSERT_TRUE (std::isfinite (gesture->getPitchAt (t))) << t;
        // 440 Hz is MIDI note 69. One midic of tolerance leaves room for the detector's error.
        EXPECT_NEAR (gesture->getPitchAt (t), 69.0, 1.0) << t;
    }

    // Frequencies of 0 Hz or below carry no pitch and are left out.
    auto& detected = sample->getPitchEnvelope();
    // Read before adding points, to place both of them inside the analysed stretch.
    const int last = detected.getLastX();
    // Turning 0 Hz into a pitch takes a logarithm that goes to minus infinity, and a negative
    // frequency gives NaN.
    detected.addPoint (last / 3, 0.0);
    detected.addPoint (last / 2, -5.0);
    // Emptied so that the points checked below can only come from the rebuild.
    gesture->getPitchEnvelope().clear();
    gesture->buildPitchCurveFromSample();

    for (auto& p : gesture->getPitchEnvelope().getPoints())
    {
        EXPECT_TRUE (std::isfinite (p.y));
        // A steady tone lies inside the widened range, so a y of 0 would mean that a pitchless
        // point had got in at the bottom.
        EXPECT_GT (p.y, 0.0);
    }

    // The tree is checked as well, since a bad number stored there would go into the saved
    // project.
    EXPECT_FALSE (gesture->getState().toXmlString().containsIgnoreCase ("nan"));
}
