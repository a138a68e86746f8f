/*
 * Drives the strip through a real canvas fixture and checks it against the gesture canvas above
 * it. Navigation on either view, or by the playhead, has to leave both on one time axis, while the
 * strip keeps values from 0 to 1 and the canvas its pitches. The later tests cover what depends on
 * that axis: drops turn an x position into a time, and curves are laid out and painted at the
 * grid's times. Views are set first through show or directly on the strip, and the expected
 * numbers follow from its 1000 pixels of width.
 */
#include "CanvasFixture.h"

#include "canvas/EnvelopeEditor.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "canvas/TimePitchGrid.h"

/** The parameter strip: 1000 × 250 pixels under a gesture canvas of 1000 × 400. */
using ParameterStrip = CanvasFixture;

TEST_F (ParameterStrip, PansZoomsAndFollowsInStepWithTheGestureCanvas)
{
    TestApplication::get().setToolMode (1);

    // The steps form a chain: each starts from the view the one before it left, so moving or
    // removing one changes the expected numbers of those after it. The lambdas capture by
    // reference and run in the loop below, not while the table is built.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        float start, span;
    };

    // 100 s to 120 s: 50 pixels a second.
    const Step steps[] = {
        { "shown on the area", [&] { show ({ 100.0f, 40.0f, 20.0f, 30.0f }); }, 100.0f, 20.0f },
        { "a pan on the strip: 2 s to the right moves the view 2 s back",
          [&] { strip->panView ({ 105.0f, 0.5f }, { 350.0f, 125.0f }); }, 98.0f, 20.0f },
        { "a wheel step on the strip: time only, about the pointer",
          [&] { strip->zoomInTime (500.0f, 0.5f); }, 103.0f, 10.0f },
        { "a zoom drag on the strip, right of the press: narrower",
          [&] {
              // The event is built by hand with its press position equal to its current one, at
              // 500, 125. That point is 108 s, which the drag keeps in place: with the span down
              // to 9.6 s, the start is 108 - 4.8 = 103.2 s.
              strip->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 500.0f, 125.0f }, {},
                                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, strip, strip, {}, { 500.0f, 125.0f }, {}, 1, false));
              strip->zoomTo ({ 600, 125 }, 100, 0);
              strip->zoomTo ({ 700, 125 }, 200, 0);
          },
          103.2f, 9.6f },
        { "a pan of the gesture canvas", [&] { canvas->panView ({ 104.0f, 60.0f }, { 0.0f, 200.0f }); }, 104.0f, 9.6f },
        { "the playhead beyond the view while playing",
          [&] {
              player->setState (SoundsPlayer::playing);
              player->setPlayheadPosition (150.0);
              // Called directly, so the view moves on exactly once: by one span, from 104 s to 104
              // + 9.6 = 113.6 s, and not straight to the playhead at 150 s.
              area->timerCallback();
              player->setState (SoundsPlayer::stopped);
          },
          113.6f, 9.6f },
        { "reset on the gesture canvas", [&] { canvas->resetView(); }, 0.0f, 25.0f },
    };

    for (auto& step : steps)
    {
        step.act();
        expectOneTimeAxis (step.start, step.span, step.what);

        // The strip keeps its own value range, the canvas its pitches.
        EXPECT_EQ (strip->getRealBounds().getY(), 0.0f) << step.what;
        EXPECT_EQ (strip->getRealBounds().getHeight(), 1.0f) << step.what;
    }

    // Read after the last step, the reset, so the canvas is back at its lowest pitch although the
    // first step had set it to 40. In these rectangles y is the low end of the range, not the top
    // edge.
    EXPECT_FLOAT_EQ (canvas->getRealBounds().getY(), CanvasView::lowestMidics);
}

