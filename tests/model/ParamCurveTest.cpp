/*
 * Runs parameter curves through their whole life: switched on and off, selected, edited, stored,
 * undone, placed on a canvas and read from a second thread. The fixture first builds a project
 * tree without undo, and the tests then reach its nodes through IDs made of track, node and
 * parameter numbers. An edit travels from the curve's envelope to the tree by a posted message, so
 * tests deliver messages before reading stored points. Undo travels the other way, from the tree
 * back into the envelope. Curves and tree nodes live separately: a curve can exist without a node,
 * and stored points remain when their curve is removed.
 */
#include "ChangeCounter.h"
#include "ModelFixture.h"

#include "canvas/EnvelopeEditor.h"
#include "canvas/ParamEnvelopeEditor.h"

#include <atomic>
#include <thread>

namespace
{
/** A project with the nodes the chain editor would write: tracks 0 and 1,
    track 0 holding the plug-in node 5 with the parameters 3, 2 and 1 (stored
    in reverse order, flags at 1). */
class ParamCurves : public ModelFixture
{
protected:
    void SetUp() override
    {
        // The base set-up must come first, because it creates the mediator that the next calls
        // use.
        ModelFixture::SetUp();
        mediator->addTrackTree (0);
        mediator->addTrackTree (1);

        juce::ValueTree block (IDs::PluginBlock);
        block.setProperty (IDs::NodeUniqueID, 5, nullptr);
        block.setProperty (IDs::PluginType, "Gain PlugIn", nullptr);

        for (int index = 1; index <= 3; ++index)
        {
            juce::ValueTree parameter (IDs::PluginParameter);
            parameter.setProperty (IDs::parameterID, index, nullptr);
            parameter.setProperty (IDs::PluginParamName, "Gain" + juce::String (index), nullptr);
            parameter.setProperty (IDs::PluginParamIsEditableByCurve, 1, nullptr);
            parameter.setProperty (IDs::PluginParamCurveIsVisible, 1, nullptr);
            // Inserting at position 0 pushes earlier nodes back: 1, then 2 1, then 3 2 1. A lookup
            // that took the parameter number for a child position would thus find the wrong node.
            block.addChild (parameter, 0, nullptr);
        }

        // Attached complete and with no undo manager, so the history is still empty when tests
        // check that switching curves adds nothing to it.
        mediator->getTrackTree (0).appendChild (block, nullptr);
    }

    // The returned tree is a handle to the shared node, not a snapshot, so a test can fetch it
    // once and see later changes through it.
    juce::ValueTree parameterNode (int index) { return mediator->getTreeForCurveID (idOf (index)); }

    // The three parameters share one name, so the numbers alone tell their curves apart.
    static PluginParamCurveID idOf (int parameter) { return { "Gain PlugIn Gain", 0, 5, parameter }; }

    int curveCount() const { return mediator->getParamEnvelopeEditors().size(); }

    // Reads the pair (editable, visible), where 1 means off and 2 means on. The casts also turn a
    // missing property into 0, which differs from both.
    static std::pair<int, int> flagsOf (const juce::ValueTree& node)
    {
        return { (int) node[IDs::PluginParamIsEditableByCurve], (int) node[IDs::PluginParamCurveIsVisible] };
    }
};
} // namespace

