/*
 * Checks how a gesture list turns groups into rows, and how edits, clicks and drags on those rows
 * reach the project. The model is first driven alone with hand-made group maps, its rows read back
 * through lookUpRow. The remaining tests build a real list on the fixture's mediator, change the
 * project or a row component, pump messages until the rows follow, and then assert. They share one
 * starting layout of four rows: two folded headers followed by two ungrouped gestures, so row
 * numbers in a test hold only until it folds, regroups or adds something.
 */
#include "CanvasFixture.h"

#include "canvas/GestureList.h"

namespace
{
using Model = GestureList::GestureListModel;
using Row = Model::Row;

// Reads the first count rows back through lookUpRow, so that a whole listing can be compared with
// one expected vector.
std::vector<Row> rowsOf (const Model& model, int count)
{
    std::vector<Row> rows;

    for (int r = 0; r < count; ++r)
    {
        // The filler is no valid row: if lookUpRow left its argument alone, the -99 pair would
        // show in the comparison instead of passing for a row.
        Row row { -99, -99 };
        model.lookUpRow (r, row);
        rows.push_back (row);
    }

    return rows;
}
} // namespace

TEST (GestureListRows, FollowTheGroupsTheirFoldingAndTheLookUp)
{
    // No project stands behind this model; its rows come solely from the maps given to setGroups.
    Model model (nullptr);
    // A row is a group and a gesture index, with -1 as the index of a header. So { 2, 3 } is
    // gesture 3 inside group 2, and { 0, 4 } is ungrouped gesture 4.
    const Row header2 { 2, -1 }, header5 { 5, -1 };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        std::vector<Row> rows;
    };

    // The map iterates as -1, 0, 2, 5, while the expected rows run 2, 5, 0. The model therefore
    // has to move group 0 to the end and not just follow the map.
    const std::map<int, std::vector<int>> project {
        { 2, { 0, 2, 3 } }, { 5, { 1 } }, { 0, { 4, 5 } }, { -1, { 6 } },
    };

    // The steps act on one model in sequence, each starting from the folding the one before left,
    // so they can't be reordered or run alone.
    const Step steps[] = {
        { "no gestures, no rows", [&] { model.setGroups ({}); }, {} },
        { "folded groups: their headers, then the ungrouped gestures; negative groups hidden",
          [&] { model.setGroups (project); }, { header2, header5, { 0, 4 }, { 0, 5 } } },
        { "group 2 unfolded", [&] { EXPECT_TRUE (model.toggleGroup (2)); },
          { header2, { 2, 0 }, { 2, 2 }, { 2, 3 }, header5, { 0, 4 }, { 0, 5 } } },
        { "groups 0 and below never fold", [&] { EXPECT_FALSE (model.toggleGroup (0)); EXPECT_FALSE (model.toggleGroup (-1)); },
          { header2, { 2, 0 }, { 2, 2 }, { 2, 3 }, header5, { 0, 4 }, { 0, 5 } } },
        { "a rebuild keeps the folding and takes the new members",
          [&] { model.setGroups ({ { 2, { 0, 3 } }, { 5, { 1, 2 } } }); }, { header2, { 2, 0 }, { 2, 3 }, header5 } },
        { "a group that disappears and comes back starts folded",
          [&] {
              // Group 2 is still unfolded here. Leaving it out of one rebuild must drop that
              // state, or the next rebuild would list { 2, 0 } under its header.
              model.setGroups ({ { 5, { 1 } } });
              model.setGroups ({ { 2, { 0 } }, { 5, { 1 } } });
          },
          { header2, header5 } },
    };

    for (auto& step : steps)
    {
        step.act();
        EXPECT_EQ (model.getNumRows(), (int) step.rows.size()) << step.what;
        EXPECT_EQ (rowsOf (model, model.getNumRows()), step.rows) << step.what;
    }

    // Rows beyond the list show nothing and leave the answer alone.
    Row untouched { 7, 7 };
    // The last step left two rows, so 2 is the first index past the end.
    EXPECT_FALSE (model.lookUpRow (2, untouched));
    EXPECT_FALSE (model.lookUpRow (-1, untouched));
    EXPECT_EQ (untouched, (Row { 7, 7 }));
    // Row 0 is the header of group 2, which stands for no single gesture.
    EXPECT_EQ (model.getGestureAt (0), nullptr);
}