TEST_F (ParameterStrip, NavigationKeepsItsLimits)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<float> view;
        juce::Point<float> anchor, pointer;
        juce::Rectangle<float> expected;
    };

    // Each start is the anchor's time less the pointer's share of the span, then limited: 2 - 10 =
    // -8 s becomes 0, and 3590 s becomes 3600 - 20 = 3580. Values count upwards from the bottom:
    // 0.25 held at the top of a 0.5 range would start at -0.25 and becomes 0, while 0.5 held at
    // the bottom starts at 0.5.
    const Case pans[] = {
        { "not before 0 s", { 1.0f, 0.0f, 20.0f, 1.0f }, { 2.0f, 0.5f }, { 500.0f, 125.0f }, { 0.0f, 0.0f, 20.0f, 1.0f } },
        { "not past 3600 s minus the span", { 3570.0f, 0.0f, 20.0f, 1.0f }, { 3590.0f, 0.5f }, { 0.0f, 125.0f }, { 3580.0f, 0.0f, 20.0f, 1.0f } },
        { "the value range stays inside 0..1", { 10.0f, 0.0f, 20.0f, 0.5f }, { 20.0f, 0.25f }, { 500.0f, 0.0f }, { 10.0f, 0.0f, 20.0f, 0.5f } },
        { "a narrower value range moves up to 1", { 10.0f, 0.0f, 20.0f, 0.5f }, { 20.0f, 0.5f }, { 500.0f, 250.0f }, { 10.0f, 0.5f, 20.0f, 0.5f } },
    };

    for (auto& c : pans)
    {
        // The pan is worked out from the strip's current view, so that view has to be stored
        // first. The result is only returned and compared here.
        strip->updateAllRealBoundsOfDisplayPluginParam (c.view);
        EXPECT_EQ (strip->getView().pannedValueView (c.anchor, c.pointer), c.expected) << c.what;
    }

    // Spans below 3 s and above 3600 s, and negative starts, are never stored.
    strip->updateAllRealBoundsOfDisplayPluginParam ({ -4.0f, -1.0f, 1.0f, 1.0f });
    EXPECT_EQ (strip->getRealBounds(), juce::Rectangle<float> (0.0f, 0.0f, 3.0f, 1.0f));
    strip->updateAllRealBoundsOfDisplayPluginParam ({ 0.0f, 0.0f, 5000.0f, 1.0f });
    EXPECT_EQ (strip->getRealBounds().getWidth(), 3600.0f);

    // A zoom drag: back across the press point it stops; the span never
    // exceeds ten times the span at the press, nor falls below 3 s.
    show ({ 100.0f, 40.0f, 20.0f, 30.0f });
    TestApplication::get().setToolMode (1);
    const auto press = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 500.0f, 125.0f }, {},
                                         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, strip, strip, {}, { 500.0f, 125.0f }, {}, 1, false);
    strip->mouseDown (press);
    // Dragging left widens about the press at 110 s: 20 s grow to 20.4 s, and the start moves to
    // 110 - 10.2 = 99.8 s.
    strip->zoomTo ({ 400, 125 }, -100, 0);
    strip->zoomTo ({ 300, 125 }, -200, 0);
    expectOneTimeAxis (99.8f, 20.4f, "left widens");
    strip->zoomTo ({ 600, 125 }, 100, 0);
    expectOneTimeAxis (99.8f, 20.4f, "across the press point: no zoom");

    // Still the same press, so the cap is 10 × 20 = 200 s, counted from the span at mouseDown and
    // not from the 20.4 s reached since. The twenty large moves push well beyond it.
    for (int dx = -300; dx >= -100000; dx -= 5000)
        strip->zoomTo ({ 500 + dx, 125 }, dx, 0);

    EXPECT_FLOAT_EQ (strip->getRealBounds().getWidth(), 200.0f) << "ten times the span at the press";

    // A new press makes the 200 s span the starting point of the next drag, which narrows it until
    // the 3 s floor holds.
    strip->mouseDown (press);
    strip->zoomTo ({ 600, 125 }, 100, 0);

    for (int dx = 200; dx <= 100000; dx += 5000)
        strip->zoomTo ({ 500 + dx, 125 }, dx, 0);

    // The expected start is the strip's own, so the fixed number tested here is the span.
    expectOneTimeAxis (strip->getRealBounds().getX(), 3.0f, "never below 3 s");
    EXPECT_EQ (strip->getRealBounds().getHeight(), 1.0f);
}