// The rows share one parameter and run in order, each starting from the state the previous one
// left. Rows one and seven show why order matters: both ask for not editable but visible, yet the
// first, with no curve, sets the visibility flag to 2, while the seventh removes a curve and puts
// both flags at 1.
TEST_F (ParamCurves, SwitchingACurveFollowsTheTableOfCases)
{
    ChangeCounter changes (*mediator);
    auto node = parameterNode (3);
    ASSERT_TRUE (node.isValid());

    struct Step
    {
        const char* what;
        bool editable, visible;
        int curves, editableFlag, visibleFlag;
        bool shown;
        // Change messages expected from this step alone, since take() starts the count again.
        int messages;
    };

    const Step steps[] = {
        { "not editable, no curve: only the visibility flag", false, true, 0, 1, 2, false, 0 },
        { "editable, no curve: a new curve, both flags 2", true, false, 1, 2, 2, true, 1 },
        { "editable, curve shown, asked shown: nothing", true, true, 1, 2, 2, true, 0 },
        { "editable, curve shown, asked hidden: hidden", true, false, 1, 2, 1, false, 1 },
        { "editable, curve hidden, asked hidden: nothing", true, false, 1, 2, 1, false, 0 },
        { "editable, curve hidden, asked shown: shown", true, true, 1, 2, 2, true, 1 },
        { "not editable, curve: removed, both flags 1", false, true, 0, 1, 1, false, 1 },
        { "not editable, no curve, hidden", false, false, 0, 1, 1, false, 0 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        mediator->setParamCurveState (idOf (3), step.editable, step.visible, 1, 0.3f);

        EXPECT_EQ (curveCount(), step.curves);
        EXPECT_EQ (flagsOf (node), std::make_pair (step.editableFlag, step.visibleFlag));
        EXPECT_EQ (changes.take(), step.messages);

        if (step.curves > 0)
        {
            // Looked up again in each step, because a curve may have been created or removed since
            // the last one.
            auto* curve = mediator->findParamEnvelopeEditor (idOf (3));
            ASSERT_NE (curve, nullptr);
            EXPECT_EQ (curve->isVisible(), step.shown);
            // Hiding does not deselect: after the fourth row the curve is invisible but still the
            // selected one.
            EXPECT_EQ (mediator->getSelectedParamEnvelopeEditor(), curve);
        }
        else
        {
            EXPECT_EQ (mediator->getSelectedParamEnvelopeEditor(), nullptr);
        }
    }

    // Flags are integers, never booleans, and nothing went through the undo history.
    EXPECT_TRUE (node[IDs::PluginParamIsEditableByCurve].isInt());
    EXPECT_FALSE (mediator->getUndoManager().canUndo());

    // The other parameters were never touched.
    EXPECT_EQ (flagsOf (parameterNode (2)), std::make_pair (1, 1));
}

TEST_F (ParamCurves, ANewCurveIsFlatAtTheParameterValue)
{
    mediator->setParamCurveState (idOf (2), true, true, 0, 0.3f);
    auto* curve = mediator->findParamEnvelopeEditor (idOf (2));
    ASSERT_NE (curve, nullptr);

    const auto points = pointsOf (curve->getEnvelope());
    // Widened from float on purpose: 0.3f is about 0.300000012 as a double, so an exact comparison
    // with 0.3 would fail.
    const double value = 0.3f;
    EXPECT_EQ (points, (std::vector<std::pair<double, double>> { { 0.0, value }, { 3600.0, value } }));
    EXPECT_EQ (curve->getEnvelope().getInterpolation(), 0);

    // Times before the first point and after the last, here -1 and 5000, take the value of the
    // nearest end. The tolerance covers the float rounding of 0.3.
    for (double t : { -1.0, 0.0, 17.5, 3599.0, 5000.0 })
        EXPECT_NEAR (curve->getValueAt (t), 0.3, 1e-6);

    EXPECT_TRUE (curve->isSelected());
    EXPECT_EQ (curve->getCurveID().name, "Gain PlugIn Gain");
    EXPECT_EQ (curve->getTooltip(), "Gain PlugIn Gain");

    // Values outside 0..1 (or not numbers) start the curve inside the range.
    mediator->setParamCurveState (idOf (1), true, true, 1, std::numeric_limits<float>::quiet_NaN());
    // Not-a-number fails every ordinary range comparison, so it needs its own case; the curve
    // starts at 0.
    EXPECT_DOUBLE_EQ (mediator->findParamEnvelopeEditor (idOf (1))->getValueAt (10.0), 0.0);
}

TEST_F (ParamCurves, CurvesAreAddedSelectedAndRemovedByID)
{
    auto* first = mediator->addParamEnvelopeEditor (idOf (1), 1, 0.1f);
    auto* second = mediator->addParamEnvelopeEditor (idOf (2), 1, 0.2f);
    auto* third = mediator->addParamEnvelopeEditor (idOf (3), 1, 0.3f);

    // Every added curve is editable and becomes the selected one; the previous
    // ones are not made read-only by being added after.
    EXPECT_EQ (mediator->getSelectedParamEnvelopeEditor(), third);
    // Being marked selected and being the mediator's selected curve are separate states: after
    // three adds all may be marked, but the mediator names just the last.
    EXPECT_TRUE (first->isSelected());
    EXPECT_EQ (mediator->indexOfParamEnvelopeEditor (idOf (2)), 1);
    // The name takes no part in matching, while a different track number, as in the next check, is
    // enough to miss.
    EXPECT_EQ (mediator->indexOfParamEnvelopeEditor ({ "another name, same parameter", 0, 5, 2 }), 1);
    EXPECT_EQ (mediator->indexOfParamEnvelopeEditor ({ "", 1, 5, 2 }), -1);

    ChangeCounter changes (*mediator);
    // Unlike adding, an explicit selection clears the mark on the curve that was selected before.
    // Selecting the same curve again sends no message.
    mediator->setSelectedParamEnvelopeEditor (second);
    EXPECT_FALSE (third->isSelected());
    EXPECT_TRUE (second->isSelected());
    EXPECT_EQ (changes.take(), 1);
    mediator->setSelectedParamEnvelopeEditor (second);
    EXPECT_EQ (changes.take(), 0);

    // Removing the selected curve leaves none selected; removing one that does
    // not exist does nothing.
    mediator->removeParamEnvelopeEditor (idOf (2));
    EXPECT_EQ (mediator->getSelectedParamEnvelopeEditor(), nullptr);
    EXPECT_EQ (curveCount(), 2);
    mediator->removeParamEnvelopeEditor (idOf (2));
    EXPECT_EQ (curveCount(), 2);
    // Removing by ID sends no message, even for an existing curve, whereas switching a curve off
    // through setParamCurveState sends one.
    EXPECT_EQ (changes.take(), 0);

    mediator->clearParamEnvelopeEditors();
    EXPECT_EQ (curveCount(), 0);
    EXPECT_EQ (mediator->getSelectedParamEnvelopeEditor(), nullptr);
}

TEST_F (ParamCurves, TrackNodesAreRegisteredOnceAndFoundByNumber)
{
    // The set-up has already added track 1, so this repeat must leave the count at two.
    mediator->addTrackTree (1);
    EXPECT_EQ (mediator->getTracksTree().getNumChildren(), 2);
    EXPECT_EQ ((int) mediator->getTrackTree (1)[IDs::TrackNumber], 1);
    EXPECT_FALSE (mediator->getTrackTree (2).isValid());

    // After a load every property is text: numbers still match.
    mediator->getTrackTree (1).setProperty (IDs::TrackNumber, "1", nullptr);
    EXPECT_TRUE (mediator->getTrackTree (1).isValid());
    // Adding must compare numbers as the lookup does; if the text "1" did not match the integer 1,
    // a duplicate track would appear here.
    mediator->addTrackTree (1);
    EXPECT_EQ (mediator->getTracksTree().getNumChildren(), 2);

    // The switch writes to the selected track only; without a selection, that is track 0.
    mediator->setTrackSetting ("TrackOnOff", false);
    EXPECT_TRUE (mediator->getTrackTree (0).hasProperty (IDs::TrackOnOff));
    EXPECT_FALSE ((bool) mediator->getTrackTree (0)[IDs::TrackOnOff]);
    EXPECT_FALSE (mediator->getTrackTree (1).hasProperty (IDs::TrackOnOff));

    // This name is a selection, not a property of a track: it is stored as SelectedTrack on the
    // parent node and steers the TrackOnOff writes that follow.
    mediator->setTrackSetting ("TrackNumber", 1);
    mediator->setTrackSetting ("TrackOnOff", false);
    mediator->setTrackSetting ("SomethingElse", 7);
    EXPECT_EQ ((int) mediator->getTracksTree()[IDs::SelectedTrack], 1);
    EXPECT_FALSE ((bool) mediator->getTrackTree (0)[IDs::TrackOnOff]);
    EXPECT_FALSE ((bool) mediator->getTrackTree (1)[IDs::TrackOnOff]);
    // Both tracks are off at this point, so turning on the selected one shows which track is
    // written: track 1 changes and track 0 stays off.
    mediator->setTrackSetting ("TrackOnOff", true);
    EXPECT_FALSE ((bool) mediator->getTrackTree (0)[IDs::TrackOnOff]);
    EXPECT_TRUE ((bool) mediator->getTrackTree (1)[IDs::TrackOnOff]);
    EXPECT_FALSE (mediator->getTracksTree().hasProperty ("SomethingElse"));
    EXPECT_FALSE (mediator->getUndoManager().canUndo());
}

TEST_F (ParamCurves, CurveIDsAddressTracksBlocksAndParametersWithoutCreatingAnything)
{
    // A -1 ends the address early: without a node number it means the track itself, and without a
    // parameter number the plug-in block.
    EXPECT_EQ (mediator->getTreeForCurveID ({ "", 0, -1, -1 }), mediator->getTrackTree (0));
    EXPECT_TRUE (mediator->getTreeForCurveID ({ "", 0, 5, -1 }).hasType (IDs::PluginBlock));
    EXPECT_EQ ((int) mediator->getTreeForCurveID ({ "", 0, 5, 2 })[IDs::parameterID], 2);

    // Comparing the text of the whole project catches a node created at any level, not just where
    // the lookup ended.
    const auto before = mediator->getProjectTree().toXmlString();

    // Each ID misses at a different place: no track 2, no node 6, no parameter 9, and no block in
    // track 1, although track 0 has a node 5.
    for (auto id : { PluginParamCurveID { "", 2, 5, 2 }, PluginParamCurveID { "", 0, 6, 2 }, PluginParamCurveID { "", 0, 5, 9 },
                     PluginParamCurveID { "", 1, 5, -1 } })
        EXPECT_FALSE (mediator->getTreeForCurveID (id).isValid());

    // A curve for a parameter without a node works; its flags are lost silently.
    mediator->setParamCurveState ({ "", 0, 6, 2 }, true, true, 1, 0.5f);
    EXPECT_EQ (curveCount(), 1);
    EXPECT_EQ (mediator->getProjectTree().toXmlString(), before);

    // Nothing exists yet in a fresh project, and asking creates nothing.
    AudioMediator fresh;
    EXPECT_FALSE (fresh.getTreeForCurveID ({ "", 0, -1, -1 }).isValid());
    EXPECT_FALSE (fresh.getTrackTree (0).isValid());
    // The parent of the tracks is not created by a lookup either, so the project has no children
    // at all.
    EXPECT_EQ (fresh.getProjectTree().getNumChildren(), 0);
}

TEST_F (ParamCurves, EditedPointsAreStoredOnceUnderTheirParameter)
{
    auto* curve = mediator->addParamEnvelopeEditor (idOf (3), 1, 0.5f);
    auto& envelope = curve->getEnvelope();
    auto node = parameterNode (3);

    // A click that only adds a point is stored with the end of the edit.
    envelope.addPoint (1800.0, 0.5);
    // Adding a point is not enough to store it here; the editor's change message marks the end of
    // the edit. It is posted, so the tree is read after delivery.
    curve->getEditor().sendChangeMessage();
    MessagePump::deliverPosted();

    ASSERT_EQ (node.getNumChildren(), 1);
    auto stored = node.getChild (0);
    EXPECT_TRUE (stored.hasType (IDs::PluginParamCurvePoints));
    // Tree equality tests for the same underlying node, so a copy with equal contents would not
    // pass.
    EXPECT_EQ (stored, curve->getCurvePointsTree());
    EXPECT_EQ (stored.getChildWithName (IDs::Pitch).getNumChildren(), 3);

    // Starts a separate undo step before each move. Without the second one, a single undo would
    // take back both moves and skip the point at 1000 s.
    nextTransaction();
    envelope.movePoint (1, 1000.0, 0.9);
    MessagePump::deliverPosted();
    nextTransaction();
    envelope.movePoint (1, 1200.0, 0.1);
    MessagePump::deliverPosted();

    // Later edits change the points node already there. Adding one per edit would leave three
    // children after these three edits.
    EXPECT_EQ (node.getNumChildren(), 1);
    const auto point = stored.getChildWithName (IDs::Pitch).getChild (1);
    EXPECT_DOUBLE_EQ ((double) point[IDs::time], 1200.0);
    EXPECT_DOUBLE_EQ ((double) point[IDs::value], 0.1);
    EXPECT_NEAR (curve->getValueAt (1200.0), 0.1, 1e-9);

    // Undo brings the earlier points back into the curve, so what plays is what is stored.
    mediator->getUndoManager().undo();
    // No messages are delivered between the undo and this check, so the envelope must follow the
    // tree at once.
    EXPECT_DOUBLE_EQ (envelope.getPoints()[1].x, 1000.0);
    EXPECT_NEAR (curve->getValueAt (1000.0), 0.9, 1e-9);
    mediator->getUndoManager().redo();
    EXPECT_NEAR (curve->getValueAt (1200.0), 0.1, 1e-9);

    // The stored points outlive the curve.
    mediator->setParamCurveState (idOf (3), false, false, 1, 0.0f);
    // The curve has just been removed, so its pointer and the envelope reference must not be used
    // from here on; the tree handles remain valid.
    EXPECT_EQ (node.getChildWithName (IDs::PluginParamCurvePoints), stored);
}

TEST_F (ParamCurves, AStoredCurveReadsItsPointsAndInterpolatesLinearly)
{
    juce::ValueTree stored (IDs::PluginParamCurvePoints);
    juce::ValueTree pitch (IDs::Pitch);

    for (auto [t, v] : { std::pair { 0.0, 0.0 }, { 10.0, 1.0 }, { 3600.0, 1.0 } })
    {
        juce::ValueTree p (IDs::Point);
        // Written as text, the form properties have after a load, so reading the curve must
        // convert them to numbers.
        p.setProperty (IDs::time, juce::String (t), nullptr);
        p.setProperty (IDs::value, juce::String (v), nullptr);
        pitch.appendChild (p, nullptr);
    }

    stored.appendChild (pitch, nullptr);
    parameterNode (1).addChild (stored, 0, nullptr);

    auto* curve = mediator->addParamEnvelopeEditorFromTree ({ "Track0_PluginGain1_Param1", 0, 5, 1 }, stored);
    // The curve works on the given node itself rather than on a copy, which is what lets the
    // removal below reach its envelope.
    EXPECT_EQ (curve->getCurvePointsTree(), stored);
    EXPECT_EQ (curve->getEnvelope().getInterpolation(), 1);
    // Halfway between (0, 0) and (10, 1), linear interpolation gives 0.5.
    EXPECT_NEAR (curve->getValueAt (5.0), 0.5, 1e-9);
    EXPECT_TRUE (curve->isSelected());

    // Without points the curve still answers inside its value range.
    stored.removeChild (pitch, nullptr);
    EXPECT_EQ (curve->getEnvelope().size(), 0);
    EXPECT_GE (curve->getValueAt (5.0), 0.0);
    EXPECT_LE (curve->getValueAt (5.0), 1.0);
}

namespace
{
// A component, so that it can be a curve's parent, and a Canvas, so that it can report its visible
// range: seconds across, values up. The range is open to change so a test can scroll and zoom.
struct TestCanvas : juce::Component, ParamEnvelopeEditor::Canvas
{
    juce::Rectangle<float> getRealBounds() const override { return visible; }
    juce::Rectangle<float> visible { 0.0f, 0.0f, 10.0f, 1.0f };
};
} // namespace

TEST_F (ParamCurves, ACurvePlacesItselfOnTheParameterCanvasAndStaysHiddenWhenHidden)
{
    ParamEnvelopeEditor curve (idOf (1), 1, 0.5f);

    // Without a parameter canvas it keeps its bounds.
    curve.setBounds (1, 2, 3, 4);
    curve.updateBounds();
    EXPECT_EQ (curve.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));

    TestCanvas canvas;
    canvas.setSize (1000, 200);
    // Added without being made visible, so the later check can tell whether placing the curve
    // shows it.
    canvas.addChildComponent (curve);
    curve.updateBounds();

    // 10 s over 1000 px: 3600 s span 360000 px, the editor's margin beyond
    // each end, so that its times fall on the canvas's; the value range
    // spans the height.
    EXPECT_EQ (curve.getBounds(), juce::Rectangle<int> (-10, 10, 360000 + 20, 200 - 20));
    EXPECT_EQ (curve.getEditor().getBounds(), curve.getLocalBounds());

    canvas.visible = { 5.0f, 0.0f, 20.0f, 1.0f };
    curve.updateBounds();
    // Now 20 s fill 1000 px, or 50 px per second. The view starts at 5 s, so time 0 lies at -250,
    // and the 10 px margin moves the left edge to -260; 3600 s take 180000 px plus both margins.
    EXPECT_EQ (curve.getX(), -250 - 10);
    EXPECT_EQ (curve.getWidth(), 180000 + 20);

    // Placing a hidden curve does not show it.
    EXPECT_FALSE (curve.isVisible());
    // The canvas does not own the curve, which is a local of this test, so it is detached before
    // both are destroyed.
    canvas.removeChildComponent (&curve);
}

