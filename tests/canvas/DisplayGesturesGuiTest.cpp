/*
 * Drives the drawing canvas and the start marker with simulated mouse, wheel, key and drop events,
 * and checks what comes of them: gestures, the visible view, the player's state and messages.
 * Showing a view fixes how many pixels make a second or a midic, and the tool mode decides what a
 * press does: 1 pans or zooms, 2 draws. The press starts an action, drags feed it and the release
 * ends it, so a held button has to be released before the next press. View changes are mostly
 * checked on the canvas, strip and area together, as they share one time axis.
 */
#include "CanvasFixture.h"

#include "canvas/PlayheadStartTimeDragger.h"

namespace
{
using P = juce::Point<float>;

// Ctrl alone, without a mouse button, since a zoom has to be armed before the press.
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

/** A stroke of drags from a press, each step dx, dy further. */
std::vector<P> steps (P from, int count, float dx, float dy)
{
    // The start is a point too, so the result holds count + 1 points.
    std::vector<P> points { from };

    for (int i = 1; i <= count; ++i)
        points.push_back (from + P (dx * (float) i, dy * (float) i));

    return points;
}
} // namespace

/** The gesture canvas under the mouse: 1000 × 400 pixels. */
class GestureCanvas : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        // The pen refuses to draw without a valid sound, so one is selected up front; the test of
        // missing sounds replaces it.
        selectSound ("Basic/Sine.txt", QltAssetManager::SynthesisLib);
    }

    void drawStroke (const std::vector<P>& points)
    {
        // The first drag repeats the press point and adds nothing to the stroke: 21 points passed
        // in become 21 in the envelope.
        press (*canvas, points.front());

        for (auto& p : points)
            dragTo (p);

        releaseAt (points.back());
    }

    /** Presses, drags through the points and keeps the button down. */
    void hold (const std::vector<P>& points)
    {
        // Leaves the stroke open so that its points and the tone can be examined; the caller has
        // to end it with releaseAt.
        press (*canvas, points.front());

        for (auto& p : points)
            dragTo (p);
    }
};

TEST_F (GestureCanvas, APenStrokeBecomesOneGestureThroughItsConvertedPoints)
{
    // 100 pixels a second from 0 s, 10 a midic from 80 at the top.
    show ({ 0.0f, 40.0f, 10.0f, 40.0f });
    TestApplication::get().setToolMode (2);

    drawStroke (steps ({ 100.0f, 300.0f }, 20, 10.0f, -10.0f));   // 1 s to 3 s, 50 to 70 midics

    ASSERT_EQ (numGestures(), 1);
    auto* gesture = mediator->getGestures().getFirst();
    EXPECT_DOUBLE_EQ (gesture->getCueTime(), 1.0);
    EXPECT_DOUBLE_EQ (gesture->getCueLength(), 2.0);
    EXPECT_DOUBLE_EQ (gesture->getMinMidics(), 50.0);
    EXPECT_DOUBLE_EQ (gesture->getMaxMidics(), 70.0);
    EXPECT_EQ (gesture->getPitchEnvelope().size(), 21);
    // The position is a fraction of the length, not a time: a quarter of the way through a rise
    // from 50 to 70 is 55, while 0.25 s in would be 52.5.
    EXPECT_NEAR (gesture->getPitchAt (0.25), 55.0, 1e-4);
    EXPECT_EQ (gesture->getSynthMethod(), "BasicOscillator");

    // On the canvas, over its time span and pitch range; the stroke is gone.
    EXPECT_EQ (gesture->getParentComponent(), canvas);
    // The stroke covers 100 to 300 in both x and y; the component adds 10 pixels on all sides.
    EXPECT_EQ (gesture->getBounds(), juce::Rectangle<int> (90, 90, 220, 220));
    // The release hides the stroke but keeps its points, which the test of the axis end reads
    // afterwards.
    EXPECT_FALSE (canvas->getStroke().isVisible);
    EXPECT_EQ (player->getState(), SoundsPlayer::stopped);
}

