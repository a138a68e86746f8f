#include "CanvasFixture.h"

#include "canvas/CanvasFont.h"
#include "canvas/TimePitchGrid.h"

using DrawingArea = CanvasFixture;

TEST_F (DrawingArea, StartsOnTheWholePieceAndWritesTheDefaultSettingsIntoTheProject)
{
    expectOneTimeAxis (0.0f, 25.0f, "empty project");
    EXPECT_FLOAT_EQ (area->getRealBounds().getY(), CanvasView::lowestMidics);
    EXPECT_NEAR (area->getRealBounds().getHeight(), 63.863136f, 1e-4);

    const auto settings = mediator->getDisplaySettingsTree();
    EXPECT_EQ ((int) settings[DisplaySettings::vertLinesPerSecKey], 1);
    EXPECT_EQ ((int) settings[DisplaySettings::horizLinesPerOctKey], 12);
    EXPECT_EQ (settings[DisplaySettings::pitchStyleKey].toString(), "PitchNames");
    EXPECT_FALSE ((bool) settings[DisplaySettings::onlyPitchCurvesAreDisplayedKey]);
    EXPECT_TRUE ((bool) settings[DisplaySettings::shouldShowGridKey]);

    // A piece far along the time axis fills the view.
    draw ({ { 1000.0f, 60.0f }, { 1010.0f, 62.0f } });
    TestApplication::get().displayArea = nullptr;
    area.reset();
    area = std::make_unique<DisplayArea>();
    TestApplication::get().displayArea = area.get();
    EXPECT_FLOAT_EQ (area->getRealBounds().getX(), 999.0f);
    EXPECT_FLOAT_EQ (area->getRealBounds().getWidth(), 25.0f);
}

TEST_F (DrawingArea, LaysOutTheCanvasAboveTheParameterStrip)
{
    struct Case { int height, canvasHeight, stripHeight; };

    // 250 pixels for the strip on a tall area; on a short one (a small
    // window) two fifths of it, and the canvas keeps the larger part.
    const Case cases[] = { { 650, 400, 250 }, { 625, 375, 250 }, { 484, 291, 193 }, { 250, 150, 100 }, { 200, 120, 80 }, { 0, 0, 0 } };

    for (auto c : cases)
    {
        area->setSize (800, c.height);
        EXPECT_EQ (canvas->getBounds(), juce::Rectangle<int> (0, 0, 800, c.canvasHeight)) << c.height;
        EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, c.canvasHeight, 800, c.stripHeight)) << c.height;
    }
}

TEST_F (DrawingArea, EveryViewChangeKeepsTheAreaAndBothCanvasesOnOneTimeAxis)
{
    show ({ 100.0f, 40.0f, 20.0f, 30.0f });
    expectOneTimeAxis (100.0f, 20.0f, "shown");
    EXPECT_EQ (canvas->getRealBounds(), area->getRealBounds());

    area->rewindView();
    expectOneTimeAxis (0.0f, 20.0f, "rewound");

    // The wheel over the area (over the marker) zooms all three about the pointer.
    show ({ 100.0f, 40.0f, 20.0f, 30.0f });
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.2f;
    area->mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 500.0f, 200.0f }, {},
                                            0.0f, 0.0f, 0.0f, 0.0f, 0.0f, area.get(), area.get(), juce::Time(),
                                            { 500.0f, 200.0f }, juce::Time(), 0, false),
                          wheel);
    expectOneTimeAxis (102.0f, 16.0f, "wheel");

    // The gesture canvas's own changes reach the area and the strip.
    canvas->updateAllRealBoundsOfDisplayGestures ({ 7.0f, 50.0f, 1.0f, 1.0f });
    expectOneTimeAxis (7.0f, 3.0f, "canvas");
    EXPECT_EQ (area->getRealBounds(), juce::Rectangle<float> (7.0f, 50.0f, 3.0f, 5.0f));
    EXPECT_EQ (strip->getRealBounds().getHeight(), 1.0f);
}

