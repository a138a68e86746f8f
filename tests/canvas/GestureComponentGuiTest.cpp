#include "CanvasFixture.h"

#include "canvas/EnvelopeEditor.h"
#include "engine/analysis/AudioMosaic.h"

#include <map>
#include <sys/stat.h>

namespace
{
using P = juce::Point<float>;

const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);
} // namespace

/**
    Gestures on the canvas in the select tool: the canvas shows 0 to 10 s over
    its 1000 pixels and 40 to 80 midics over its 400 (100 pixels a second, 10
    a midic). Gesture a: 1 to 2 s over 50 to 53 midics; b: 5 to 6 s over 60 to
    63; c: 8 to 9 s over 45 to 48.
*/
class GesturesOnCanvas : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        show ({ 0.0f, 40.0f, 10.0f, 40.0f });
        a = draw ({ { 1.0f, 50.0f }, { 2.0f, 53.0f } });
        b = draw ({ { 5.0f, 60.0f }, { 6.0f, 63.0f } });
        c = draw ({ { 8.0f, 45.0f }, { 9.0f, 48.0f } });
        nextTransaction();
    }

    void nextTransaction() { mediator->getUndoManager().beginNewTransaction(); }

    /** A drag of a gesture by whole pixels, from a point inside it. The
        pointer's positions are given to the gesture as the framework does,
        in its own pixels where it stands at each event. */
    void dragGesture (Gesture* gesture, P by, juce::ModifierKeys mods = {})
    {
        const P start = gesture->getPosition().toFloat() + P (30.0f, (float) gesture->getHeight() / 2.0f);
        const auto local = [gesture] (P onCanvas) { return onCanvas - gesture->getPosition().toFloat(); };
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);

        gesture->mouseDown (mouseEvent (*gesture, local (start), local (start), held, false));

        for (auto to : { start + by / 2.0f, start + by })
            gesture->mouseDrag (mouseEvent (*gesture, local (to), local (start), held, true));

        gesture->mouseUp (mouseEvent (*gesture, local (start + by), local (start), mods, by != P()));
    }

    /** Every gesture stands on the screen where its times and pitches put it. */
    void expectScreenMatchesModel (const std::string& what)
    {
        for (auto* gesture : mediator->getGestures())
        {
            const auto onScreen = gesture->getBounds();
            gesture->updateBounds();
            EXPECT_EQ (onScreen, gesture->getBounds()) << what << ": " << gesture->getDisplayName();
        }
    }

    void lasso (P from, std::initializer_list<P> through)
    {
        TestApplication::get().setToolMode (0);
        press (*canvas, from);

        for (auto p : through)
            dragTo (p);

        releaseAt (*(through.end() - 1));
    }

    std::vector<Gesture*> marked() const
    {
        std::vector<Gesture*> result;

        for (auto* gesture : mediator->getGestures())
            if (gesture->isLassoSelected())
                result.push_back (gesture);

        return result;
    }

    std::vector<Gesture*> selection() const
    {
        const auto& items = canvas->getLassoSelection().getItemArray();
        return { items.begin(), items.end() };
    }

    Gesture *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F (GesturesOnCanvas, EachGestureStandsOverItsTimeSpanAndPitchRange)
{
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (90, 260, 120, 50));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (490, 160, 120, 50));

    // The reference case: 3 s long from 2 s over 55 to 65 midics.
    auto* d = draw ({ { 2.0f, 55.0f }, { 5.0f, 65.0f } });
    EXPECT_EQ (d->getBounds(), juce::Rectangle<int> (190, 140, 320, 120));

    // A view change places them again, once, from the message loop.
    area->setVisibleRectangle ({ 1.0f, 40.0f, 10.0f, 40.0f });
    EXPECT_EQ (a->getX(), 90);
    MessagePump::until ([this] { return a->getX() == -10; });
    EXPECT_EQ (a->getX(), -10);

    // Gestures let drawing and navigating through to the canvas.
    for (int tool : { 0, 1, 2 })
    {
        TestApplication::get().setToolMode (tool);
        EXPECT_EQ (d->hitTest (60, 60), tool == 0) << tool;
    }
}