TEST_F (GestureCanvas, StrokesThatGoBackwardsOrStayShortMakeNoGesture)
{
    show ({ 0.0f, 40.0f, 100.0f, 40.0f });   // 10 pixels a second
    TestApplication::get().setToolMode (2);

    struct Case { const char* what; std::vector<P> points; int strokePoints; };

    // A drag adds a point when it lies to the right of the last one kept and not closer than 4
    // pixels to it. In the third row x runs 100, 103, 106, 109, 112, of which 100, 106 and 112
    // stay: three points, the fewest that make a gesture.
    const Case cases[] = {
        { "right to left keeps its first point only", steps ({ 500.0f, 200.0f }, 10, -10.0f, -5.0f), 1 },
        { "two points are too few", { { 100.0f, 200.0f }, { 110.0f, 190.0f } }, 2 },
        { "points closer than 4 pixels are skipped: 3 apart gives 6 apart", steps ({ 100.0f, 200.0f }, 4, 3.0f, 0.0f), 3 },
        { "straight down is not to the right", steps ({ 100.0f, 100.0f }, 10, 0.0f, 10.0f), 1 },
    };

    for (auto& c : cases)
    {
        hold (c.points);
        EXPECT_EQ (canvas->getStroke().points.size(), c.strokePoints) << c.what;
        releaseAt (c.points.back());
        EXPECT_EQ (numGestures(), c.strokePoints >= 3 ? 1 : 0) << c.what;
        // The count above is a total, so what one row made has to go before the next.
        mediator->clearGestures();
    }

    // The 35 s limit of the view: 10 pixels a second from x 0.
    hold (steps ({ 0.0f, 200.0f }, 40, 10.0f, 0.0f));
    // 35 s is x 350; a point exactly there is already refused, so the one before it is the last.
    EXPECT_EQ (canvas->getStroke().points.getLast().x, 340);
    EXPECT_EQ (player->getState(), SoundsPlayer::tone);   // the tone still follows the pointer
    releaseAt ({ 400.0f, 200.0f });
}

TEST_F (GestureCanvas, ThePenSoundsATestToneAtThePitchUnderThePointerUnlessMuted)
{
    show ({ 0.0f, 40.0f, 10.0f, 40.0f });
    TestApplication::get().setToolMode (2);

    hold ({ { 100.0f, 200.0f }, { 120.0f, 90.0f } });   // 71 midics under the pointer: 493.9 Hz
    EXPECT_EQ (player->getState(), SoundsPlayer::tone);

    juce::AudioBuffer<float> capture;
    render (40, &capture);
    // The press was at 60 midics, about 262 Hz, so this also shows that the tone moved with the
    // drag.
    EXPECT_NEAR (measureFrequency (capture, 0, rate, 4096), midicsToHertz (71.0), 1.0);

    releaseAt ({ 120.0f, 90.0f });
    EXPECT_EQ (player->getState(), SoundsPlayer::stopped);

    // Muted: no tone, and the stroke is still drawn.
    player->perform (juce::ApplicationCommandTarget::InvocationInfo (SoundsPlayer::muteCommand));
    hold (steps ({ 100.0f, 300.0f }, 5, 10.0f, -10.0f));
    EXPECT_EQ (player->getState(), SoundsPlayer::stopped);
    EXPECT_EQ (canvas->getStroke().points.size(), 6);
    releaseAt ({ 150.0f, 250.0f });
    // The first stroke had two points and made nothing, so the one gesture comes from the muted
    // stroke.
    EXPECT_EQ (numGestures(), 1);
}

TEST_F (GestureCanvas, WithoutAValidSoundThePenSaysSoAndDrawsNothing)
{
    TestApplication::get().setToolMode (2);

    for (auto* path : { "", "Basic/Missing.txt" })
    {
        messages.clear();
        selectSound (path, QltAssetManager::SynthesisLib);
        drawStroke (steps ({ 100.0f, 300.0f }, 10, 10.0f, -10.0f));
        // One message for the whole stroke, not one for each of its drags.
        EXPECT_EQ (messages, (std::vector<juce::String> { "No valid sound selected" })) << path;
        EXPECT_EQ (numGestures(), 0) << path;
    }

    // The drawing area's own press says the same.
    messages.clear();
    // The strip covers the area at y 600, so the event goes straight to the area's handler. The
    // sound is still the missing one from the loop.
    area->mouseDown (mouseEvent (*area, { 10.0f, 600.0f }, { 10.0f, 600.0f }, {}, false));
    EXPECT_EQ (messages, (std::vector<juce::String> { "No valid sound selected" }));
}

