#pragma once

#include "app/TranslatedTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

class AudioMediator;
class Gesture;
struct DisplaySettings;

/**
    The list of the project's gestures on the side bar's "Gestures" tab, by
    group: every group (numbers above 0) has a header row that folds and
    unfolds its gestures, and the gestures of no group follow, always shown.

    A press on a gesture row selects the gesture and brings it into view on
    the gesture canvas; its name is edited in place (through the undo
    history); a gesture row or a group header dragged onto the canvases copies
    that gesture or the whole group at the drop point.

    The rows follow the project: every change of the project tree and every
    change message of the project model renumbers them (once, from the message
    loop), keeping each group's folding for as long as the group exists. A
    name being typed survives that: it stays open on its gesture's row, the
    typing as it was.

    Message thread only.
*/
class GestureList : public juce::Component,
                    public juce::ChangeListener,
                    public juce::ValueTree::Listener,
                    public TranslatedTexts,
                    private juce::AsyncUpdater
{
public:
    /** The rows: which group or gesture each row shows, which groups are
        unfolded, and the row components. */
    class GestureListModel : public juce::ListBoxModel,
                             public juce::ChangeBroadcaster
    {
    public:
        struct GroupRows
        {
            int firstRow = 0;                  // the header's row (group 0: its first gesture's)
            bool expanded = false;
            std::vector<int> gestureIndices;   // into the project's gestures, in their order
        };

        /** What one row shows: a group's header (gestureIndex -1) or a gesture. */
        struct Row
        {
            int group = 0;
            int gestureIndex = -1;

            bool isHeader() const noexcept { return gestureIndex < 0; }
            bool operator== (const Row& other) const noexcept { return group == other.group && gestureIndex == other.gestureIndex; }
        };

        explicit GestureListModel (AudioMediator* mediator);

        /** Takes the project's groups again (AudioMediator::getGestureIndicesByGroup). */
        void rebuild();

        /** Takes these groups: a group already listed keeps its folding and
            takes the new gestures, a new one starts folded, a group that is
            gone is forgotten. Then numbers the rows. */
        void setGroups (const std::map<int, std::vector<int>>& gestureIndicesByGroup);

        /** Numbers the rows from the groups and sends a change message. */
        void numberRows();

        /** Folds or unfolds a group above 0; false for any other group. */
        bool toggleGroup (int group);
        bool isExpanded (int group) const;

        /** What row r shows; false for a row that shows nothing. */
        bool lookUpRow (int row, Row& result) const;

        /** The gesture a row shows, when it exists. */
        Gesture* getGestureAt (int row) const;
        Gesture* getGesture (int gestureIndex) const;

        /** What dragging the row carries: "%gesture:" and the gesture's UUID,
            "%group:" and the number of a group above 0, or nothing. */
        juce::String getDragDescription (int row) const;

        static juce::String describeGesture (const juce::Uuid& uuid);
        static juce::String describeGroup (int group);

        const std::map<int, GroupRows>& getGroups() const noexcept { return groups; }
        AudioMediator* getMediator() const noexcept { return mediator; }

        int getNumRows() override { return numRows; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;

        /** The component of one row: the gesture's name (edited in place) or
            the group's title, with the gesture's start time or the group's
            count at the right, in the group's colour. */
        class ListItem : public juce::Component,
                         public juce::Label::Listener
        {
        public:
            ListItem (GestureListModel& model, int row);
            ~ListItem() override;

            /** Shows another row. */
            void update (int row);

            const Row& getRow() const noexcept { return row; }
            juce::Label& getLabel() noexcept { return label; }

            /** The text at the right of the row: "12.50 s" for a gesture, "3
                Gestures", "1 Gesture" or "No Gestures" for a group. */
            juce::String getRightText() const;

            /** How many gestures a group holds, as its header says it. */
            static juce::String describeGroupSize (int count);

            /** What a press does: selects the row's gesture and brings it into view. */
            void selectGesture();

            /** What a release does on a header: folds or unfolds the group. */
            void toggleGroup();

            /** What a drag does once the pointer is more than 5 pixels from
                the press: starts dragging the row's description. False when
                there is nothing to drag or no drag container. */
            bool startDrag();

            void paint (juce::Graphics&) override;
            void resized() override;
            void mouseDown (const juce::MouseEvent&) override;
            void mouseDrag (const juce::MouseEvent&) override;
            void mouseUp (const juce::MouseEvent&) override;
            void labelTextChanged (juce::Label*) override;
            void editorShown (juce::Label*, juce::TextEditor&) override;
            void editorHidden (juce::Label*, juce::TextEditor&) override;

            /** The gesture whose name is being typed in this row, or null. */
            Gesture* getGestureBeingRenamed() const;

        private:
            juce::Rectangle<int> indentedBounds() const;

            GestureListModel& model;
            Row row;
            juce::Label label;
            juce::Component::SafePointer<Gesture> renamed;   // while the name editor is open
            bool dragging = false;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListItem)
        };

    private:
        AudioMediator* mediator;
        std::map<int, GroupRows> groups;
        int numRows = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureListModel)
    };

    static constexpr int rowHeight = 26;

    /** settings: the list takes its background from colour3. */
    GestureList (AudioMediator& mediator, const DisplaySettings& settings);
    ~GestureList() override;

    GestureListModel& getModel() noexcept { return *model; }
    juce::ListBox& getListBox() noexcept { return listBox; }

    /** The component of a row while the row is on screen, else null. */
    GestureListModel::ListItem* getItemForRow (int row) const;

    /** What the list says in place of rows: how to make gestures when the
        project has none, else nothing. */
    juce::String getEmptyText() const;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The group rows' names in the current language. */
    void updateTexts() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { triggerAsyncUpdate(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { triggerAsyncUpdate(); }
    void valueTreeParentChanged (juce::ValueTree&) override {}

private:
    void handleAsyncUpdate() override;

    /** Takes the rows again (from the project's groups when asked), carrying
        a name being typed over to the row that shows its gesture then. */
    void refreshRows (bool rebuild);

    AudioMediator& mediator;
    juce::ListBox listBox;
    std::unique_ptr<GestureListModel> model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureList)
};