//==============================================================================
/** A list on a project with gestures in groups 2 and 5 and two of no group. */
class GestureListOnAProject : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();

        for (int i = 0; i < 6; ++i)
        {
            // Start times are 2 apart and pitches rise by 1 per gesture, so a mix-up of two
            // gestures shows: gesture 4 starts at 8 and runs from 64 to 66.
            const auto t = (float) i * 2.0f;
            gestures.push_back (draw ({ { t, 60.0f + (float) i }, { t + 1.0f, 62.0f + (float) i } }));
        }

        for (int i : { 0, 2, 3 })
            gestures[(size_t) i]->setGroup (2);

        gestures[1]->setGroup (5);
        list = std::make_unique<GestureList> (*mediator, DisplaySettings());
        list->setSize (300, 600);
        MessagePump::until ([this] { return list->getModel().getNumRows() == 4; });
    }

    void TearDown() override
    {
        // The list was built on the fixture's mediator, so it goes before the base class tears
        // down.
        list.reset();
        CanvasFixture::TearDown();
    }

    // Fetches the component by row at the time of the call, as a refresh may put another gesture
    // on that row. The row must be one the list currently has a component for.
    GestureList::GestureListModel::ListItem& item (int row)
    {
        auto* found = list->getItemForRow (row);
        EXPECT_NE (found, nullptr) << row;
        return *found;
    }

    // Non-owning, in drawing order; the positions match the gesture indices used in the model's
    // rows.
    std::vector<Gesture*> gestures;
    std::unique_ptr<GestureList> list;
};

TEST_F (GestureListOnAProject, ShowsGroupsWithTheirCountsAndGesturesWithTheirTimes)
{
    auto& model = list->getModel();
    ASSERT_EQ (model.getNumRows(), 4);
    EXPECT_EQ (list->getListBox().getRowHeight(), GestureList::rowHeight);

    EXPECT_EQ (item (0).getLabel().getText(), "Group #2");
    EXPECT_FALSE (item (0).getLabel().isEditableOnSingleClick());
    EXPECT_EQ (item (0).getRightText(), "3 Gestures");
    EXPECT_EQ (item (1).getRightText(), "1 Gesture");
    EXPECT_EQ (item (2).getLabel().getText(), gestures[4]->getDisplayName());
    EXPECT_TRUE (item (2).getLabel().isEditableOnSingleClick());
    EXPECT_EQ (item (2).getRightText(), "8.00 s");

    // Unfolding shows the members indented under their header.
    item (0).toggleGroup();
    // The row count alone is not enough to wait for: row 3 was an ungrouped gesture with its label
    // at 6 before the unfolding, so its move to 16 tells that the component was refreshed too.
    MessagePump::until ([this] {
        auto* member = list->getItemForRow (3);
        return list->getModel().getNumRows() == 7 && member != nullptr && member->getLabel().getX() == 10 + 6;
    });
    ASSERT_EQ (model.getNumRows(), 7);
    EXPECT_EQ (model.getGestureAt (3), gestures[3]);
    EXPECT_EQ (item (3).getLabel().getX(), 10 + 6);
    EXPECT_EQ (item (5).getLabel().getX(), 6) << "ungrouped gestures are not indented";

    // A gesture moved to another group moves in the list; an emptied group goes.
    gestures[1]->setGroup (2);
    // The count can't signal this change, since header 5 goes as { 2, 1 } arrives and the total
    // stays 7. The wait looks for the new row itself.
    MessagePump::until ([&model] {
        const auto rows = rowsOf (model, model.getNumRows());
        return std::find (rows.begin(), rows.end(), Row { 2, 1 }) != rows.end();
    });
    EXPECT_EQ (model.getNumRows(), 7);
    EXPECT_EQ (item (0).getRightText(), "4 Gestures");
    EXPECT_TRUE (model.isExpanded (2));
}

TEST_F (GestureListOnAProject, AnEmptyProjectSaysHowToMakeGestures)
{
    EXPECT_TRUE (list->getEmptyText().isEmpty());

    // A transaction of its own keeps the later undo to the clearing, without taking back the
    // drawing and grouping of the setup.
    mediator->getUndoManager().beginNewTransaction();
    mediator->clearGestures();
    MessagePump::until ([this] { return list->getModel().getNumRows() == 0; });
    EXPECT_EQ (list->getModel().getNumRows(), 0);
    EXPECT_TRUE (list->getEmptyText().contains ("draw")) << list->getEmptyText();

    mediator->getUndoManager().undo();
    MessagePump::until ([this] { return list->getModel().getNumRows() == 4; });
    EXPECT_EQ (list->getModel().getNumRows(), 4);
    EXPECT_TRUE (list->getEmptyText().isEmpty()) << "the rows are back";
}

