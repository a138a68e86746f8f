/*
 * Fills a list box with the project's gestures by group and keeps it in step with the project.
 * Tree changes arrive through an asynchronous update and project messages through the change
 * callback; both end in refreshRows, which has the model take its groups and number the rows
 * before the list box refreshes its row components. The model then sends a change message of its
 * own, which refreshes the list box again but takes no groups. Row components hold only a group
 * and a gesture index and ask the model for the gesture each time, so those indices must be taken
 * again whenever the project's gestures change.
 */
#include "canvas/GestureList.h"

#include "app/AppServices.h"
#include "canvas/DisplayArea.h"
#include "canvas/DisplayGestures.h"
#include "canvas/EmptyListNote.h"
#include "model/AudioMediator.h"
#include "model/CountedText.h"
#include "model/DisplaySettings.h"
#include "model/Gesture.h"

namespace
{
// The prefixes tell the two kinds of dragged row apart: group 3 travels as "%group:3".
const juce::String gesturePrefix ("%gesture:");
const juce::String groupPrefix ("%group:");

/** How far the pointer goes from the press before a row is dragged. */
constexpr int dragThreshold = 5;
} // namespace

//==============================================================================
GestureList::GestureListModel::GestureListModel (AudioMediator* projectModel)
    : mediator (projectModel)
{
}

void GestureList::GestureListModel::rebuild()
{
    // Without a project model the empty map clears every group, which leaves no rows.
    setGroups (mediator != nullptr ? mediator->getGestureIndicesByGroup() : std::map<int, std::vector<int>>());
}

void GestureList::GestureListModel::setGroups (const std::map<int, std::vector<int>>& gestureIndicesByGroup)
{
    // Only the groups that are gone are erased. Clearing the whole map would lose the folding
    // stored in the entries that stay.
    for (auto it = groups.begin(); it != groups.end();)
        it = gestureIndicesByGroup.count (it->first) == 0 ? groups.erase (it) : std::next (it);

    // The subscript creates a missing group with the default expanded = false, and for a listed
    // one replaces the gestures only. The first rows are out of date until numberRows has run.
    for (auto& [group, indices] : gestureIndicesByGroup)
        groups[group].gestureIndices = indices;

    numberRows();
}

// Gives each numbered group a header row, plus its gestures when unfolded, and puts group 0 last.
// With group 1 unfolded holding 2 gestures, group 2 folded holding 3 and group 0 holding 1, the
// first rows are 0, 3 and 4, and numRows is 5.
void GestureList::GestureListModel::numberRows()
{
    numRows = 0;

    for (auto& [group, rows] : groups)
    {
        // The map is sorted, so group 0 comes before the numbered groups here although its rows go
        // last; it is handled after the loop. Groups below 0 get no rows, and lookUpRow skips them
        // too.
        if (group <= 0)
            continue;

        rows.firstRow = numRows;
        numRows += 1 + (rows.expanded ? (int) rows.gestureIndices.size() : 0);
    }

    if (auto ungrouped = groups.find (0); ungrouped != groups.end())
    {
        ungrouped->second.firstRow = numRows;
        numRows += (int) ungrouped->second.gestureIndices.size();
    }

    // The message is delivered later from the message loop, so a row component that toggles its
    // group is not refreshed in the middle of its own mouse callback.
    sendChangeMessage();
}

bool GestureList::GestureListModel::toggleGroup (int group)
{
    auto found = groups.find (group);

    if (group <= 0 || found == groups.end())
        return false;

    found->second.expanded = ! found->second.expanded;
    numberRows();
    return true;
}

bool GestureList::GestureListModel::isExpanded (int group) const
{
    auto found = groups.find (group);
    return found != groups.end() && found->second.expanded;
}

// Relies on the first rows set by numberRows, and leaves the result untouched when it returns
// false.
bool GestureList::GestureListModel::lookUpRow (int r, Row& result) const
{
    for (auto& [group, rows] : groups)
    {
        if (group < 0)
            continue;

        if (group != 0 && r == rows.firstRow)
        {
            result = { group, -1 };
            return true;
        }

        // The place within the group's gestures, past the header of an unfolded group. With group
        // 1 unfolded from row 0, row 2 gives 2 - 0 - 1 = 1, its second gesture. Rows before the
        // group give a negative number and rows after it one that is too large, so both fail the
        // range test.
        const int i = r - rows.firstRow - (group > 0 && rows.expanded ? 1 : 0);

        if ((group == 0 || rows.expanded) && i >= 0 && i < (int) rows.gestureIndices.size())
        {
            result = { group, rows.gestureIndices[(size_t) i] };
            return true;
        }
    }

    return false;
}

