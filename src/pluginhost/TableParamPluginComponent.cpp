/*
 * Lists plug-in parameters of all tracks in a table and lets the user switch their curves on and
 * off. rebuildRows() copies the project's parameter nodes into a separate tree of rows, leaving
 * out blocks for which curveNode() finds no plug-in in the running graphs; the painting and the
 * cells read only that copy. A choice in a Yes/No box goes through curveFlagChanged() to the
 * mediator, and flag changes in the project come back through valueTreePropertyChanged(), which
 * builds the rows anew. A row number is therefore good only until the next rebuild.
 */
#include "pluginhost/TableParamPluginComponent.h"

#include "app/AppServices.h"
#include "canvas/EmptyListNote.h"
#include "model/AudioMediator.h"
#include "model/CurveInterpolation.h"
#include "model/Identifiers.h"
#include "model/ProjectTracks.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/InternalPlugin.h"

namespace
{
const juce::Identifier paramType ("Param");

// The name must match the property's identifier letter for letter, since getCellText() looks the
// row's value up by it.
struct Column
{
    int id;
    const char* name;
    int width;
};

// A column's name is the row property it shows; its header reads the name
// in the interface language (in English, the name as it stands).
const Column columns[] = {
    { TableParamPluginComponent::trackColumn, NEEDS_TRANS ("TrackNumber"), 100 },
    { TableParamPluginComponent::typeColumn, NEEDS_TRANS ("PluginType"), 100 },
    { TableParamPluginComponent::nameColumn, NEEDS_TRANS ("PluginParamName"), 150 },
    { TableParamPluginComponent::editableColumn, NEEDS_TRANS ("PluginParamIsEditableByCurve"), 220 },
    { TableParamPluginComponent::visibleColumn, NEEDS_TRANS ("PluginParamCurveIsVisible"), 200 },
};

const char* columnName (int columnId)
{
    for (auto& c : columns)
        if (c.id == columnId)
            return c.name;

    // Null marks an id outside the table's columns, which getCellText() answers with an empty
    // text.
    return nullptr;
}

/** The plug-in node of that track whose parameters curves may drive: any
    plug-in of the chain (the ones every chain starts with included, as their
    parameter windows offer curves too), not one of the chain's two ends. */
juce::AudioProcessorGraph::Node* curveNode (int trackNumber, int nodeID)
{
    auto* mediator = getAudioMediator();

    if (mediator == nullptr)
        return nullptr;

    auto& tracks = mediator->getProjectTracks();

    for (int i = 0; i < tracks.getNumTrackEditors(); ++i)
    {
        auto* graph = tracks.getTrackGraph (i);

        if (graph == nullptr || graph->getTrackNumber() != trackNumber)
            continue;

        // A negative id is raised to 0 before the cast, as -1 would otherwise turn into
        // 4294967295.
        auto* node = graph->audioTrack.getNodeForId (juce::AudioProcessorGraph::NodeID ((juce::uint32) juce::jmax (0, nodeID)));

        if (node != nullptr && ! AudioTrackGraph::isChainEnd (*node))
            return node;
    }

    return nullptr;
}
} // namespace

//==============================================================================
TableParamPluginComponent::TableParamPluginComponent (const juce::ValueTree& tracksTree)
    : projectRoot (tracksTree.getRoot())
{
    addAndMakeVisible (table);
    table.setColour (juce::ListBox::outlineColourId, juce::Colours::grey);
    table.setOutlineThickness (1);

    // The Yes/No boxes' lists take their item height from the box: rows of
    // the default height made them too small to read.
    table.setRowHeight (30);

    for (auto& c : columns)
        table.getHeader().addColumn (TRANS (c.name), c.id, c.width, 50, 400, juce::TableHeaderComponent::defaultFlags);

    table.setMultipleSelectionEnabled (true);
    rebuildRows();
    // The listener is tied to this particular ValueTree object, so the root is kept as a member.
    // Listening at the root also covers the nodes below it, including a "Tracks" node put in
    // later.
    projectRoot.addListener (this);
}

TableParamPluginComponent::~TableParamPluginComponent()
{
    projectRoot.removeListener (this);
}