TEST_F (DrawingArea, FollowsThePlayheadWhilePlayingAndStopsAtTheEndOfTheTimeAxis)
{
    struct Case
    {
        float viewStart, viewSpan;
        double playhead;
        float expectedStart;
        bool stops;
    };

    const Case cases[] = {
        { 0.0f, 25.0f, 0.0, 0.0f, false },          // playing from 0 with the view at 0
        { 100.0f, 20.0f, 50.0, 45.0f, false },      // back in view, a quarter span from the left
        { 100.0f, 20.0f, 110.0, 100.0f, false },    // in view: nothing moves
        { 100.0f, 20.0f, 120.5, 120.0f, false },    // a page forward
        { 3570.0f, 20.0f, 3590.5, 3580.0f, false }, // not past the end of the axis
        { 3570.0f, 20.0f, 3600.0, 3570.0f, true },
        { 3570.0f, 20.0f, 3700.0, 3570.0f, true },
    };

    for (auto& c : cases)
    {
        const auto what = std::to_string (c.playhead);
        show ({ c.viewStart, 40.0f, c.viewSpan, 30.0f });
        area->setPlayheadStartTime (12.0f);
        player->setState (SoundsPlayer::playing);
        player->setPlayheadPosition (c.playhead);

        area->timerCallback();

        expectOneTimeAxis (c.expectedStart, c.viewSpan, what);
        EXPECT_FLOAT_EQ (area->getPlayheadPosition(), (float) c.playhead) << what;
        EXPECT_FLOAT_EQ (canvas->getPlayheadPosition(), (float) c.playhead) << what;
        EXPECT_FLOAT_EQ (strip->getPlayheadPosition(), (float) c.playhead) << what;
        EXPECT_EQ (player->isPlaying(), ! c.stops) << what;

        if (c.stops)
        {
            EXPECT_NEAR (player->getPlayheadPosition(), 12.0, 1e-9) << what;
        }
    }

    // Scrubbing, the test tone and a stopped player are not followed.
    for (int state : { SoundsPlayer::stopped, SoundsPlayer::scrubbing, SoundsPlayer::tone })
    {
        show ({ 100.0f, 40.0f, 20.0f, 30.0f });
        player->setState (state);
        player->setPlayheadPosition (50.0);
        area->timerCallback();
        expectOneTimeAxis (100.0f, 20.0f, "state " + std::to_string (state));
    }
}

TEST_F (DrawingArea, ShowsTheStartMarkerOnlyNearTheVisibleTimeRange)
{
    // 100 s to 120 s over 1000 pixels.
    show ({ 100.0f, 40.0f, 20.0f, 30.0f });
    auto& marker = area->getStartTimeDragger();

    struct Case { float start; bool shown; int x; };

    for (auto c : { Case { 110.0f, true, 500 }, Case { 100.0f, true, 0 }, Case { 99.5f, true, -25 }, Case { 120.0f, true, 1000 },
                    Case { 98.9f, false, 0 }, Case { 120.1f, false, 0 } })
    {
        area->setPlayheadStartTime (c.start);
        EXPECT_EQ (marker.isVisible(), c.shown) << c.start;

        if (c.shown)
        {
            EXPECT_EQ (marker.getBounds(), juce::Rectangle<int> (c.x, 0, 30, 650)) << c.start;
        }
    }

    // Moving the view places it again.
    area->setPlayheadStartTime (110.0f);
    show ({ 105.0f, 40.0f, 20.0f, 30.0f });
    EXPECT_EQ (marker.getX(), 250);
}

TEST_F (DrawingArea, TimeLabelsStandBesideTheStartMarkerNotUnderIt)
{
    // 0 s to 20 s over 1000 pixels: a line every second, labels every 2 s, the marker at 4 s on x 200.
    show ({ 0.0f, 40.0f, 20.0f, 30.0f });
    area->setPlayheadStartTime (4.0f);

    // Its flag lies along the strip's foot, its bar across the canvas's labels.
    EXPECT_EQ (area->getStartMarkerSpanOver (*strip), juce::Range<int> (200, 230));
    EXPECT_EQ (area->getStartMarkerSpanOver (*canvas), juce::Range<int> (200, 204));
    EXPECT_EQ (area->getStartMarkerSpanOver (*area), juce::Range<int> (200, 230));

    const auto font = CanvasFont::getLabelFont();

    for (auto* part : { (juce::Component*) strip, (juce::Component*) canvas })
    {
        const auto covered = area->getStartMarkerSpanOver (*part);
        const CanvasView view (area->getRealBounds(), part->getWidth(), part->getHeight());
        const auto labels = TimePitchGrid::timeLabels (view, 1.0f, font, covered);
        bool fourSeconds = false;

        for (auto& label : labels)
        {
            EXPECT_FALSE (covered.intersects (label.box.getHorizontalRange())) << label.text;
            fourSeconds = fourSeconds || label.text == "4.00 s";
        }

        EXPECT_TRUE (fourSeconds) << "the marker's own second is still labelled, beside it";
    }

    area->setPlayheadStartTime (50.0f);
    EXPECT_TRUE (area->getStartMarkerSpanOver (*strip).isEmpty()) << "a hidden marker covers nothing";
}