TEST_F (ParamCurves, OnlyTheSelectToolReachesACurve)
{
    auto* curve = mediator->addParamEnvelopeEditor (idOf (1), 1, 0.5f);
    // Added last and therefore selected, so a press that reaches the first curve shows as a change
    // of selection.
    auto* other = mediator->addParamEnvelopeEditor (idOf (2), 1, 0.5f);
    curve->setBounds (0, 0, 220, 120);

    // The editor's line runs at mid-height.
    TestApplication::get().setToolMode (0);
    EXPECT_TRUE (curve->hitTest (100, 60));
    EXPECT_FALSE (curve->hitTest (100, 15));

    TestApplication::get().setToolMode (2);
    EXPECT_FALSE (curve->hitTest (100, 60));

    const auto now = juce::Time::getCurrentTime();
    // Handed straight to mouseDown, this event bypasses the hit test, so the curve has to check
    // the tool in its press handler as well.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 60.0f }, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  curve, curve, now, { 100.0f, 60.0f }, now, 1, false);
    curve->mouseDown (press);
    EXPECT_EQ (mediator->getSelectedParamEnvelopeEditor(), other);

    TestApplication::get().setToolMode (0);
    curve->mouseDown (press);
    EXPECT_EQ (mediator->getSelectedParamEnvelopeEditor(), curve);
    EXPECT_FALSE (other->isSelected());
}