TEST_F (GestureListOnAProject, APressSelectsAndShowsTheGestureAndAHeaderFoldsOnRelease)
{
    // The view starts at 100 while gesture 4 lies at 8, so selecting it has to move the view for
    // the bounds to intersect.
    show ({ 100.0f, 40.0f, 20.0f, 40.0f });
    item (2).selectGesture();
    EXPECT_EQ (mediator->getSelectedGesture(), gestures[4]);
    EXPECT_TRUE (canvas->getRealBounds().intersects (gestures[4]->getRealBounds()));

    // A header selects nothing.
    item (0).selectGesture();
    EXPECT_EQ (mediator->getSelectedGesture(), gestures[4]);

    // Sends only the release, with the press position { 20, 10 } carried in the event; dx is the
    // horizontal distance between the two.
    const auto release = [&] (GestureList::GestureListModel::ListItem& target, float dx) {
        const auto now = juce::Time::getCurrentTime();
        target.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f + dx, 10.0f }, {},
                                          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, { 20.0f, 10.0f }, now, 1,
                                          dx != 0.0f));
    };

    // A release within 5 pixels of the press folds; a longer move does not.
    release (item (0), 5.0f);
    MessagePump::until ([this] { return list->getModel().isExpanded (2); });
    EXPECT_TRUE (list->getModel().isExpanded (2));
    release (item (0), 6.0f);
    // Nothing is expected to change, so there is no condition to wait for. Delivering what was
    // posted gives a wrong fold the chance to show.
    MessagePump::deliverPosted();
    EXPECT_TRUE (list->getModel().isExpanded (2));

    // Outside a drag-and-drop container nothing starts dragging.
    EXPECT_FALSE (item (0).startDrag());
}

TEST_F (GestureListOnAProject, RenamingInPlaceGoesThroughTheUndoHistory)
{
    auto* gesture = gestures[4];
    const auto before = gesture->getDisplayName();
    mediator->getUndoManager().beginNewTransaction();

    // The synchronous notification reaches the label's listeners before setText returns, so the
    // gesture can be checked without pumping messages.
    item (2).getLabel().setText ("Bell", juce::sendNotificationSync);
    EXPECT_EQ (gesture->getDisplayName(), "Bell");
    EXPECT_EQ (gesture->getState()[IDs::DisplayName].toString(), "Bell");

    mediator->getUndoManager().undo();
    EXPECT_EQ (gesture->getDisplayName(), before);

    // The row shows the name the project holds.
    MessagePump::until ([&] { return item (2).getLabel().getText() == before; });
    EXPECT_EQ (item (2).getLabel().getText(), before);

    mediator->getUndoManager().redo();
    MessagePump::until ([&] { return item (2).getLabel().getText() == "Bell"; });
    EXPECT_EQ (item (2).getLabel().getText(), "Bell");

    // A header's text is no name to change.
    juce::StringArray names;

    for (auto* g : gestures)
        names.add (g->getDisplayName());

    // Sent with the same notification as a real rename, so the header's row has to turn it down
    // itself. The names were taken after the redo, with gesture 4 as "Bell".
    item (0).getLabel().setText ("Renamed", juce::sendNotificationSync);

    for (size_t i = 0; i < gestures.size(); ++i)
        EXPECT_EQ (gestures[i]->getDisplayName(), names[(int) i]);
}