TEST_F (GesturesOnCanvas, TheLassoTakesWhollyInsideGesturesAndMarksExactlyItsSelection)
{
    // Around a only; b is cut by the lasso's edge.
    lasso ({ 50.0f, 100.0f }, { { 300.0f, 350.0f }, { 550.0f, 350.0f } });
    EXPECT_EQ (selection(), (std::vector<Gesture*> { a }));
    EXPECT_EQ (marked(), selection());

    // Grown over a and b, then shrunk back over a: b lets go of its mark too.
    lasso ({ 50.0f, 100.0f }, { { 700.0f, 350.0f }, { 300.0f, 350.0f } });
    EXPECT_EQ (selection(), (std::vector<Gesture*> { a }));
    EXPECT_EQ (marked(), selection());

    // A press on a gesture outside the selection empties it.
    lasso ({ 50.0f, 100.0f }, { { 700.0f, 350.0f } });
    EXPECT_EQ (marked().size(), 2u);
    press (*c, { 30.0f, 25.0f });
    releaseAt ({ 30.0f, 25.0f });
    EXPECT_TRUE (selection().empty());
    EXPECT_TRUE (marked().empty());
    EXPECT_EQ (mediator->getSelectedGesture(), c);

    // A gesture that goes leaves the selection with it.
    lasso ({ 50.0f, 100.0f }, { { 700.0f, 350.0f } });
    mediator->setSelectedGesture (b);
    mediator->deleteSelectedGesture();
    EXPECT_EQ (selection(), (std::vector<Gesture*> { a }));
}

TEST_F (GesturesOnCanvas, TheLassoSelectionTellsOfEachChangeAndLetsGoOfManyAtOnce)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } counter;

    auto& set = canvas->getLassoSelection();
    set.addChangeListener (&counter);
    const auto changesAfter = [&counter] (std::function<void()> action)
    {
        counter.changes = 0;
        action();
        MessagePump::deliverPosted();
        return counter.changes;
    };

    // Over all three, in the project's order whatever the lasso's direction.
    EXPECT_EQ (changesAfter ([this] { lasso ({ 995.0f, 395.0f }, { { 5.0f, 5.0f } }); }), 1);
    EXPECT_EQ (selection(), (std::vector<Gesture*> { a, b, c }));

    // The same again changes nothing; letting go of gestures not in it neither.
    EXPECT_EQ (changesAfter ([&set, this] { set.setItems ({ a, b, c }); }), 0);
    EXPECT_EQ (changesAfter ([&set] { set.deselect (juce::Array<Gesture*>()); }), 0);

    // Two of three let go at once: the one left keeps its place and its mark.
    EXPECT_EQ (changesAfter ([&set, this] { set.deselect (juce::Array<Gesture*> { c, a }); }), 1);
    EXPECT_EQ (selection(), (std::vector<Gesture*> { b }));
    EXPECT_EQ (marked(), selection());
    EXPECT_TRUE (set.isSelected (b));
    EXPECT_FALSE (set.isSelected (a));

    // A new list replaces it: the old ones unmarked, the new ones in order, a
    // repeat counted once.
    EXPECT_EQ (changesAfter ([&set, this] { set.setItems ({ c, a, c }); }), 1);
    EXPECT_EQ (selection(), (std::vector<Gesture*> { c, a }));
    EXPECT_EQ (marked(), (std::vector<Gesture*> { a, c }));

    EXPECT_EQ (changesAfter ([&set] { set.deselectAll(); }), 1);
    EXPECT_TRUE (marked().empty());
    set.removeChangeListener (&counter);
}