TEST_F (GestureCanvas, NavigatingPansWithTheAnchorUnderThePointerWithinTheLimits)
{
    TestApplication::get().setToolMode (1);

    // 50 pixels a second from 100 s, 10 pixels a midic over 40 to 80.
    struct Case { const char* what; juce::Rectangle<float> view; std::vector<P> drags; float start, lowest; };

    // Shifts count from the press, not from the drag that passes the threshold. In the second row
    // the pointer ends 100 pixels right and 50 down: 100 / 50 = 2 s earlier and 50 / 10 = 5 midics
    // higher, so 98 and 45.
    const Case cases[] = {
        { "2 pixels are no pan", { 100.0f, 40.0f, 20.0f, 40.0f }, { { 502.0f, 200.0f } }, 100.0f, 40.0f },
        { "right and down", { 100.0f, 40.0f, 20.0f, 40.0f }, { { 520.0f, 200.0f }, { 600.0f, 250.0f } }, 98.0f, 45.0f },
        { "not before 0", { 1.0f, 40.0f, 20.0f, 40.0f }, { { 900.0f, 200.0f } }, 0.0f, 40.0f },
        { "not past the end", { 3570.0f, 40.0f, 20.0f, 40.0f }, { { 0.0f, 200.0f }, { -2000.0f, 200.0f } }, 3580.0f, 40.0f },
        { "not below the lowest pitch", { 100.0f, 35.0f, 20.0f, 40.0f }, { { 500.0f, 0.0f } }, 100.0f, CanvasView::lowestMidics },
        { "not above the highest", { 100.0f, 50.0f, 20.0f, 40.0f }, { { 500.0f, 390.0f } }, 100.0f,
          CanvasView::highestMidics - 40.0f },
    };

    for (auto& c : cases)
    {
        // The view is set before the press, because the press fixes the time and pitch that stay
        // under the pointer.
        show (c.view);
        press (*canvas, { 500.0f, 200.0f });

        for (auto& p : c.drags)
            dragTo (p);

        releaseAt (c.drags.back());

        EXPECT_NEAR (canvas->getRealBounds().getY(), c.lowest, 1e-3) << c.what;
        EXPECT_FLOAT_EQ (canvas->getRealBounds().getHeight(), 40.0f) << c.what;
        expectOneTimeAxis (c.start, 20.0f, c.what);
    }
}