TEST_F (GestureListOnAProject, ANameBeingTypedSurvivesEveryRefreshOfTheList)
{
    // The ungrouped gestures[4] on row 2: its name opened for typing.
    const auto before = gestures[4]->getDisplayName();
    item (2).getLabel().showEditor();
    auto* editor = item (2).getLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("B", false);
    editor->setCaretPosition (1);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        int row;   // where gestures[4] is listed after it
    };

    // The changes add up. The last one removes header 5, leaving header 2, gesture 4 and gesture
    // 5, which is why the edited row moves from 2 to 1.
    const Case cases[] = {
        { "a change message of the project model", [this] { mediator->sendChangeMessage(); }, 2 },
        { "another gesture renamed", [this] { gestures[5]->setDisplayName ("Other"); }, 2 },
        { "a group before it emptied: the row moves up", [this] { gestures[1]->setGroup (2); }, 1 },
    };

    // Grows by one letter per case: "B", "Be" and "Bee" are checked, and "Beee" is what is finally
    // entered.
    juce::String typed ("B");

    for (auto& c : cases)
    {
        c.change();
        MessagePump::deliverPosted();

        auto& label = item (c.row).getLabel();
        ASSERT_EQ (list->getModel().getGestureAt (c.row), gestures[4]) << c.what;
        // Fatal, because the checks below dereference the text editor, which exists only during an
        // edit.
        ASSERT_TRUE (label.isBeingEdited()) << c.what;
        EXPECT_EQ (label.getCurrentTextEditor()->getText(), typed) << c.what;
        EXPECT_EQ (label.getCurrentTextEditor()->getCaretPosition(), typed.length()) << c.what;
        EXPECT_EQ (gestures[4]->getDisplayName(), before) << c.what << ": not given before it is entered";

        // A key typed (off screen no editor has the keyboard, and the label
        // would take a change it hears of as the end of the edit).
        typed << "e";
        label.getCurrentTextEditor()->setText (typed, false);
        label.getCurrentTextEditor()->setCaretPosition (typed.length());
    }

    // Row 2 now holds gesture 5; the editor must have moved with gesture 4 and not stayed with the
    // row.
    EXPECT_FALSE (item (2).getLabel().isBeingEdited()) << "one row types the name";

    // False keeps the typed text rather than discarding it, so this is the moment the name reaches
    // the gesture.
    item (1).getLabel().hideEditor (false);
    EXPECT_EQ (gestures[4]->getDisplayName(), typed);
    EXPECT_EQ (gestures[5]->getDisplayName(), "Other");
}

TEST_F (GestureListOnAProject, DragDescriptionsBringTheirGestureOrGroupBackOnTheCanvases)
{
    auto& model = list->getModel();
    show ({ 0.0f, 40.0f, 20.0f, 40.0f });

    const auto gestureText = model.getDragDescription (2);
    EXPECT_EQ (gestureText, "%gesture:" + gestures[4]->getUuid().toString());
    // Nine characters of prefix and the 32 hex digits of the UUID.
    EXPECT_EQ (gestureText.length(), 9 + 32);
    EXPECT_EQ (model.getDragDescription (0), "%group:2");
    EXPECT_EQ (model.getDragDescription (99), "");

    const int before = numGestures();

    // Onto the gesture canvas: the very gesture, at the drop time and pitch.
    EXPECT_TRUE (area->dropDescription (gestureText, { 500, 200 }));
    ASSERT_EQ (numGestures(), before + 1);
    auto* copy = mediator->getGestures().getLast();
    EXPECT_EQ (copy->getState()[IDs::OriginalFile], gestures[4]->getState()[IDs::OriginalFile]);
    // The view is 20 long from 0 and 50 pixels make one unit, so x = 500 lands at 10.
    EXPECT_DOUBLE_EQ (copy->getCueTime(), 10.0);
    EXPECT_EQ (copy->getGroup(), 0);

    // Onto the parameter strip: the whole group at the drop time, pitches kept.
    EXPECT_TRUE (strip->dropDescription (model.getDragDescription (0), { 250, 100 }));
    ASSERT_EQ (numGestures(), before + 4);

    const int members[] = { 0, 2, 3 };

    for (int i = 0; i < 3; ++i)
    {
        // The single copy took index before, so the three group members follow from before + 1, in
        // the order of their sources.
        auto* member = mediator->getGestures()[before + 1 + i];
        // The copies share a group number of their own instead of joining the source's group 2.
        EXPECT_EQ (member->getGroup(), 1);
        EXPECT_DOUBLE_EQ (member->getCentreMidics(), gestures[(size_t) members[i]]->getCentreMidics());
    }

    EXPECT_DOUBLE_EQ (mediator->getGestures()[before + 1]->getCueTime(), 5.0);

    // The list takes the new gestures in.
    MessagePump::until ([&model] { return model.getNumRows() == 6; });
    EXPECT_EQ (model.getNumRows(), 6);
}