TEST_F (GesturesOnCanvas, GesturesBroughtBackByUndoCanBePointedAtSelectedMovedResizedAndEdited)
{
    // Undo brings back new objects: the fixture's pointers are found again by UUID.
    const auto uuid = a->getUuid(), uuidOfB = b->getUuid();
    nextTransaction();
    mediator->clearGestures();
    nextTransaction();
    mediator->getUndoManager().undo();
    mediator->getUndoManager().redo();
    ASSERT_EQ (numGestures(), 0);
    mediator->getUndoManager().undo();
    ASSERT_EQ (numGestures(), 3);
    MessagePump::deliverPosted();
    nextTransaction();

    a = mediator->findGestureByUuid (uuid);
    b = mediator->findGestureByUuid (uuidOfB);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (a->getParentComponent(), canvas);
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (90, 260, 120, 50));
    EXPECT_FALSE (a->hasEditingParts());

    // Pointed at: the border and the amplitude curve show.
    TestApplication::get().setToolMode (0);
    a->mouseEnter (mouseEvent (*a, { 30.0f, 25.0f }, { 30.0f, 25.0f }, {}, false));
    ASSERT_TRUE (a->hasEditingParts());
    a->mouseExit (mouseEvent (*a, { -5.0f, 25.0f }, { -5.0f, 25.0f }, {}, false));

    // Pressed: the project's selected gesture, with editable curves.
    press (*a, { 30.0f, 25.0f });
    releaseAt ({ 30.0f, 25.0f });
    EXPECT_EQ (mediator->getSelectedGesture(), a);
    EXPECT_FALSE (a->getPitchEditor()->isReadOnly());

    // Moved by a drag, 1 s later and 4 midics up.
    dragGesture (a, { 100.0f, -40.0f });
    EXPECT_NEAR (a->getCueTime(), 2.0, 1e-4);
    EXPECT_NEAR (a->getMinMidics(), 54.0, 1e-4);
    expectScreenMatchesModel ("moved after the undo");

    // Resized by its border to 2 s (100 pixels a second).
    juce::Component* border = nullptr;

    for (auto* child : a->getChildren())
        if (dynamic_cast<juce::ResizableBorderComponent*> (child) != nullptr)
            border = child;

    ASSERT_NE (border, nullptr);
    const P edge { (float) a->getWidth() - 2.0f, 20.0f }, to = edge + P (100.0f, 0.0f);
    border->mouseDown (mouseEvent (*border, edge, edge, juce::ModifierKeys::leftButtonModifier, false));
    border->mouseDrag (mouseEvent (*border, to, edge, juce::ModifierKeys::leftButtonModifier, true));
    border->mouseUp (mouseEvent (*border, to, edge, {}, true));
    MessagePump::until ([this] { return std::abs (a->getCueLength() - 2.0) <= 1e-6; });
    EXPECT_NEAR (a->getCueLength(), 2.0, 1e-6);

    // Its amplitude curve edited through its editor: the tree follows.
    a->getAmplitudeEnvelope().movePoint (0, 0.0, 0.5);
    a->getAmplitudeEditor()->sendChangeMessage();
    MessagePump::until ([this] { return (double) a->getState().getChildWithName (IDs::Amplitude).getChild (0)[IDs::value] == 0.5; });
    EXPECT_DOUBLE_EQ ((double) a->getState().getChildWithName (IDs::Amplitude).getChild (0)[IDs::value], 0.5);

    // And a lasso takes exactly the gestures wholly inside it.
    lasso ({ 50.0f, 100.0f }, { { 700.0f, 350.0f } });
    EXPECT_EQ (selection().size(), 2u);
    EXPECT_TRUE (canvas->getLassoSelection().isSelected (b));
}