juce::ValueTree TableParamPluginComponent::currentTracks() const
{
    // A loaded project replaces the "Tracks" node: it is looked up each time.
    if (projectRoot.hasType (IDs::Tracks))
        return projectRoot;

    // If either node is missing the result is an invalid tree, which has no children, so the table
    // simply comes out empty.
    return projectRoot.getChildWithName (AudioMediator::projectSettingsType).getChildWithName (IDs::Tracks);
}

void TableParamPluginComponent::rebuildRows()
{
    // The rows are built aside and replace the old ones in one step, once complete.
    juce::ValueTree newRows ("DATA");

    for (const auto& track : currentTracks())
    {
        const int trackNumber = track[IDs::TrackNumber];

        for (const auto& block : track)
        {
            const int nodeID = block[IDs::NodeUniqueID];

            // A block may still be in the project when its node is not in the graph, and the two
            // chain ends take no curves; neither gives any rows.
            if (! block.hasType (IDs::PluginBlock) || curveNode (trackNumber, nodeID) == nullptr)
                continue;

            for (const auto& parameter : block)
            {
                juce::ValueTree row (paramType);
                row.setProperty (IDs::TrackNumber, trackNumber, nullptr);
                row.setProperty (IDs::PluginType, block[IDs::PluginType], nullptr);
                row.setProperty (IDs::NodeUniqueID, nodeID, nullptr);
                row.setProperty (IDs::parameterID, parameter[IDs::parameterID], nullptr);

                // The values are copied, not shared, so later changes in the project show only
                // after a rebuild. No undo manager is passed, as the rows are for display and not
                // part of the project.
                for (auto* id : { &IDs::PluginParamName, &IDs::PluginParamIsEditableByCurve, &IDs::PluginParamCurveIsVisible,
                                  &IDs::Interpolation, &IDs::PluginParamValue })
                    row.setProperty (*id, parameter[*id], nullptr);

                newRows.appendChild (row, nullptr);
            }
        }
    }

    // The new rows must be in place before updateContent(), which makes the table ask for the row
    // count and refresh its cells.
    rows = newRows;
    table.updateContent();
    repaint();
}

void TableParamPluginComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Only the two flags with a box of their own lead to a rebuild; a parameter's moving value
    // does not, which spares the table a rebuild per change.
    if (node.hasType (IDs::PluginParameter)
        && (property == IDs::PluginParamIsEditableByCurve || property == IDs::PluginParamCurveIsVisible))
        rebuildRows();
}

void TableParamPluginComponent::curveFlagChanged (int rowIndex, int columnId, int flagId)
{
    auto row = rows.getChild (rowIndex);
    auto* mediator = getAudioMediator();

    if (! row.isValid() || mediator == nullptr || (columnId != editableColumn && columnId != visibleColumn))
        return;

    const int trackNumber = row[IDs::TrackNumber], nodeID = row[IDs::NodeUniqueID], index = row[IDs::parameterID];
    // The curve's name is type and parameter name joined by a space: "Gain" and "Level" would make
    // "Gain Level". Track, node and parameter index complete the id.
    const PluginParamCurveID id (row[IDs::PluginType].toString() + " " + row[IDs::PluginParamName].toString(),
                                 trackNumber, nodeID, index);

    // The row's parameter must still be there: a row read before its plug-in
    // went changes nothing.
    auto* node = curveNode (trackNumber, nodeID);

    if (node == nullptr || ! mediator->getTreeForCurveID (id).isValid())
        return;

    // The flags are stored as the boxes' item ids, 2 for yes and 1 for no, so a missing flag
    // counts as no.
    bool editable = (int) row[IDs::PluginParamIsEditableByCurve] == 2;
    bool visible = (int) row[IDs::PluginParamCurveIsVisible] == 2;

    // The editable column sets both flags together, the visible column its own alone. From
    // yes/yes, No under visible leaves the curve editable but hidden, while No under editable
    // turns both off.
    if (columnId == editableColumn)
        editable = visible = flagId == 2;
    else
        visible = flagId == 2;

    const auto interpolation = CurveInterpolation::fromStored (row[IDs::Interpolation]);
    auto* parameter = InternalPlugin::parametersOf (*node->getProcessor())[index];
    // The running plug-in's value is preferred, because the row's copy dates from the last
    // rebuild; the copy serves only when the plug-in has no parameter at that index.
    const float value = parameter != nullptr ? parameter->getValue() : (float) row[IDs::PluginParamValue];

    mediator->setParamCurveState (id, editable, visible, interpolation, value);
    // The boxes are set again from what the project now holds, so a choice under editable also
    // shows in the visible column.
    rebuildRows();
}