TEST_F (ParameterStrip, DropsCopyGesturesAndGroupsAtTheDropTimeKeepingTheirPitches)
{
    // 10 s over 1000 pixels make 100 pixels a second, so an x position divided by 100 is the drop
    // time.
    show ({ 0.0f, 40.0f, 10.0f, 40.0f });
    auto* first = draw ({ { 1.0f, 60.0f }, { 2.0f, 62.0f }, { 3.0f, 61.0f } });
    auto* second = draw ({ { 4.0f, 70.0f }, { 5.0f, 72.0f } });
    first->setGroup (3);
    second->setGroup (3);
    const int before = numGestures();

    // x 700 is 7 s: the group's earliest member moves from 1 s to 7 s; the
    // strip's height says nothing of pitch.
    EXPECT_TRUE (strip->dropDescription ("%group:3", { 700, 200 }));
    ASSERT_EQ (numGestures(), before + 2);

    // Relies on the two drawn gestures being the first in the list and on the copies being
    // appended in the same order. Both move by the same 7 - 1 = 6 s, which keeps their spacing: 1
    // s and 4 s become 7 s and 10 s.
    for (int i = 0; i < 2; ++i)
    {
        auto* original = mediator->getGestures()[i];
        auto* groupCopy = mediator->getGestures()[before + i];
        EXPECT_DOUBLE_EQ (groupCopy->getCueTime(), original->getCueTime() + 6.0);
        EXPECT_DOUBLE_EQ (groupCopy->getCentreMidics(), original->getCentreMidics());
        EXPECT_EQ (groupCopy->getParentComponent(), canvas);
        EXPECT_TRUE (groupCopy->isVisible());
    }

    // The gesture belongs to group 3, yet naming it by its id copies it alone, so the count rises
    // by one. Its copy starts at the drop time itself, 500 / 100 = 5 s.
    EXPECT_TRUE (strip->dropDescription ("%gesture:" + first->getUuid().toString(), { 500, 40 }));
    ASSERT_EQ (numGestures(), before + 3);
    auto* copy = mediator->getGestures().getLast();
    EXPECT_DOUBLE_EQ (copy->getCueTime(), 5.0);
    EXPECT_DOUBLE_EQ (copy->getCentreMidics(), first->getCentreMidics());
    EXPECT_EQ (copy->getParentComponent(), canvas);

    // What names nothing does nothing; anything else is explained.
    for (auto* text : { "%group:0", "%group:x", "%gesture:0123456789abcdef0123456789abcdef" })
        EXPECT_TRUE (strip->dropDescription (text, { 500, 40 })) << text;

    // True means the text's form was recognised, not that something was copied. The silence is
    // checked before the foreign text, which returns false and leaves the single message.
    EXPECT_TRUE (messages.empty());
    EXPECT_FALSE (strip->dropDescription ("Dragged from FileTreeView", { 500, 40 }));
    EXPECT_EQ (messages, (std::vector<juce::String> { "Oops!" }));
    EXPECT_EQ (numGestures(), before + 3);
}