TEST_F (GestureCanvas, CtrlDragZoomsAboutThePressPointWithinItsLimits)
{
    TestApplication::get().setToolMode (1);
    const juce::Rectangle<float> view { 100.0f, 40.0f, 20.0f, 40.0f };

    struct Step { P pointer; float span, pitchSpan; };
    struct Case { const char* what; std::vector<Step> steps; };

    // A step changes the span it finds by 0.002 per pixel between pointer and press, and the
    // direction of the move sets the sign. So 600 takes 100 × 0.002 = 0.2 from 20, 700 takes 0.4
    // more, and 650, a move to the left, gives back 0.3. The pitch span follows vertical moves in
    // the same way: y 20000 would add 39.6 to 40 and is stopped at the whole range.
    const Case cases[] = {
        { "right narrows time, 0.002 s a pixel from the press; back left stops at the press point",
          { { { 503.0f, 200.0f }, 20.0f, 40.0f },      // the first step only anchors
            { { 600.0f, 200.0f }, 19.8f, 40.0f },
            { { 700.0f, 200.0f }, 19.4f, 40.0f },
            { { 650.0f, 200.0f }, 19.7f, 40.0f },      // moving left widens again
            { { 450.0f, 200.0f }, 19.7f, 40.0f } } },  // across the press point: no zoom
        { "up narrows the pitch span",
          { { { 503.0f, 197.0f }, 20.0f, 40.0f },
            { { 510.0f, 100.0f }, 19.98f, 39.8f } } },
        { "left widens time up to ten times the span at the press",
          { { { 497.0f, 200.0f }, 20.0f, 40.0f },
            { { -200000.0f, 200.0f }, 200.0f, 40.0f } } },
        { "down widens the pitch span up to the whole pitch range",
          { { { 500.0f, 203.0f }, 20.0f, 40.0f },
            { { 500.0f, 20000.0f }, 20.0f, CanvasView::highestMidics - CanvasView::lowestMidics } } },
    };

    for (auto& c : cases)
    {
        show (view);
        // Ctrl counts for a zoom when it goes down before the button, so the key event comes
        // first.
        canvas->modifierKeysChanged (ctrl);
        ASSERT_TRUE (canvas->isZoomKeyDown());
        press (*canvas, { 500.0f, 200.0f }, ctrl);

        for (auto& s : c.steps)
        {
            dragTo (s.pointer);
            EXPECT_NEAR (canvas->getRealBounds().getWidth(), s.span, 1e-3) << c.what << " at " << s.pointer.toString();
            EXPECT_NEAR (canvas->getRealBounds().getHeight(), s.pitchSpan, 1e-3) << c.what << " at " << s.pointer.toString();
            EXPECT_NEAR (strip->getRealBounds().getWidth(), s.span, 1e-3) << c.what;
        }

        releaseAt (c.steps.back().pointer);
        // The release ends the zoom although no key change has been reported; the call below then
        // reports Ctrl as up, so that the next row starts fresh.
        EXPECT_FALSE (canvas->isZoomKeyDown());
        canvas->modifierKeysChanged ({});
    }

    // The press point keeps its place: 110 s stays at x 500.
    show (view);
    canvas->modifierKeysChanged (ctrl);
    press (*canvas, { 500.0f, 200.0f }, ctrl);
    dragTo ({ 503.0f, 200.0f });
    dragTo ({ 700.0f, 200.0f });
    // 200 pixels take 0.4 s off the span. The remaining 19.6 s start at 110 - 9.8 = 100.2 s, which
    // keeps 110 s in the middle.
    EXPECT_NEAR (canvas->getView().xToTime (500.0f), 110.0f, 1e-3);
    releaseAt ({ 700.0f, 200.0f });
    canvas->modifierKeysChanged ({});

    // Ctrl pressed with the button already down does not turn a pan into a zoom.
    show (view);
    press (*canvas, { 500.0f, 200.0f });
    canvas->modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    dragTo ({ 600.0f, 200.0f });
    releaseAt ({ 600.0f, 200.0f });
    EXPECT_FLOAT_EQ (canvas->getRealBounds().getWidth(), 20.0f);
    EXPECT_FLOAT_EQ (canvas->getRealBounds().getX(), 98.0f);
}

TEST_F (GestureCanvas, TheWheelZoomsBothCanvasesInTimeAndTheGestureCanvasInPitch)
{
    // A turn scales both spans by 1 - deltaY about the pointer: -0.25 gives 1.25, so 20 s become
    // 25 and start at 110 - 10 × 1.25 = 97.5. At 1 the factor is 0 and the view shrinks to the
    // pivot, from where the lower limits stretch it to 3 s and 5 midics.
    struct Case { float deltaY; juce::Rectangle<float> expected; };

    // About (110 s, 60 midics), under (500, 200).
    const Case cases[] = {
        { 0.2f, { 102.0f, 44.0f, 16.0f, 32.0f } },
        { -0.25f, { 97.5f, 35.0f, 25.0f, 50.0f } },
        { 1.0f, { 110.0f, 60.0f, 3.0f, 5.0f } },   // collapsed, then raised to the limits
    };

    for (int tool : { 0, 1, 2 })
    {
        TestApplication::get().setToolMode (tool);

        for (auto& c : cases)
        {
            show ({ 100.0f, 40.0f, 20.0f, 40.0f });
            wheel (*canvas, { 500.0f, 200.0f }, c.deltaY);

            const auto r = canvas->getRealBounds();
            EXPECT_NEAR (r.getX(), c.expected.getX(), 1e-3) << c.deltaY;
            EXPECT_NEAR (r.getY(), c.expected.getY(), 1e-3) << c.deltaY;
            EXPECT_NEAR (r.getHeight(), c.expected.getHeight(), 1e-3) << c.deltaY;
            expectOneTimeAxis (c.expected.getX(), c.expected.getWidth(), "wheel " + std::to_string (c.deltaY));
            // The strip shares the time axis but not the pitch range, so its height stays 1.
            EXPECT_EQ (strip->getRealBounds().getHeight(), 1.0f);
        }
    }
}