TEST_F (GesturesOnCanvas, GesturesLeavingTogetherLeaveTheCanvasAndTheLassoAndComeBackWithUndo)
{
    const auto onCanvas = [this]
    {
        std::vector<Gesture*> shown;

        for (auto* child : canvas->getChildren())
            if (auto* gesture = dynamic_cast<Gesture*> (child); gesture != nullptr && gesture->isVisible())
                shown.push_back (gesture);

        return shown;
    };

    // Two of three go in one operation, one of them lassoed with b.
    lasso ({ 50.0f, 100.0f }, { { 700.0f, 350.0f } });
    ASSERT_EQ (selection(), (std::vector<Gesture*> { a, b }));
    mediator->deleteGestures ({ a, c });
    EXPECT_EQ (selection(), (std::vector<Gesture*> { b }));
    EXPECT_EQ (marked(), selection());
    EXPECT_EQ (onCanvas(), (std::vector<Gesture*> { b }));

    nextTransaction();
    mediator->getUndoManager().undo();
    EXPECT_EQ (onCanvas().size(), 3u);
    expectScreenMatchesModel ("undone deletion");

    // The whole canvas lassoed, then cleared: nothing stays marked or shown.
    lasso ({ 5.0f, 5.0f }, { { 995.0f, 395.0f } });
    ASSERT_EQ (selection().size(), 3u);
    nextTransaction();
    mediator->clearGestures();
    EXPECT_TRUE (selection().empty());
    EXPECT_TRUE (onCanvas().empty());

    nextTransaction();
    mediator->getUndoManager().undo();
    EXPECT_EQ (onCanvas().size(), 3u);
    EXPECT_TRUE (selection().empty());
    EXPECT_TRUE (marked().empty());
}

TEST_F (GesturesOnCanvas, MovesAloneByGroupOrByLassoAgreeOnScreenAndInTheTreeAndUndo)
{
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        std::vector<Gesture*> moved;
    };

    const Case cases[] = {
        { "alone", [] {}, { a } },
        { "its group", [this] { a->setGroup (1); c->setGroup (1); }, { a, c } },
        { "the lasso selection, before the group", [this] {
              a->setGroup (1); c->setGroup (1);
              lasso ({ 50.0f, 100.0f }, { { 700.0f, 350.0f } });   // a and b
          }, { a, b } },
    };

    for (auto& c_ : cases)
    {
        c_.prepare();
        nextTransaction();

        std::map<Gesture*, std::pair<double, double>> before;
        for (auto* g : mediator->getGestures())
            before[g] = { g->getCueTime(), g->getMinMidics() };

        // 100 pixels right and 40 up: 1 s later, 4 midics higher.
        TestApplication::get().setToolMode (0);
        dragGesture (a, { 100.0f, -40.0f });

        for (auto* g : mediator->getGestures())
        {
            const bool moves = std::find (c_.moved.begin(), c_.moved.end(), g) != c_.moved.end();
            EXPECT_NEAR (g->getCueTime(), before[g].first + (moves ? 1.0 : 0.0), 1e-4) << c_.what << " " << g->getDisplayName();
            EXPECT_NEAR (g->getMinMidics(), before[g].second + (moves ? 4.0 : 0.0), 1e-4) << c_.what << " " << g->getDisplayName();
        }

        expectScreenMatchesModel (c_.what);

        // One undo step takes the whole move back.
        nextTransaction();
        mediator->getUndoManager().undo();

        for (auto* g : mediator->getGestures())
        {
            EXPECT_NEAR (g->getCueTime(), before[g].first, 1e-9) << c_.what << " undone";
            EXPECT_NEAR (g->getMinMidics(), before[g].second, 1e-9) << c_.what << " undone";
        }

        for (auto* g : mediator->getGestures())
            g->setGroup (0);

        canvas->getLassoSelection().deselectAll();
        nextTransaction();
    }
}