// The index is a place in the project's gesture order as of the last rebuild. Callers test the
// result for null.
Gesture* GestureList::GestureListModel::getGesture (int gestureIndex) const
{
    if (mediator == nullptr)
        return nullptr;

    return mediator->getGestures()[gestureIndex];
}

Gesture* GestureList::GestureListModel::getGestureAt (int r) const
{
    Row found;
    return lookUpRow (r, found) && ! found.isHeader() ? getGesture (found.gestureIndex) : nullptr;
}

juce::String GestureList::GestureListModel::describeGesture (const juce::Uuid& uuid)
{
    return gesturePrefix + uuid.toString();
}

juce::String GestureList::GestureListModel::describeGroup (int group)
{
    return groupPrefix + juce::String (group);
}

juce::String GestureList::GestureListModel::getDragDescription (int r) const
{
    Row found;

    if (! lookUpRow (r, found))
        return {};

    if (! found.isHeader())
    {
        auto* gesture = getGesture (found.gestureIndex);
        return gesture != nullptr ? describeGesture (gesture->getUuid()) : juce::String();
    }

    return found.group > 0 ? describeGroup (found.group) : juce::String();
}

// The list box hands over ownership of the existing component, so it must be either returned for
// reuse or deleted here.
juce::Component* GestureList::GestureListModel::refreshComponentForRow (int r, bool, juce::Component* existing)
{
    if (auto* item = dynamic_cast<ListItem*> (existing))
    {
        item->update (r);
        return item;
    }

    delete existing;
    return new ListItem (*this, r);
}

//==============================================================================
GestureList::GestureListModel::ListItem::ListItem (GestureListModel& owner, int r)
    : model (owner)
{
    label.addListener (this);

    // A press on the name also selects the gesture, and a drag from it drags the row.
    label.addMouseListener (this, false);
    // The listener takes the label's own events but not those of its children, so clicks inside an
    // open name editor neither select nor drag. The events are relative to the label, which does
    // no harm because the handlers use only distances.
    addAndMakeVisible (label);
    update (r);
}

GestureList::GestureListModel::ListItem::~ListItem()
{
    label.removeMouseListener (this);
    label.removeListener (this);
}

void GestureList::GestureListModel::ListItem::update (int r)
{
    model.lookUpRow (r, row);
    auto* gesture = row.isHeader() ? nullptr : model.getGesture (row.gestureIndex);

    // The row still shows the gesture being renamed: the typing goes on.
    // (Setting the label's text would close its editor and lose it.)
    if (label.isBeingEdited() && gesture != nullptr && gesture == getGestureBeingRenamed())
    {
        resized();
        repaint();
        return;
    }

    if (gesture != nullptr)
    {
        // A single click opens the name editor, and losing the focus keeps what was typed.
        label.setEditable (true, false, false);
        // Set without notification, so that refreshing a row does not come back through
        // labelTextChanged and write the name to the gesture.
        label.setText (gesture->getDisplayName(), juce::dontSendNotification);
    }
    else
    {
        label.setEditable (false, false, false);
        label.setText (TRANS ("Group #") + juce::String (row.group), juce::dontSendNotification);
    }

    resized();
    repaint();
}

// Both the label and the painted box are placed from these bounds, so they move together. Only
// gestures inside a numbered group are indented.
juce::Rectangle<int> GestureList::GestureListModel::ListItem::indentedBounds() const
{
    auto bounds = getLocalBounds();

    if (! row.isHeader() && row.group > 0)
        bounds.removeFromLeft (juce::jmin (bounds.getWidth(), 10));

    return bounds;
}

void GestureList::GestureListModel::ListItem::resized()
{
    const auto b = indentedBounds();
    // The name takes 60 % of the width and leaves the rest to the text at the right. A 200 pixel
    // wide row of a grouped gesture has 190 after the indent, so its label starts at 16 and is 114
    // wide.
    label.setBounds (b.getX() + 6, b.getY() + 6, juce::jmax ((int) (b.getWidth() * 0.6), 0), juce::jmax (b.getHeight() - 12, 0));
}

juce::String GestureList::GestureListModel::ListItem::getRightText() const
{
    if (! row.isHeader())
    {
        auto* gesture = model.getGesture (row.gestureIndex);
        return gesture != nullptr ? juce::String (gesture->getCueTime(), 2) + " s" : juce::String();
    }

    // The count is read from the model whenever it is painted; a group no longer listed counts as
    // 0.
    const auto found = model.getGroups().find (row.group);
    const int count = found != model.getGroups().end() ? (int) found->second.gestureIndices.size() : 0;

    return describeGroupSize (count);
}

juce::String GestureList::GestureListModel::ListItem::describeGroupSize (int count)
{
    if (count == 0)
        return TRANS ("No Gestures");

    // NEEDS_TRANS only marks the literals for translation and passes them on unchanged.
    return CountedText::format (count, NEEDS_TRANS ("NNN Gesture"), NEEDS_TRANS ("NNN Gestures"));
}