TEST_F (ParameterStrip, PlacesItsCurvesAfterEveryViewChangeAndOffersTheParameterTable)
{
    auto* curve = mediator->addParamEnvelopeEditor ({ "Gain", 0, 5, 0 }, 1, 0.5f);
    ASSERT_EQ (curve->getParentComponent(), strip);

    // 0..25 s over 1000 pixels: 3600 s span 144000 pixels, and the editor's
    // margin of 10 beyond each end; 10 inside the strip's top and bottom.
    EXPECT_EQ (curve->getBounds(), juce::Rectangle<int> (-10, 10, 144000 + 20, 230));

    show ({ 100.0f, 40.0f, 20.0f, 30.0f });
    // After a view change the curve's bounds may follow only through the message loop, hence the
    // wait. At 50 pixels a second, 100 s lie 5000 pixels to the left of the strip and 3600 s span
    // 180000.
    MessagePump::until ([curve] { return curve->getBounds() == juce::Rectangle<int> (-5000 - 10, 10, 180000 + 20, 230); });
    EXPECT_EQ (curve->getBounds(), juce::Rectangle<int> (-5000 - 10, 10, 180000 + 20, 230));

    // The right button's menu has one item, the table of curve parameters.
    const auto menu = DisplayPluginParam::createPopupMenu();
    // The iterator refers to the menu's items, so the menu must outlive it, and next() has to
    // succeed before getItem() is read.
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, DisplayPluginParam::listOfPluginParametersItem);
    EXPECT_EQ (items.getItem().text, "List Of Plugin Parameters");
    EXPECT_TRUE (items.getItem().isEnabled);
    EXPECT_FALSE (items.getItem().isTicked);
    EXPECT_FALSE (items.next());
    // Building the menu does not create the table.
    EXPECT_EQ (strip->getParamPluginChooser(), nullptr);

    // Off screen there is no pointer to follow, so no tooltip window.
    EXPECT_EQ (strip->getTooltipWindow(), nullptr);
}

TEST_F (ParameterStrip, ACurvePointStandsOnTheGridLineOfItsTimeAtEveryZoom)
{
    auto* curve = mediator->addParamEnvelopeEditor ({ "Gain", 0, 5, 0 }, 0, 0.2f);
    curve->getEditor().setLineColour (juce::Colours::red);

    struct Case
    {
        juce::Range<float> view;
        double pointTime;   // on a grid line of that view
    };

    // 40 pixels a second with lines every second; 333 a second; 1.67 a second
    // with lines every 30 s.
    const Case cases[] = { { { 0.0f, 25.0f }, 2.0 }, { { 100.0f, 103.0f }, 102.0 }, { { 1000.0f, 1600.0f }, 1200.0 } };

    for (auto& c : cases)
    {
        // A step up from 0.2 to 0.8 at the point: a vertical line at its time.
        auto& envelope = curve->getEnvelope();

        // Removing index 1 repeatedly clears the previous case's point and keeps the first and
        // last ones.
        while (envelope.size() > 2)
            envelope.removePoint (1);

        envelope.addPoint (c.pointTime, 0.8);
        strip->updateAllRealBoundsOfDisplayPluginParam ({ c.view.getStart(), 0.0f, c.view.getLength(), 1.0f });
        // Places the curve at once, so the painting below does not depend on the message loop.
        strip->updateCurveBounds();

        int gridX = -1;

        for (auto& line : TimePitchGrid::timeLines (strip->getView(), 1.0f))
            if (std::abs ((double) line.value - c.pointTime) < 1e-3)
                gridX = line.pixel;

        ASSERT_GE (gridX, 0) << c.pointTime << " s is on a grid line";

        juce::Image image (juce::Image::RGB, strip->getWidth(), strip->getHeight(), true);
        {
            // The context ends with this block, before any pixel is read. Painting the entire
            // component includes its children, and so the curve.
            juce::Graphics g (image);
            strip->paintEntireComponent (g, false);
        }

        // Value 0.5, between the step's two values, halfway down the strip.
        const int row = strip->getHeight() / 2;
        int reddest = -1;
        float mostRed = 0.0f;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = image.getPixelAt (x, row);
            // Red in excess of the other channels: grey and white count as 0, so only the curve's
            // line stands out from the grid.
            const float red = colour.getFloatRed() - std::max (colour.getFloatGreen(), colour.getFloatBlue());

            if (red > mostRed)
            {
                mostRed = red;
                reddest = x;
            }
        }

        EXPECT_GT (mostRed, 0.3f) << c.pointTime;
        // One pixel of tolerance covers rounding: 102 s in the view from 100 s lies at 2 × 333.3 =
        // 666.7.
        EXPECT_NEAR (reddest, gridX, 1) << "the step at " << c.pointTime << " s, view from " << c.view.getStart();
    }
}
