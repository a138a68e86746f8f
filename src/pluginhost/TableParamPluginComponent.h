#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The table of every automatable parameter of the plug-ins the user put on
    the tracks, with two Yes/No columns: whether a drawn curve drives the
    parameter, and whether that curve is shown. A change asks the project
    model to switch the curve (AudioMediator::setParamCurveState), which writes
    the flags into the project; the table follows the project's tree itself,
    so that it agrees with the parameter editors and the curves. Rows carry
    their parameter's address (track, node id, parameter index). Message thread.
*/
class TableParamPluginComponent : public juce::Component,
                                  public juce::TableListBoxModel,
                                  private juce::ValueTree::Listener,
                                  private juce::AsyncUpdater
{
public:
    enum ColumnId
    {
        trackColumn = 1,
        typeColumn,
        nameColumn,
        editableColumn,
        visibleColumn
    };

    /** tracksTree: the project's "Tracks" node (or any node of the project's tree). */
    explicit TableParamPluginComponent (const juce::ValueTree& tracksTree);
    ~TableParamPluginComponent() override;

    /** Reads the rows again from the project. */
    void rebuildRows();

    /** What choosing "Yes" (2) or "No" (1) in a flag column of a row does. */
    void curveFlagChanged (int row, int columnId, int flagId);

    /** The text a cell shows: the row's property of that column; tracks are
        counted from 1, as the tracks window shows them. */
    juce::String getCellText (int row, int columnId) const;

    int getNumRows() override { return rows.getNumChildren(); }

    /** What the empty table says (how to get rows); empty while it has rows. */
    juce::String getEmptyText() const;
    const juce::ValueTree& getRows() const noexcept { return rows; }
    juce::TableListBox& getTable() noexcept { return table; }

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;

    /** The Yes/No box of a flag cell. */
    class CurveColumnCustomComponent : public juce::Component
    {
    public:
        explicit CurveColumnCustomComponent (TableParamPluginComponent& owner);
        void resized() override { box.setBounds (getLocalBounds().reduced (2)); }
        void setRowAndColumn (int row, int columnId);

        juce::ComboBox box;

    private:
        TableParamPluginComponent& owner;
        int row = -1, columnId = 0;
    };

private:
    juce::ValueTree currentTracks() const;
    void handleAsyncUpdate() override { rebuildRows(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }

    juce::TableListBox table { {}, this };
    juce::Font font { 14.0f };
    juce::ValueTree projectRoot;
    juce::ValueTree rows { "DATA" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableParamPluginComponent)
};