TEST_F (GestureCanvas, NeitherTheViewNorAStrokeReachesPastTheEndOfTheTimeAxis)
{
    // 3585 s to 3595 s over 1000 pixels; a wheel step out (factor 2) about
    // x 100 (3586 s) would show 3584 s to 3604 s: the view keeps its 20 s and
    // ends at 3600 s instead, wherever the wheel turns.
    struct Case { const char* what; std::function<void()> act; float start, span; };
    // The actions are stored and run after the view has been shown again, so each starts from 3585
    // s whatever the one before it left behind.
    const Case cases[] = {
        { "wheel on the canvas", [this] { wheel (*canvas, { 100.0f, 200.0f }, -1.0f); }, 3580.0f, 20.0f },
        { "wheel on the strip", [this] { wheel (*strip, { 100.0f, 100.0f }, -1.0f); }, 3580.0f, 20.0f },
        { "wheel on the area", [this] { wheel (*area, { 100.0f, 200.0f }, -1.0f); }, 3580.0f, 20.0f },
        { "a view asked for past the end", [this] { area->setVisibleRectangle ({ 3595.0f, 40.0f, 10.0f, 40.0f }); }, 3590.0f, 10.0f },
        { "a span asked for past the end", [this] { area->setVisibleRectangle ({ 3000.0f, 40.0f, 5000.0f, 40.0f }); }, 0.0f, 3600.0f },
    };

    for (int tool : { 0, 1, 2 })
    {
        TestApplication::get().setToolMode (tool);

        for (auto& c : cases)
        {
            show ({ 3585.0f, 40.0f, 10.0f, 40.0f });
            c.act();
            expectOneTimeAxis (c.start, c.span, c.what);
        }
    }

    // 3590 s to 3600 s: a pen dragged on past the right edge adds no point
    // past the end of the axis, and its gesture ends there at the latest.
    show ({ 3590.0f, 40.0f, 10.0f, 40.0f });
    TestApplication::get().setToolMode (2);
    drawStroke (steps ({ 800.0f, 200.0f }, 40, 10.0f, -1.0f));

    ASSERT_EQ (numGestures(), 1);
    auto* gesture = mediator->getGestures().getFirst();
    EXPECT_NEAR (gesture->getCueTime(), 3598.0, 1e-3);
    EXPECT_NEAR (gesture->getCueTime() + gesture->getCueLength(), 3600.0, 1e-3);
    // Unlike the 35 s limit, the end of the axis itself is accepted: x 1000 is 3600 s and is kept,
    // while the drags go on to x 1200.
    EXPECT_EQ (canvas->getStroke().points.getLast().x, 1000);
}

TEST_F (GestureCanvas, ShowingAGestureBringsItIntoViewOnlyWhenItIsOutOfView)
{
    auto* gesture = draw ({ { 100.0f, 60.0f }, { 102.0f, 66.0f } });
    show ({ 0.0f, 40.0f, 10.0f, 40.0f });

    canvas->showGesture (gesture);
    const auto r = canvas->getRealBounds();
    // Room for one more gesture is left on all sides: 100 - 2 = 98 with 3 × 2 = 6 s, and 60 - 6 =
    // 54 with 3 × 6 = 18 midics.
    EXPECT_NEAR (r.getX(), 98.0f, 1e-4);
    EXPECT_NEAR (r.getWidth(), 6.0f, 1e-4);
    EXPECT_NEAR (r.getY(), 54.0f, 1e-4);
    EXPECT_NEAR (r.getHeight(), 18.0f, 1e-4);

    // Already in view (even in part): the view stays.
    show ({ 101.0f, 30.0f, 20.0f, 40.0f });
    // The view starts halfway through the gesture, at 101 s, and that overlap is enough.
    canvas->showGesture (gesture);
    EXPECT_EQ (canvas->getRealBounds(), juce::Rectangle<float> (101.0f, 30.0f, 20.0f, 40.0f));
}

TEST_F (GestureCanvas, DropsOnTheCanvasCopyAtTheCanvasPositionAndExplainTheRest)
{
    show ({ 0.0f, 40.0f, 10.0f, 40.0f });
    auto* original = draw ({ { 1.0f, 60.0f }, { 2.0f, 62.0f } });

    // The position is relative to the component dropped on, so y 200 is measured against the
    // canvas's own 400 pixels and not the area's 650.
    juce::DragAndDropTarget::SourceDetails gestureDrag ("%gesture:" + original->getUuid().toString(), nullptr, { 500, 200 });
    canvas->itemDropped (gestureDrag);
    ASSERT_EQ (numGestures(), 2);
    EXPECT_DOUBLE_EQ (mediator->getGestures()[1]->getCueTime(), 5.0);
    EXPECT_DOUBLE_EQ (mediator->getGestures()[1]->getCentreMidics(), 60.0);   // y 200 of 400 over 40..80

    canvas->itemDropped ({ "Dragged from FileTreeView", nullptr, { 500, 200 } });
    EXPECT_EQ (messages, (std::vector<juce::String> { "Oops!" }));
    EXPECT_EQ (numGestures(), 2);
}