TEST_F (GesturesOnCanvas, MovesStopAtTheEndsOfTheTimeAxisAndAGroupKeepsItsShape)
{
    // Dragged 9 s left from the start of the axis, or 9 s right at its end
    // (the gestures and the view 3590 s later): whatever moves stops where
    // its first start reaches 0 s or its last end 3600 s.
    struct Case
    {
        const char* what;
        double offset;                     // where the gestures and the view stand
        std::function<void()> prepare;
        float by;                          // pixels, 100 a second
        std::map<char, double> moved;      // seconds each gesture moves
    };

    const auto group = [this] { a->setGroup (1); c->setGroup (1); };
    const auto lassoAB = [this] { lasso ({ 50.0f, 100.0f }, { { 700.0f, 350.0f } }); };

    const Case cases[] = {
        { "alone, left", 0.0, [] {}, -900.0f, { { 'a', -1.0 } } },
        { "its group, left", 0.0, group, -900.0f, { { 'a', -1.0 }, { 'c', -1.0 } } },
        { "the lasso, left", 0.0, lassoAB, -900.0f, { { 'a', -1.0 }, { 'b', -1.0 } } },
        { "alone, right", 3590.0, [] {}, 900.0f, { { 'a', 8.0 } } },
        { "its group, right", 3590.0, group, 900.0f, { { 'a', 1.0 }, { 'c', 1.0 } } },
        { "the lasso, right", 3590.0, lassoAB, 900.0f, { { 'a', 4.0 }, { 'b', 4.0 } } },
    };

    const std::map<char, Gesture*> gestures { { 'a', a }, { 'b', b }, { 'c', c } };
    const std::map<char, double> starts { { 'a', 1.0 }, { 'b', 5.0 }, { 'c', 8.0 } };

    for (auto& c_ : cases)
    {
        SCOPED_TRACE (c_.what);

        for (auto [name, gesture] : gestures)
        {
            gesture->getState().setProperty (IDs::CueTime, starts.at (name) + c_.offset, nullptr);
            gesture->setGroup (0);
        }

        canvas->getLassoSelection().deselectAll();
        show ({ (float) c_.offset, 40.0f, 10.0f, 40.0f });
        c_.prepare();
        nextTransaction();

        std::map<char, double> pitches;
        for (auto [name, gesture] : gestures)
            pitches[name] = gesture->getMinMidics();

        TestApplication::get().setToolMode (0);
        dragGesture (a, { c_.by, 0.0f });

        for (auto [name, gesture] : gestures)
        {
            const double moved = c_.moved.count (name) != 0 ? c_.moved.at (name) : 0.0;
            EXPECT_NEAR (gesture->getCueTime(), starts.at (name) + c_.offset + moved, 1e-3) << name;
            EXPECT_GE (gesture->getCueTime(), 0.0) << name;
            EXPECT_LE (gesture->getCueTime() + gesture->getCueLength(), 3600.0 + 1e-9) << name;
            EXPECT_NEAR (gesture->getMinMidics(), pitches[name], 1e-3) << name;
        }

        expectScreenMatchesModel (c_.what);
    }
}

TEST_F (GesturesOnCanvas, AShortDragMovesNothingAndAnAltDragLeavesACopyBehind)
{
    const auto bounds = a->getBounds();
    const int undoable = mediator->getUndoManager().getNumActionsInCurrentTransaction();
    TestApplication::get().setToolMode (0);

    // 8.5 pixels is not a move, with Alt held or not: nothing moves, no copy
    // is left under the gesture, the tree is not touched.
    for (auto mods : { juce::ModifierKeys(), alt })
    {
        dragGesture (a, { 6.0f, -6.0f }, mods);

        EXPECT_DOUBLE_EQ (a->getCueTime(), 1.0) << mods.isAltDown();
        EXPECT_EQ (a->getBounds(), bounds) << mods.isAltDown();
        EXPECT_EQ (numGestures(), 3) << mods.isAltDown();
        EXPECT_EQ (mediator->getUndoManager().getNumActionsInCurrentTransaction(), undoable) << mods.isAltDown();
    }

    dragGesture (a, { 200.0f, 0.0f }, alt);
    ASSERT_EQ (numGestures(), 4);
    auto* copy = mediator->getGestures().getLast();
    EXPECT_DOUBLE_EQ (copy->getCueTime(), 1.0);
    EXPECT_DOUBLE_EQ (copy->getMinMidics(), a->getMinMidics());
    EXPECT_NE (copy->getDisplayName(), a->getDisplayName());
    EXPECT_NE (copy->getUuid(), a->getUuid());
    EXPECT_NEAR (a->getCueTime(), 3.0, 1e-4);
    EXPECT_EQ (mediator->getSelectedGesture(), a);
    EXPECT_EQ (copy->getParentComponent(), canvas);
    expectScreenMatchesModel ("after the copy");
}

