/*
 * Calls an EnvelopeEditor's mouse handlers directly with hand-built events and checks what becomes
 * of the envelope's points. Events carry positions in the editor's own pixels, so expected values
 * follow from t = (x - 10) / 200 and value = (110 - y) / 100. The fixture listens to the editor
 * and counts its change messages, which stay pending until the message queue is pumped. The last
 * tests check which presses reach a parent component and which pixels are painted.
 */
#include "canvas/EnvelopeEditor.h"

#include "MessagePump.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

namespace
{
/** An editable editor of 220 × 120 pixels (curve area x 10..210, y 110..10)
    over the points (0, 0), (0.5, 1), (1, 0.5), with a counter of its change
    messages. */
class EditorUnderMouse : public ::testing::Test, public juce::ChangeListener
{
protected:
    void SetUp() override
    {
        // Tool 0 is the select tool, under which a press can make a read-only editor editable. The
        // mode lives in the application object, outside the fixture, so it is set again for each
        // test.
        TestApplication::get().setToolMode (0);
        envelope.addPoint (0.0, 0.0);
        envelope.addPoint (0.5, 1.0);
        envelope.addPoint (1.0, 0.5);
        editor.setSize (220, 120);
        editor.setEnvelope (&envelope);
        editor.setReadOnly (false);
        editor.addChangeListener (this);
    }

    void TearDown() override
    {
        editor.removeChangeListener (this);
        TestApplication::get().clearServices();
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }

    /** The change messages sent so far, once every one posted has arrived. */
    int takeChanges()
    {
        // Change messages are asynchronous and merge while pending: a press, drag and release with
        // no pumping between them count as one.
        MessagePump::deliverPosted();
        return std::exchange (changes, 0);
    }

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // The current position also serves as the mouse-down position, and the event is marked as
        // not dragged. A handler that measured the distance from the press would therefore read
        // zero, even in a drag.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &editor, &editor, now, at, now, clicks, false);
    }

    // The handler is called without a hit test, so a press away from the curve gets to the editor
    // too.
    void press (juce::Point<float> at, juce::ModifierKeys mods = {}) { editor.mouseDown (event (at, mods)); }
    void drag (juce::Point<float> to) { editor.mouseDrag (event (to)); }
    void release (juce::Point<float> at) { editor.mouseUp (event (at)); }

    std::vector<std::pair<double, double>> points() const
    {
        std::vector<std::pair<double, double>> result;
        for (auto& p : envelope.getPoints())
            result.emplace_back (p.x, p.y);
        return result;
    }

    // Declared before the editor, so it is destroyed after it and the editor's pointer stays
    // valid.
    Envelope<double, double> envelope { 1 };
    EnvelopeEditor editor { juce::Colours::palevioletred };
    int changes = 0;
};
} // namespace

TEST_F (EditorUnderMouse, APressOnTheCurveAddsAPointOnItAndDragsIt)
{
    // x 60 is t = 0.25, where the linear curve reads 0.5 (y 60).
    press ({ 60.0f, 64.0f });
    ASSERT_EQ (envelope.size(), 4);
    EXPECT_DOUBLE_EQ (envelope.getPoints()[1].x, 0.25);
    // The pointer at y 64 stands for 0.46, but the new point takes the curve's own value at that
    // time.
    EXPECT_DOUBLE_EQ (envelope.getPoints()[1].y, 0.5);

    drag ({ 80.0f, 35.0f }); // t 0.35, value 0.75
    EXPECT_NEAR (envelope.getPoints()[1].x, 0.35, 1e-6);
    EXPECT_NEAR (envelope.getPoints()[1].y, 0.75, 1e-6);

    release ({ 80.0f, 35.0f });
    EXPECT_EQ (takeChanges(), 1);

    // Far from the curve and from every point: nothing, but the release still reports.
    press ({ 160.0f, 20.0f });
    // At x 160 (t 0.75) the curve runs at y 35, 15 pixels below the pointer.
    release ({ 160.0f, 20.0f });
    EXPECT_EQ (envelope.size(), 4);
    EXPECT_EQ (takeChanges(), 1);
}

TEST_F (EditorUnderMouse, DraggingPinsPointsToTheMarginsAndTheirNeighbours)
{
    press ({ 110.0f, 10.0f }); // the middle point
    drag ({ 400.0f, -50.0f });
    // The pointer's time is limited to 1, where the last point stands. The middle point stops one
    // epsilon short of it, so the times stay strictly increasing.
    EXPECT_DOUBLE_EQ (envelope.getPoints()[1].x, 1.0 - std::numeric_limits<double>::epsilon());
    EXPECT_DOUBLE_EQ (envelope.getPoints()[1].y, 1.0);
    drag ({ -40.0f, 500.0f });
    EXPECT_DOUBLE_EQ (envelope.getPoints()[1].x, std::numeric_limits<double>::epsilon());
    EXPECT_DOUBLE_EQ (envelope.getPoints()[1].y, 0.0);
    release ({ -40.0f, 500.0f });

    // An end point moves only up and down.
    press ({ 210.0f, 60.0f });
    // The pointer's x would mean t 0.45, but only its y counts here.
    drag ({ 100.0f, 110.0f });
    EXPECT_DOUBLE_EQ (envelope.getPoints()[2].x, 1.0);
    EXPECT_DOUBLE_EQ (envelope.getPoints()[2].y, 0.0);
}