//==============================================================================
using StartMarker = CanvasFixture;

TEST_F (StartMarker, ScrubsWhileHeldAndNeverGivesAStartTimeBeforeZero)
{
    auto& marker = area->getStartTimeDragger();
    show ({ 0.0f, 40.0f, 20.0f, 40.0f });   // 50 pixels a second
    area->setPlayheadStartTime (5.0f);
    ASSERT_EQ (marker.getBounds(), juce::Rectangle<int> (250, 0, 30, 650));

    // Only the bar's left pixels and the flag take the mouse.
    struct Hit { int x, y; bool hits; };
    // The bar takes x 0 to 3 and the flag the full 30 pixels near the foot. Elsewhere in the
    // marker's rectangle a miss lets the mouse reach what lies beneath.
    for (auto h : { Hit { 0, 10, true }, Hit { 3, 300, true }, Hit { 4, 300, false }, Hit { 20, 300, false },
                    Hit { 10, 640, true }, Hit { 29, 649, true }, Hit { 30, 640, false }, Hit { 10, 629, false } })
        EXPECT_EQ (marker.hitTest (h.x, h.y), h.hits) << h.x << ", " << h.y;

    player->setState (SoundsPlayer::playing);
    press (marker, { 1.0f, 640.0f });
    EXPECT_EQ (player->getState(), SoundsPlayer::scrubbing);

    struct Drag { P pointer; int left; double seconds; };

    // Pointer positions are relative to the marker where it stands at that moment: 250 + 100 =
    // 350, and later 0 + 600 = 600. Its left side may go from 15 pixels before the view, half the
    // flag, to 985, which is 985 / 50 = 19.7 s. At -15 the time would be -0.3 s; it is raised to 0
    // and the marker moves to x 0 to match.
    const Drag drags[] = {
        { { 100.0f, 640.0f }, 350, 7.0 },      // the top-left corner goes to the pointer
        { { -2000.0f, 640.0f }, 0, 0.0 },      // never before 0 s, where the marker then stands
        { { 600.0f, 300.0f }, 600, 12.0 },     // upright whatever the pointer's height
        { { 5000.0f, 640.0f }, 985, 19.7 },    // half a flag before the right edge
    };

    for (auto& d : drags)
    {
        dragTo (d.pointer);
        EXPECT_EQ (marker.getX(), d.left) << d.pointer.toString();
        EXPECT_EQ (marker.getY(), 0) << d.pointer.toString();
        // The start time and the playhead move together, so what is scrubbed is the sound at the
        // marker.
        EXPECT_NEAR (area->getPlayheadStartTime(), d.seconds, 1e-4) << d.pointer.toString();
        EXPECT_NEAR (player->getPlayheadPosition(), d.seconds, 1e-4) << d.pointer.toString();
        EXPECT_EQ (player->getState(), SoundsPlayer::scrubbing);
    }

    releaseAt ({ 5000.0f, 640.0f });
    // The player was playing before the press, but a release stops it and does not resume
    // playback.
    EXPECT_EQ (player->getState(), SoundsPlayer::stopped);

    // Further along the piece the marker may stand just before the view, and stays shown.
    show ({ 100.0f, 40.0f, 20.0f, 40.0f });
    area->setPlayheadStartTime (110.0f);
    press (marker, { 1.0f, 640.0f });
    dragTo ({ -2000.0f, 640.0f });
    releaseAt ({ -2000.0f, 640.0f });
    // The same limit of half a flag gives 100 - 15 / 50 = 99.7 s here, a valid time, so the marker
    // may stay left of the view.
    EXPECT_EQ (marker.getX(), -15);
    EXPECT_NEAR (area->getPlayheadStartTime(), 99.7, 1e-4);
    EXPECT_TRUE (marker.isVisible());
}