//==============================================================================
void TableParamPluginComponent::resized()
{
    table.setBounds (getLocalBounds().reduced (8));
}

juce::String TableParamPluginComponent::getEmptyText() const
{
    if (rows.getNumChildren() > 0)
        return {};

    // Only chains without the shipped gain and pan (not installed) and
    // without other plug-ins leave the table empty.
    return TRANS ("No plug-in parameters yet: those of the plug-ins added to the tracks' chains in the Plugin Tracks window are listed here.");
}

void TableParamPluginComponent::paintOverChildren (juce::Graphics& g)
{
    // The note starts below the header, which keeps the column titles readable above it.
    paintEmptyListNote (g, table.getBounds().withTrimmedTop (table.getHeader().getHeight()), getEmptyText());
}

void TableParamPluginComponent::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    const auto background = getLookAndFeel().findColour (juce::ListBox::backgroundColourId);

    if (selected)
        g.fillAll (juce::Colours::lightblue);
    else if (row % 2 != 0)
        g.fillAll (background.interpolatedWith (getLookAndFeel().findColour (juce::ListBox::textColourId), 0.03f));
}

juce::String TableParamPluginComponent::getCellText (int rowIndex, int columnId) const
{
    const auto row = rows.getChild (rowIndex);
    auto* name = columnName (columnId);

    if (name == nullptr || ! row.isValid())
        return {};

    // Tracks are counted from 0 in the project and from 1 on screen: stored 0 reads as 1.
    if (columnId == trackColumn)
        return juce::String ((int) row[name] + 1);

    return row[name].toString();
}

void TableParamPluginComponent::paintCell (juce::Graphics& g, int rowIndex, int columnId, int width, int height, bool)
{
    g.setColour (getLookAndFeel().findColour (juce::ListBox::textColourId));
    g.setFont (font);

    g.drawText (getCellText (rowIndex, columnId), 2, 0, width - 4, height, juce::Justification::centred, true);

    // A line one pixel wide in the background colour at the right edge separates the columns, and
    // shows on selected and shaded rows.
    g.setColour (getLookAndFeel().findColour (juce::ListBox::backgroundColourId));
    g.fillRect (width - 1, 0, 1, height);
}

juce::Component* TableParamPluginComponent::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    if (columnId != editableColumn && columnId != visibleColumn)
    {
        jassert (existing == nullptr);
        return nullptr;
    }

    // The table owns the component returned and offers it again for other rows. One of the right
    // kind is reused, and only a missing one is created, so scrolling does not keep making new
    // boxes.
    auto* cell = dynamic_cast<CurveColumnCustomComponent*> (existing);

    if (cell == nullptr)
        cell = new CurveColumnCustomComponent (*this);

    cell->setRowAndColumn (row, columnId);
    return cell;
}

//==============================================================================
TableParamPluginComponent::CurveColumnCustomComponent::CurveColumnCustomComponent (TableParamPluginComponent& o)
    : owner (o)
{
    // The item ids are the flag values themselves and go unchanged to curveFlagChanged(). A combo
    // box keeps 0 for "nothing selected", so 0 cannot be an item.
    box.addItem (TRANS ("Yes"), 2);
    box.addItem (TRANS ("No"), 1);
    box.setWantsKeyboardFocus (false);
    // Row and column are read when the choice is made, not when the handler is set, so a reused
    // cell reports its present place.
    box.onChange = [this] { owner.curveFlagChanged (row, columnId, box.getSelectedId()); };
    addAndMakeVisible (box);
}

void TableParamPluginComponent::CurveColumnCustomComponent::setRowAndColumn (int newRow, int newColumnId)
{
    row = newRow;
    columnId = newColumnId;
    const auto data = owner.getRows().getChild (row);
    const auto& flag = columnId == editableColumn ? IDs::PluginParamIsEditableByCurve : IDs::PluginParamCurveIsVisible;

    // Cells are reused: the language may have changed since this one was made.
    box.changeItemText (2, TRANS ("Yes"));
    box.changeItemText (1, TRANS ("No"));
    // The silent update keeps the filling of a cell from counting as a user's choice. A row that
    // no longer exists leaves the box without a selection.
    box.setSelectedId (data.isValid() ? (int) data[flag] : 0, juce::dontSendNotification);
}