TEST_F (EditorUnderMouse, CtrlPressAndDoubleClickRemoveInnerPointsOnly)
{
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);

    press ({ 10.0f, 110.0f }, ctrl);  // first point
    release ({ 10.0f, 110.0f });
    editor.mouseDoubleClick (event ({ 210.0f, 60.0f }, {}, 2)); // last point
    EXPECT_EQ (envelope.size(), 3);
    EXPECT_EQ (takeChanges(), 1);

    press ({ 110.0f, 12.0f }, ctrl);
    // After the removal, index 1 is the last point. A drag still holding that index would lift it
    // from 0.5 to 0.6.
    drag ({ 150.0f, 50.0f }); // no drag after a removal
    release ({ 150.0f, 50.0f });
    EXPECT_EQ (points(), (std::vector<std::pair<double, double>> { { 0.0, 0.0 }, { 1.0, 0.5 } }));

    envelope.addPoint (0.5, 0.25);
    editor.mouseDoubleClick (event ({ 110.0f, 85.0f }, {}, 2));
    EXPECT_EQ (envelope.size(), 2);
    EXPECT_GE (takeChanges(), 1);
}

TEST_F (EditorUnderMouse, ReadOnlyEditorsIgnoreTheMouseUnlessTheSelectToolPresses)
{
    editor.setReadOnly (true);
    TestApplication::get().setToolMode (2);
    // On the curve at t 0.25, where an editable editor would add a point.
    press ({ 60.0f, 60.0f });
    EXPECT_TRUE (editor.isReadOnly());
    EXPECT_EQ (envelope.size(), 3);

    editor.mouseDoubleClick (event ({ 110.0f, 10.0f }, {}, 2));
    EXPECT_EQ (envelope.size(), 3);

    // The select tool makes a pressed editor editable.
    TestApplication::get().setToolMode (0);
    // One press does both: it lifts the read-only state and adds the point.
    press ({ 60.0f, 60.0f });
    EXPECT_FALSE (editor.isReadOnly());
    EXPECT_EQ (envelope.size(), 4);
}

TEST_F (EditorUnderMouse, TheRightButtonEditsNothingAndGoesToTheOwnerForItsMenu)
{
    struct Owner : juce::Component
    {
        void mouseDown (const juce::MouseEvent& e) override { presses.push_back (e.position); }
        std::vector<juce::Point<float>> presses;
    } owner;

    owner.setSize (300, 200);
    owner.addAndMakeVisible (editor);
    editor.setTopLeftPosition (20, 30);

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    // On the curve, on a point, and on a point with Ctrl held: nothing changes.
    for (auto at : { juce::Point<float> (60.0f, 60.0f), juce::Point<float> (110.0f, 10.0f) })
        for (auto mods : { right, right.withFlags (juce::ModifierKeys::ctrlModifier) })
        {
            // Two places with two modifier sets give the four presses the owner must receive.
            press (at, mods);
            drag (at + juce::Point<float> (30.0f, 30.0f));
            EXPECT_EQ (points(), (std::vector<std::pair<double, double>> { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.5 } }))
                << at.toString();
        }

    ASSERT_EQ (owner.presses.size(), 4u);
    // The editor stands at (20, 30) in its owner, so its (60, 60) is the owner's (80, 90).
    EXPECT_EQ (owner.presses.front(), juce::Point<float> (80.0f, 90.0f)) << "in the owner's pixels";

    // The editor belongs to the fixture and outlives this local owner, so it is detached first.
    owner.removeChildComponent (&editor);
}

TEST_F (EditorUnderMouse, PaintsTheCurveAndTheHandles)
{
    const auto screenshot = [this] (int interpolation, bool readOnly)
    {
        // Both settings stay in force after the call, so each screenshot names its own.
        envelope.setInterpolation (interpolation);
        editor.setReadOnly (readOnly);
        juce::Image image (juce::Image::ARGB, 220, 120, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        editor.paintEntireComponent (g, false);
        return image;
    };

    for (int mode : { 0, 1, 2 })
    {
        const auto image = screenshot (mode, false);
        // A handle (pale violet red inside, green rim) on the middle point at (110, 10).
        EXPECT_EQ (image.getPixelAt (110, 10), juce::Colours::palevioletred) << mode;
        // The curve reaches the right margin at the last value (y 60).
        EXPECT_GT (image.getPixelAt (205, 60).getBrightness(), 0.3f) << mode;
    }

    const auto readOnly = screenshot (1, true);
    // The curve itself peaks here, so the pixel need not be black; it just must not show the
    // handle's fill.
    EXPECT_NE (readOnly.getPixelAt (110, 10), juce::Colours::palevioletred);
    EXPECT_NE (readOnly.getPixelAt (110, 11), juce::Colours::palevioletred);

    // Step mode holds the first value until the middle point.
    const auto step = screenshot (0, true);
    EXPECT_GT (step.getPixelAt (60, 110).getBrightness(), 0.3f);
    // A linear curve would cross this pixel, with 0.5 at t 0.25.
    EXPECT_LT (step.getPixelAt (60, 60).getBrightness(), 0.1f);

    // Written for a look at it.
    if (auto dir = juce::File::getCurrentWorkingDirectory(); dir.isDirectory())
    {
        juce::FileOutputStream out (dir.getChildFile ("envelope-editor.png"));
        if (out.openedOk())
        {
            // The stream opens an existing file at its end. Without rewinding and truncating, a
            // new picture would be appended to the old one.
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (screenshot (2, false), out);
        }
    }
}
