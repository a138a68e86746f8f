#pragma once

#include "trackgraph/AudioTrackGraph.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The chain editor of one track: the track's plug-in chain as a row of
    blocks in signal order, from "Audio Input" on the left to "Audio Output" on
    the right. A right click on the background offers the plug-ins to add, a
    right click on a block deletes, bypasses or opens it, a double click opens
    its own editor, and dragging a block along the row moves the plug-in in the
    chain, and so in the sound.

    It follows the track's graph document: every change message of the
    document (or of the audio device manager) rebuilds the blocks, and each
    rebuild brings the track's "PluginBlock" nodes of the project in line with
    the graph (PluginBlockNodes::mirrorGraph). Every action a click performs is
    a public function here, which tests call too. Message thread only.
*/
class PluginBlockOrganiser : public juce::Component,
                             public juce::DragAndDropContainer,
                             public juce::DragAndDropTarget,
                             public juce::ChangeListener,
                             public juce::SettableTooltipClient,
                             private juce::Timer
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;

    PluginBlockOrganiser (AudioTrackGraph& graph, int trackNumber);
    ~PluginBlockOrganiser() override;

    /** In the current interface language. */
    juce::String getTooltip() override;

    class PluginBlock;

    /** The items of a block's menu. */
    enum BlockMenuItem
    {
        deleteItem = 1,
        bypassItem = 3,
        showEditorItem = 10,
        showProgramsItem = 11,
        showParametersItem = 12,
        showDebugLogItem = 14,
        testStateItem = 21
    };

    /** The drag description of a block moved along the row. */
    static constexpr const char* blockDragDescription = "_toolbarItem_";

    //==============================================================================
    /** Asks the graph for the plug-in, placed at the point's share of the
        editor's width and height. */
    void addPluginAt (const juce::PluginDescription& description, juce::Point<int> point);

    /** The add-plug-in menu of the plug-in tracks window this editor lies in;
        nothing without one. */
    void showPopupMenu (juce::Point<int> point);

    /** What choosing an item of the add-plug-in menu does (0: nothing). */
    void addPluginFromMenu (int menuId, juce::Point<int> point);

    /** A block's menu: the plug-in's own editor only when it has one. */
    static juce::PopupMenu createBlockMenu (bool processorHasEditor);

    /** What choosing an item of a block's menu does, for the node with that id;
        nothing when the node is gone by then. */
    void performBlockMenuItem (NodeID nodeID, int itemId);

    /** Deletes the plug-in: its block, its node (the neighbours are joined),
        its curves and its "PluginBlock" node. The two ends of the chain are
        not deleted: the user is told so. */
    void deleteNode (NodeID nodeID);

    /** What a chain file loaded onto the track does to the chain it replaces:
        every plug-in leaves with it, its curves and its "PluginBlock" node
        too, as deleting it does (the loaded chain's plug-ins are new ones,
        whatever ids they have). The graph calls it before the new chain is
        placed. */
    void forgetReplacedChain();

    void toggleBypass (NodeID nodeID);

    /** Moves the node's block to that position of the row and its plug-in to
        the same place in the chain (between the two ends). Returns false when
        the block cannot go there. */
    bool moveBlock (NodeID nodeID, int newIndex);

    /** Opens (or brings to the front) the node's window of that type. */
    void showWindow (NodeID nodeID, PluginWindow::Type type);

    //==============================================================================
    /** Makes the blocks say what the graph holds, in its signal order. */
    void rebuildBlocks();

    /** Places the blocks side by side: the two ends 30 pixels wide, the others
        200, narrower (down to 30) when the row would not fit otherwise. */
    void layOutBlocks (bool animate);

    /** Deletes every block component, the last first; the graph and the
        project are left alone. */
    void deleteAllBlocks();

    int getNumBlocks() const noexcept { return blocks.size(); }
    PluginBlock* getBlock (int index) const noexcept { return blocks[index]; }
    PluginBlock* findBlock (NodeID nodeID) const noexcept;
    int getTrackNumber() const noexcept { return trackNumber; }
    AudioTrackGraph& getGraph() const noexcept { return graph; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override {}
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    friend class PluginBlock;

    void timerCallback() override;

    /** The row position a dragged block whose left edge is at x would take. */
    int rowIndexForDrag (const PluginBlock& block, int left) const;
    void moveBlockInRow (PluginBlock& block, int newIndex);
    void commitBlockOrder (PluginBlock& block);
    std::vector<juce::Rectangle<int>> computeLayout() const;

    /** Deletes this track's curves of the nodes for which leaves is true. */
    void removeCurves (const std::function<bool (int nodeID)>& leaves);

    /** Open parameter windows show the rows of their plug-in's current
        "PluginBlock" node (a window opened before its node was made, as a
        loaded chain opens them, would act on a node that is gone). */
    void bindParameterWindows();

    AudioTrackGraph& graph;
    juce::OwnedArray<PluginBlock> blocks;
    juce::Point<int> pressPosition;
    const int trackNumber;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginBlockOrganiser)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBlockOrganiser)
};

//==============================================================================
/**
    One plug-in of the row: its name on a grey plate, brighter while the
    plug-in is bypassed. The chain's two ends are 30 pixels wide, cannot be
    deleted and do not move; every other block is 200 pixels wide.
*/
class PluginBlockOrganiser::PluginBlock : public juce::Component,
                                          public juce::SettableTooltipClient,
                                          private juce::Timer,
                                          private juce::AudioProcessorParameter::Listener
{
public:
    /** Shows the node given, which it holds for as long as it lives. */
    PluginBlock (PluginBlockOrganiser& owner, juce::AudioProcessorGraph::Node::Ptr node, bool removable);
    ~PluginBlock() override;

    /** In the current interface language. */
    juce::String getTooltip() override;

    NodeID getNodeID() const noexcept { return nodeID; }

    /** The node this block was made for, which may have left the graph since. */
    const juce::AudioProcessorGraph::Node* getShownNode() const noexcept { return shownNode.get(); }

    bool isRemovable() const noexcept { return removable; }
    int getPreferredWidth() const noexcept { return removable ? 200 : 30; }
    bool isBeingDragged() const noexcept { return beingDragged; }

    /** The name and channel counts from the node's processor. */
    void updateFromProcessor();

    /** Shows this block's menu. */
    void showPopupMenu();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    friend class PluginBlockOrganiser;

    void timerCallback() override;
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorGraph::Node* getNode() const;

    PluginBlockOrganiser& owner;

    // Held so that its plug-in, and the bypass parameter listened to, last as
    // long as the block: the graph may drop the node (a project opened
    // replaces the chain) well before the row is rebuilt.
    const juce::AudioProcessorGraph::Node::Ptr shownNode;
    const NodeID nodeID;
    const bool removable;
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    int inputCount = 0, outputCount = 0;
    int pressX = 0;
    bool beingDragged = false;
    bool dragStarted = false;
    bool movedSincePress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBlock)
};