void GestureList::GestureListModel::ListItem::paint (juce::Graphics& g)
{
    const auto b = indentedBounds();
    auto* gesture = row.isHeader() ? nullptr : model.getGesture (row.gestureIndex);
    auto* mediator = model.getMediator();

    // A gesture's own group decides the colour, so a repaint shows a new group even before the
    // rows are numbered again.
    const auto colour = getGroupColour (gesture != nullptr ? gesture->getGroup() : row.group);
    const bool selected = gesture != nullptr && mediator != nullptr && mediator->getSelectedGesture() == gesture;

    const juce::Rectangle<float> box ((float) b.getX() + 3.0f, (float) b.getY() + 3.0f,
                                      (float) juce::jmax (b.getWidth() - 6, 0), (float) juce::jmax (b.getHeight() - 6, 0));
    g.setColour (colour.withAlpha (selected ? 0.5f : 0.2f));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (colour);
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    g.setColour (colour.contrasting (1.0f));
    g.drawText (getRightText(),
                juce::Rectangle<int> (b.getX() + 8, b.getY() + 8, juce::jmax (b.getWidth() - 16, 0), juce::jmax (b.getHeight() - 16, 0)),
                juce::Justification::centredRight, true);
}

void GestureList::GestureListModel::ListItem::selectGesture()
{
    auto* gesture = row.isHeader() ? nullptr : model.getGesture (row.gestureIndex);
    auto* mediator = model.getMediator();

    if (gesture == nullptr || mediator == nullptr)
        return;

    mediator->setSelectedGesture (gesture);

    if (auto* area = getDisplayArea())
        if (auto* canvas = area->getDisplayGestures())
            canvas->showGesture (gesture);
}

void GestureList::GestureListModel::ListItem::toggleGroup()
{
    if (row.isHeader())
        model.toggleGroup (row.group);
}

// A false result leaves the dragging flag unset, so mouseDrag tries again on the next movement.
bool GestureList::GestureListModel::ListItem::startDrag()
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    juce::String description;

    if (auto* gesture = row.isHeader() ? nullptr : model.getGesture (row.gestureIndex))
        description = describeGesture (gesture->getUuid());
    else if (row.isHeader() && row.group > 0)
        description = describeGroup (row.group);

    if (container == nullptr || description.isEmpty())
        return false;

    // The null image makes the container drag a snapshot of this row, and the last argument keeps
    // the drag within the container's own window.
    container->startDragging (description, this, juce::ScaledImage(), false);
    return true;
}

void GestureList::GestureListModel::ListItem::mouseDown (const juce::MouseEvent&)
{
    dragging = false;
    selectGesture();
}

void GestureList::GestureListModel::ListItem::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging && e.getDistanceFromDragStart() > dragThreshold)
        dragging = startDrag();
}

// The flag catches a drag that ended back near its press, and the distance catches a long movement
// that could not start a drag. A distance of exactly 5 still counts as a click.
void GestureList::GestureListModel::ListItem::mouseUp (const juce::MouseEvent& e)
{
    // A header folds or unfolds unless the press became a drag.
    if (! dragging && e.getDistanceFromDragStart() <= dragThreshold)
        toggleGroup();

    dragging = false;
}

void GestureList::GestureListModel::ListItem::labelTextChanged (juce::Label*)
{
    if (auto* gesture = row.isHeader() ? nullptr : model.getGesture (row.gestureIndex))
        gesture->setDisplayName (label.getText());
}

// The pointer is a safe one, so it also answers null when the gesture is deleted while its name is
// being typed.
Gesture* GestureList::GestureListModel::ListItem::getGestureBeingRenamed() const
{
    return label.isBeingEdited() ? renamed.getComponent() : nullptr;
}

// Remembers the gesture itself, because row numbers and gesture indices can shift while the editor
// is open.
void GestureList::GestureListModel::ListItem::editorShown (juce::Label*, juce::TextEditor&)
{
    renamed = row.isHeader() ? nullptr : model.getGesture (row.gestureIndex);
}

void GestureList::GestureListModel::ListItem::editorHidden (juce::Label*, juce::TextEditor&)
{
    renamed = nullptr;

    // The closed editor leaves no component with the keyboard: the list takes
    // it, so that the program's keys (Ctrl+Z after a rename) work at once.
    if (auto* list = findParentComponentOfClass<juce::ListBox>())
        if (list->isShowing())
            list->grabKeyboardFocus();
}