// One thread reads the list without pause while this one adds, edits, hides from it and clears
// curves, so a curve freed too early or a value out of range can show up.
TEST_F (ParamCurves, TheAudioThreadWalksTheCurvesWhileTheyComeAndGo)
{
    // A reader like the player's: the whole block under one reader, no lock.
    std::atomic<bool> running { true };
    std::atomic<long> reads { 0 };
    std::atomic<bool> sawBadValue { false };

    std::thread audio ([&]
    {
        while (running.load())
        {
            // Held for the whole pass: the curves in the list must stay usable until this reader
            // goes out of scope, even if the other thread removes them meanwhile. A new reader in
            // each pass picks up the changes.
            const AudioMediator::CurveList::Reader list (mediator->getParamEnvelopeEditors());
            double seconds = 0.0;

            for (auto* curve : list)
            {
                const auto id = curve->getCurveID();
                // The time advances by 100 s per curve, so a full list is read at 100, 200 and 300
                // s.
                const double value = curve->getValueAt (seconds += 100.0);

                if (id.track != 0 || ! (value >= 0.0 && value <= 1.0))
                    sawBadValue = true;

                ++reads;
            }
        }
    });

    for (int round = 0; round < 200; ++round)
    {
        for (int index = 1; index <= 3; ++index)
            mediator->setParamCurveState (idOf (index), true, true, round % 3, 0.25f * (float) index);

        // Point 1 is the end point at 3600 s, so the move bends the flat 0.5 line up towards 0.75.
        // It must come before the next call, which removes this curve and would leave the lookup
        // nothing to find.
        mediator->findParamEnvelopeEditor (idOf (2))->getEnvelope().movePoint (1, 3600.0, 0.75);
        mediator->setParamCurveState (idOf (2), false, false, 1, 0.0f);

        // Even rounds leave an empty list and odd rounds leave curves 1 and 3, so the next round
        // meets both new and existing curves.
        if (round % 2 == 0)
            mediator->clearParamEnvelopeEditors();
    }

    // The loop may finish before the other thread has read anything. Its last round, 199, is odd,
    // so two curves remain for the reader to find during this wait.
    MessagePump::until ([&] { return reads.load() > 0; }, 2000);
    running = false;
    // The thread uses this function's locals and the mediator by reference, so it must have ended
    // before the test returns and tear-down destroys the mediator.
    audio.join();

    EXPECT_FALSE (sawBadValue.load());
    EXPECT_GT (reads.load(), 0);
}