TEST_F (GesturesOnCanvas, APressOnEmptyCanvasLeavesNothingSelectedAndAPressOnAGestureAlwaysSelectsIt)
{
    TestApplication::get().setToolMode (0);
    const auto click = [this] (juce::Component& target, P at)
    {
        press (target, at);
        releaseAt (at);
    };

    for (int round = 0; round < 2; ++round)
    {
        click (*a, { 30.0f, 25.0f });
        EXPECT_EQ (mediator->getSelectedGesture(), a) << round;
        EXPECT_TRUE (a->isSelected()) << round;

        click (*canvas, { 400.0f, 380.0f });   // where no gesture stands
        ASSERT_EQ (mediator->getSelectedGesture(), nullptr) << round;
        EXPECT_FALSE (a->isSelected()) << round;
    }

    // Deleting with nothing selected deletes nothing.
    mediator->deleteSelectedGesture();
    EXPECT_EQ (numGestures(), 3);

    // Pressed again, the gesture is the one deleted.
    click (*a, { 30.0f, 25.0f });
    mediator->deleteSelectedGesture();
    EXPECT_EQ (numGestures(), 2);
    EXPECT_EQ (mediator->findGestureByUuid (b->getUuid()), b);
}

TEST_F (GesturesOnCanvas, TheBorderResizesToAPositiveDurationAndAnUnmovedBorderChangesNothing)
{
    // The pointer comes over the gesture: its border is there to take.
    a->mouseEnter (mouseEvent (*a, { 30.0f, 25.0f }, { 30.0f, 25.0f }, {}, false));

    auto* border = [this]
    {
        for (auto* child : a->getChildren())
            if (dynamic_cast<juce::ResizableBorderComponent*> (child) != nullptr)
                return child;

        return (juce::Component*) nullptr;
    }();

    ASSERT_NE (border, nullptr);

    // Drags the border's right edge to give the gesture a width in pixels.
    const auto resizeTo = [this, border] (int width)
    {
        a->updateBounds();
        const P edge { (float) a->getWidth() - 2.0f, 20.0f };
        const P to = edge + P ((float) (width - a->getWidth()), 0.0f);
        border->mouseDown (mouseEvent (*border, edge, edge, juce::ModifierKeys::leftButtonModifier, false));

        if (to != edge)
            border->mouseDrag (mouseEvent (*border, to, edge, juce::ModifierKeys::leftButtonModifier, true));

        border->mouseUp (mouseEvent (*border, to, edge, {}, to != edge));
        MessagePump::deliverPosted();
    };

    // 120 pixels (1 s) wide with its margins; 100 pixels a second. One undo
    // step takes a resize back.
    resizeTo (220);
    EXPECT_DOUBLE_EQ (a->getCueLength(), 2.0);
    nextTransaction();
    mediator->getUndoManager().undo();
    EXPECT_DOUBLE_EQ (a->getCueLength(), 1.0);

    struct Case { int width; double length; };

    for (auto c_ : { Case { 170, 1.5 }, Case { 21, 0.01 }, Case { 5, 0.01 }, Case { -40, 0.01 } })
    {
        resizeTo (c_.width);
        EXPECT_GT (a->getCueLength(), 0.0) << c_.width;
        EXPECT_NEAR (a->getCueLength(), c_.length, 1e-6) << c_.width;
        EXPECT_GE (a->getWidth(), 21) << c_.width;
    }

    // Released where it was pressed: the stored duration stays as it is.
    a->getState().setProperty (IDs::CueLength, 1.234567, nullptr);
    resizeTo (a->getWidth());
    EXPECT_DOUBLE_EQ (a->getCueLength(), 1.234567);
}