TEST_F (DrawingArea, DropsDuplicateGesturesAndGroupsAndIgnoreWhatNamesNothing)
{
    show ({ 0.0f, 40.0f, 10.0f, 40.0f });
    auto* first = draw ({ { 1.0f, 60.0f }, { 2.0f, 62.0f }, { 3.0f, 61.0f } });
    auto* second = draw ({ { 4.0f, 50.0f }, { 5.0f, 52.0f } });
    first->setGroup (1);
    second->setGroup (1);
    const int before = numGestures();

    // Ignored: nothing added, nothing said.
    for (auto* text : { "%group:0", "%group:-3", "%group:abc", "%gesture:0123456789abcdef0123456789abcdef", "%gesture:" })
    {
        EXPECT_TRUE (area->dropDescription (text, { 500, 200 })) << text;
        EXPECT_EQ (numGestures(), before) << text;
    }

    EXPECT_TRUE (messages.empty());

    // A group is copied as a new group, shown on the gesture canvas.
    area->dropDescription ("%group:1", { 700, 325 });
    ASSERT_EQ (numGestures(), before + 2);

    for (int i = before; i < numGestures(); ++i)
    {
        auto* member = mediator->getGestures()[i];
        EXPECT_EQ (member->getGroup(), 2);
        EXPECT_EQ (member->getParentComponent(), canvas);
        EXPECT_TRUE (member->isVisible());
    }

    EXPECT_DOUBLE_EQ (mediator->getGestures()[before]->getCueTime(), 7.0);

    // A gesture is copied to the drop time and pitch: x 500 is 5 s, y 325 on
    // the area's 650 pixels over 40..80 midics is 60.
    area->dropDescription ("%gesture:" + first->getUuid().toString(), { 500, 325 });
    ASSERT_EQ (numGestures(), before + 3);
    auto* copy = mediator->getGestures().getLast();
    EXPECT_DOUBLE_EQ (copy->getCueTime(), 5.0);
    EXPECT_DOUBLE_EQ (copy->getCentreMidics(), 60.0);
    EXPECT_EQ (copy->getParentComponent(), canvas);

    // Anything else is explained.
    EXPECT_FALSE (area->dropDescription ("Dragged from FileTreeView", { 500, 200 }));
    EXPECT_EQ (messages, (std::vector<juce::String> { "Oops!" }));
    EXPECT_EQ (numGestures(), before + 3);
}

TEST_F (DrawingArea, CopiesDroppedOrPastedNearTheEndOfTheTimeAxisEndThere)
{
    // A group from 3591 s to 3595 s: first 3591 s to 3593 s, second 3594 s to 3595 s.
    show ({ 3590.0f, 40.0f, 10.0f, 40.0f });
    auto* first = draw ({ { 3591.0f, 60.0f }, { 3593.0f, 62.0f } });
    auto* second = draw ({ { 3594.0f, 50.0f }, { 3595.0f, 52.0f } });
    first->setGroup (1);
    second->setGroup (1);

    // Each copies at 3599 s (x 900): the copies start earlier, together, and
    // the last ends at 3600 s.
    struct Case { const char* what; std::function<void()> copy; std::vector<double> starts; };
    const Case cases[] = {
        { "a group dropped", [&] { area->dropDescription ("%group:1", { 900, 325 }); }, { 3596.0, 3599.0 } },
        { "a group pasted", [&] { mediator->pasteGestures ({ first->getState(), second->getState() }, 3599.0); }, { 3596.0, 3599.0 } },
        { "a gesture dropped", [&] { area->dropDescription ("%gesture:" + first->getUuid().toString(), { 900, 325 }); }, { 3598.0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int before = numGestures();
        c.copy();
        ASSERT_EQ (numGestures(), before + (int) c.starts.size());

        for (size_t i = 0; i < c.starts.size(); ++i)
        {
            auto* copy = mediator->getGestures()[before + (int) i];
            EXPECT_NEAR (copy->getCueTime(), c.starts[i], 1e-3);
            EXPECT_LE (copy->getCueTime() + copy->getCueLength(), 3600.0 + 1e-9);
        }
    }
}

TEST_F (DrawingArea, PaintsWithAnyGridSettingsAProjectMayHold)
{
    area->setSize (1600, 900);
    show ({ 0.0f, CanvasView::lowestMidics, 3600.0f, 63.86f });

    for (float density : { -5.0f, 1.0e6f, 0.0f, 72.0f })
    {
        DisplaySettings settings;
        settings.vertLinesPerSec = density;
        settings.horizLinesPerOct = density;
        settings.pitchStyle = DisplaySettings::pitchMidics;
        area->setDisplaySettings (settings);

        EXPECT_EQ (canvas->getDisplaySettings().vertLinesPerSec, density);
        EXPECT_EQ (strip->getDisplaySettings().horizLinesPerOct, density);

        const auto image = area->createComponentSnapshot (area->getLocalBounds());
        EXPECT_EQ (image.getWidth(), 1600) << density;
    }
}

TEST_F (DrawingArea, PitchLabelsReadOnThePageOfEitherDisplayChoice)
{
    show ({ 0.0f, 40.0f, 20.0f, 12.0f });

    for (bool pitchCurvesOnly : { false, true })
    {
        auto settings = canvas->getDisplaySettings();
        settings.onlyPitchCurvesAreDisplayed = pitchCurvesOnly;
        area->setDisplaySettings (settings);

        // The labels stand out from the canvas's own background along its left edge.
        const auto image = canvas->createComponentSnapshot ({ 0, 0, 60, canvas->getHeight() - 30 });
        const auto background = settings.colour2;
        int standingOut = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                standingOut += std::abs (image.getPixelAt (x, y).getPerceivedBrightness()
                                         - background.getPerceivedBrightness()) > 0.5f ? 1 : 0;

        EXPECT_GT (standingOut, 300) << "pitch curves only: " << pitchCurvesOnly;
    }
}