//==============================================================================
GestureList::GestureList (AudioMediator& projectModel, const DisplaySettings& settings)
    : mediator (projectModel),
      model (std::make_unique<GestureListModel> (&projectModel))
{
    addAndMakeVisible (listBox);
    listBox.setModel (model.get());
    listBox.setRowHeight (rowHeight);
    listBox.setColour (juce::ListBox::backgroundColourId, settings.colour3);

    mediator.getProjectTree().addListener (this);
    mediator.addChangeListener (this);
    // Must come before the rebuild: the message sent by numberRows is what first fills the list
    // box, and a broadcaster without listeners sends none.
    model->addChangeListener (this);
    model->rebuild();
}

// Stops every source of callbacks first, then detaches the model. The model is declared after the
// list box and so is destroyed before it, which would leave the list box with a dangling pointer.
GestureList::~GestureList()
{
    cancelPendingUpdate();
    mediator.removeChangeListener (this);
    mediator.getProjectTree().removeListener (this);
    model->removeChangeListener (this);
    listBox.setModel (nullptr);
}

GestureList::GestureListModel::ListItem* GestureList::getItemForRow (int row) const
{
    return dynamic_cast<GestureListModel::ListItem*> (listBox.getComponentForRowNumber (row));
}

void GestureList::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::darkorange);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 5.0f, 5.0f);
}

juce::String GestureList::getEmptyText() const
{
    if (model->getNumRows() > 0)
        return {};

    return TRANS ("No gestures yet: draw one with the pen, or launch the automata.");
}

// Drawn over the children because the list box covers this area with its own background.
void GestureList::paintOverChildren (juce::Graphics& g)
{
    paintEmptyListNote (g, getLocalBounds(), getEmptyText());
}

void GestureList::resized()
{
    // The 5 pixel frame is centred on the edge, so 2.5 pixels of it fall inside; a margin of 3
    // keeps the list box off it.
    listBox.setBounds (getLocalBounds().reduced (3));
}

void GestureList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The model's own message must not rebuild: a rebuild sends that message again, and the two
    // would follow each other without end.
    refreshRows (source != model.get());
    repaint();
}

void GestureList::updateTexts()
{
    // Runs at once; refreshing the visible rows sets their group titles again through TRANS.
    handleAsyncUpdate();
}

void GestureList::handleAsyncUpdate()
{
    // A gesture moved into another group, a name or a start time changed:
    // the rows are numbered again and redrawn.
    refreshRows (true);
    listBox.repaint();
}

void GestureList::refreshRows (bool rebuild)
{
    // A name being typed, and where the typing stands.
    juce::Component::SafePointer<Gesture> renamed;
    juce::String typed;
    juce::Range<int> highlighted;
    int caret = 0;

    // The position lookup gives -1 when no row lies there, as in an empty list, hence the lower
    // limit of 0.
    const int firstShown = juce::jmax (0, listBox.getRowContainingPosition (0, listBox.getViewport()->getY()));

    // The count on screen is of whole rows, and one more may be cut off at each end. A 100 pixel
    // view holds 3 rows of 26, yet scrolled by 25 it shows parts of 5.
    for (int i = 0; i < listBox.getNumRowsOnScreen() + 2 && renamed == nullptr; ++i)
    {
        auto* item = getItemForRow (firstShown + i);
        auto* editor = item != nullptr ? item->getLabel().getCurrentTextEditor() : nullptr;

        if (editor != nullptr && item->getGestureBeingRenamed() != nullptr)
        {
            renamed = item->getGestureBeingRenamed();
            typed = editor->getText();
            highlighted = editor->getHighlightedRegion();
            caret = editor->getCaretPosition();
        }
    }

    // The typing has to be saved before this point, since updateContent runs ListItem::update,
    // which closes an editor whose row now shows another gesture.
    if (rebuild)
        model->rebuild();

    listBox.updateContent();

    if (renamed == nullptr)
        return;

    // Rows that moved (a gesture came or went above it) take the typing to
    // the row that shows its gesture now.
    int row = -1;

    for (int r = 0; r < model->getNumRows() && row < 0; ++r)
        if (model->getGestureAt (r) == renamed.getComponent())
            row = r;

    // The gesture has no row when its group is folded; the typing is then dropped.
    if (row < 0)
        return;

    // Only rows on screen have components, so the row is scrolled into view before its item is
    // asked for.
    listBox.scrollToEnsureRowIsOnscreen (row);
    auto* item = getItemForRow (row);

    // The editor stayed open on the right row, so its text and caret are left alone.
    if (item == nullptr || item->getGestureBeingRenamed() == renamed.getComponent())
        return;

    auto& label = item->getLabel();
    // Opening the editor also calls editorShown, which records the gesture for this row.
    label.showEditor();

    if (auto* editor = label.getCurrentTextEditor())
    {
        editor->setText (typed, false);
        // The caret goes first because placing it clears the selection, including the one a newly
        // opened editor starts with.
        editor->setCaretPosition (caret);

        if (! highlighted.isEmpty())
            editor->setHighlightedRegion (highlighted);
    }
}