TEST_F (GesturesOnCanvas, AResizeStopsAtTheEndOfTheTimeAxis)
{
    // a from 3591 s to 3592 s, on a view of 3590 s to 3600 s.
    a->getState().setProperty (IDs::CueTime, 3591.0, nullptr);
    show ({ 3590.0f, 40.0f, 10.0f, 40.0f });
    a->mouseEnter (mouseEvent (*a, { 30.0f, 25.0f }, { 30.0f, 25.0f }, {}, false));

    juce::Component* border = nullptr;

    for (auto* child : a->getChildren())
        if (dynamic_cast<juce::ResizableBorderComponent*> (child) != nullptr)
            border = child;

    ASSERT_NE (border, nullptr);

    // The border dragged 20 s to the right: the gesture stops at 3600 s, on
    // the screen while dragging and in the tree.
    const P edge { (float) a->getWidth() - 2.0f, 20.0f };
    const P to = edge + P (2000.0f, 0.0f);
    border->mouseDown (mouseEvent (*border, edge, edge, juce::ModifierKeys::leftButtonModifier, false));
    border->mouseDrag (mouseEvent (*border, to, edge, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_EQ (a->getRight() - Gesture::margin, 1000) << "the gesture's end stands on the end of the axis";
    border->mouseUp (mouseEvent (*border, to, edge, {}, true));
    MessagePump::deliverPosted();

    EXPECT_NEAR (a->getCueTime() + a->getCueLength(), 3600.0, 1e-3);
    EXPECT_LE (a->getCueTime() + a->getCueLength(), 3600.0 + 1e-9);

    // On the whole axis one pixel is 3.6 s: even the narrowest width stands
    // for no more than what is left of the axis.
    a->getState().setProperty (IDs::CueTime, 3599.5, nullptr);
    show ({ 0.0f, 40.0f, 3600.0f, 40.0f });
    EXPECT_NEAR (a->getDurationForWidth (2 * Gesture::margin + 1), 0.5, 1e-9);
}

TEST_F (GesturesOnCanvas, GroupsAreMadeFromTheLassoAndBrokenUndoably)
{
    auto* d = draw ({ { 3.0f, 70.0f }, { 4.0f, 72.0f } });
    auto* e = draw ({ { 9.5f, 75.0f }, { 9.9f, 77.0f } });
    d->setGroup (1);
    e->setGroup (2);
    nextTransaction();

    // Over a, b, c and d, not e: a, b and c take group 3, d stays in 1.
    lasso ({ 50.0f, 0.0f }, { { 950.0f, 390.0f } });
    ASSERT_EQ (selection().size(), 4u);
    a->performMenuItem (Gesture::createGroupItem, 0);

    EXPECT_EQ (a->getGroup(), 3);
    EXPECT_EQ (b->getGroup(), 3);
    EXPECT_EQ (c->getGroup(), 3);
    EXPECT_EQ (d->getGroup(), 1);
    EXPECT_EQ (e->getGroup(), 2);

    nextTransaction();
    b->performMenuItem (Gesture::breakGroupItem, 0);
    EXPECT_EQ (a->getGroup() + b->getGroup() + c->getGroup(), 0);
    EXPECT_EQ (d->getGroup(), 1);

    nextTransaction();
    mediator->getUndoManager().undo();
    EXPECT_EQ (a->getGroup() + b->getGroup() + c->getGroup(), 9);
    mediator->getUndoManager().undo();
    EXPECT_EQ (a->getGroup() + b->getGroup() + c->getGroup(), 0);

    // The menus: four items after a right-button press, three after Ctrl.
    EXPECT_EQ (a->createMenu (true).getNumItems(), 4);
    EXPECT_EQ (a->createMenu (false).getNumItems(), 3);

    a->performMenuItem (Gesture::editItem, 0);
    EXPECT_TRUE (a->isSelected());
    EXPECT_FALSE (a->getPitchEditor()->isReadOnly());
}

TEST_F (GesturesOnCanvas, AssigningToATrackTakesTheLassoSelectionAlongUndoably)
{
    addReadyTrack (0);
    addReadyTrack (1);
    addReadyTrack (2);
    nextTransaction();

    a->performMenuItem (Gesture::assignToTrackItem, 1);
    EXPECT_EQ (a->getAssignedTrack(), 1);
    EXPECT_EQ ((int) a->getState()[IDs::AssignedTrack], 1);
    EXPECT_EQ (b->getAssignedTrack(), 0);

    lasso ({ 50.0f, 100.0f }, { { 700.0f, 350.0f } });   // a and b
    nextTransaction();
    c->performMenuItem (Gesture::assignToTrackItem, 2);
    EXPECT_EQ (a->getAssignedTrack(), 2);
    EXPECT_EQ (b->getAssignedTrack(), 2);
    EXPECT_EQ (c->getAssignedTrack(), 0);

    nextTransaction();
    mediator->getUndoManager().undo();
    EXPECT_EQ ((int) a->getState()[IDs::AssignedTrack], 1);
    EXPECT_EQ ((int) b->getState()[IDs::AssignedTrack], 0);

    // The voices follow the undo: they sound on the tracks the tree names.
    EXPECT_EQ (a->getAssignedTrack(), 1);
    EXPECT_EQ (b->getAssignedTrack(), 0);
}

TEST_F (GesturesOnCanvas, OnlySoundFilesOfTheLibrariesMayBeDroppedOnAGesture)
{
    const auto factory = QltAssetManager::getFactorySoundsDirectory();
    const auto tone = factory.getChildFile ("Tones/Tone.wav");
    tone.getParentDirectory().createDirectory();
    {
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> silence (1, 4410);
        silence.clear();
        auto stream = tone.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (silence, 0, 4410);
    }

    const auto outside = scratch.getFolder ("elsewhere").getChildFile ("Tone.wav");
    outside.getParentDirectory().createDirectory();
    tone.copyFileTo (outside);
    const auto notes = factory.getChildFile ("Tones/Notes.txt");
    notes.replaceWithText ("not a sound");
    const auto pipe = factory.getChildFile ("Tones/Pipe.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case { juce::String description; bool accepted; };

    const Case cases[] = {
        { tone.getFullPathName(), true },
        { "%gesture:" + b->getUuid().toString(), false },
        { "%group:1", false },
        { "Dragged from FileTreeView", false },
        { outside.getFullPathName(), false },
        { notes.getFullPathName(), false },
        { pipe.getFullPathName(), false },
        { factory.getFullPathName() + "/Tones/../../elsewhere/Tone.wav", false },
        { factory.getChildFile ("Tones/Missing.wav").getFullPathName(), false },
        { "Tones/Tone.wav", false },
    };

    for (auto& c_ : cases)
    {
        const juce::DragAndDropTarget::SourceDetails details (c_.description, nullptr, { 10, 10 });
        EXPECT_EQ (a->isInterestedInDragSource (details), c_.accepted) << c_.description;

        nextTransaction();
        a->itemDropped (details);
        EXPECT_EQ (a->getOriginalFile(), c_.accepted ? "Tones/Tone.wav" : "Basic/Sine.txt") << c_.description;

        if (c_.accepted)
            mediator->getUndoManager().undo();
    }

    // The drop makes the gesture play the sound; an undo gives it its oscillator back.
    nextTransaction();
    a->itemDropped ({ tone.getFullPathName(), nullptr, { 10, 10 } });
    EXPECT_EQ (a->getSynthMethod(), "ResynthFromSampleV2");
    EXPECT_EQ (a->getState()[IDs::OriginalLocation].toString(), "Factory");
    ASSERT_NE (a->getAudioMosaic(), nullptr);
    EXPECT_TRUE (a->getAudioMosaic()->getPath().endsWith ("Tones/Tone.wav"));

    nextTransaction();
    mediator->getUndoManager().undo();
    EXPECT_EQ (a->getSynthMethod(), "BasicOscillator");
    EXPECT_EQ (a->getOriginalFile(), "Basic/Sine.txt");
    EXPECT_EQ (a->getAudioMosaic(), nullptr);
}
