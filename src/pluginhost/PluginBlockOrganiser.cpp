/*
 * Shows one track's plug-in chain as a row of blocks and turns mouse actions on them into changes
 * of the graph. The graph is the authority: edits go to it first, and rebuildBlocks() then matches
 * the blocks, the tree nodes and the open parameter windows to its chain order. A drag is the
 * exception, reordering just the row until commitBlockOrder() hands the result over on release.
 * Menus answer later, so their callbacks hold weak references and node ids rather than blocks. A
 * rebuild can delete blocks, so code that triggers one must not use a block afterwards.
 */
#include "pluginhost/PluginBlockOrganiser.h"

#include "app/AppServices.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"
#include "model/Identifiers.h"
#include "pluginhost/MixTableWindow.h"
#include "pluginhost/ParameterAudioProcessorEditor.h"
#include "pluginhost/PluginBlockNodes.h"

namespace
{
constexpr int longPressMs = 750;
constexpr int dragThreshold = 5;
constexpr int fixedBlockWidth = 30;

// An empty DISPLAY counts as no display. deleteNode() asks this before it opens a message box, so
// that a run without a screen just refuses.
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

// The delay lets the release that ends a touch be handled first. The call closes every active
// popup menu in the program, not just one opened from this row.
void dismissMenusSoon()
{
    juce::Timer::callAfterDelay (250, [] { juce::PopupMenu::dismissAllActiveMenus(); });
}

/** The chain's ends are the framework's graph processors: their names are
    identifiers in English, shown in the interface language. */
juce::String shownBlockName (const juce::String& processorName)
{
    if (processorName == "Audio Input")
        return TRANS ("Audio Input");

    if (processorName == "Audio Output")
        return TRANS ("Audio Output");

    return processorName;
}
} // namespace

//==============================================================================
PluginBlockOrganiser::PluginBlockOrganiser (AudioTrackGraph& g, int number)
    : graph (g), trackNumber (number)
{
    graph.addChangeListener (this);
    graph.onChainReplaced = [this] { forgetReplacedChain(); };
    setOpaque (true);
}

juce::String PluginBlockOrganiser::getTooltip()
{
    return TRANS ("Right-click to add a plug-in to this track");
}

// The graph holds a bare pointer to this object twice, as listener and inside the callback. Both
// are cut before the blocks go, so that no notice reaches a half-destroyed row.
PluginBlockOrganiser::~PluginBlockOrganiser()
{
    graph.removeChangeListener (this);
    graph.onChainReplaced = nullptr;
    deleteAllBlocks();
}

PluginBlockOrganiser::PluginBlock* PluginBlockOrganiser::findBlock (NodeID nodeID) const noexcept
{
    for (auto* block : blocks)
        if (block->getNodeID() == nodeID)
            return block;

    return nullptr;
}

//==============================================================================
void PluginBlockOrganiser::addPluginAt (const juce::PluginDescription& description, juce::Point<int> point)
{
    // The graph takes the position as a fraction of the row: a click at (230, 50) in a 460 by 100
    // row becomes (0.5, 0.5). The minimum of 1 avoids a division by zero before the row has a
    // size, and the doubles avoid an integer division.
    const double width = juce::jmax (1, getWidth()), height = juce::jmax (1, getHeight());
    graph.addPlugin (description, { point.x / width, point.y / height });
}

void PluginBlockOrganiser::showPopupMenu (juce::Point<int> point)
{
    // The window fills the menu and later translates the chosen id back into a description, so a
    // row outside a MixTableWindow has no menu.
    auto* window = findParentComponentOfClass<MixTableWindow>();

    if (window == nullptr)
        return;

    juce::PopupMenu menu;
    window->fillAddPluginMenu (menu);

    // The menu returns at once and answers later, when this row may already be deleted.
    juce::Component::SafePointer<PluginBlockOrganiser> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [self, point] (int result)
    {
        if (self != nullptr)
            self->addPluginFromMenu (result, point);
    });
}

void PluginBlockOrganiser::addPluginFromMenu (int menuId, juce::Point<int> point)
{
    // A menu closed without a choice answers 0.
    if (menuId <= 0)
        return;

    if (auto* window = findParentComponentOfClass<MixTableWindow>())
        addPluginAt (window->getDescriptionForMenuId (menuId), point);
}

// The ids given here come back to performBlockMenuItem(), which must handle each of them.
juce::PopupMenu PluginBlockOrganiser::createBlockMenu (bool processorHasEditor)
{
    juce::PopupMenu menu;
    menu.addItem (deleteItem, "Delete this filter");
    menu.addItem (bypassItem, "Toggle Bypass");

    // The programs, parameters and debug windows are the host's own: every
    // plug-in has them, one without an editor of its own too (its parameters
    // window is where its curves are switched on).
    menu.addSeparator();

    if (processorHasEditor)
        menu.addItem (showEditorItem, "Show plugin GUI");

    menu.addItem (showProgramsItem, "Show all programs");
    menu.addItem (showParametersItem, "Show all parameters");
    menu.addItem (showDebugLogItem, "Show debug log");

    menu.addSeparator();
    menu.addItem (testStateItem, "Test state save/load");
    return menu;
}

void PluginBlockOrganiser::performBlockMenuItem (NodeID nodeID, int itemId)
{
    // The menu was open for a while, so the node is looked up again by id and may be gone by now.
    auto* node = graph.audioTrack.getNodeForId (nodeID);

    if (node == nullptr)
        return;

    switch (itemId)
    {
        case deleteItem:          deleteNode (nodeID); break;
        case bypassItem:          toggleBypass (nodeID); break;
        case showEditorItem:      showWindow (nodeID, PluginWindow::Normal); break;
        case showProgramsItem:    showWindow (nodeID, PluginWindow::Programs); break;
        case showParametersItem:  showWindow (nodeID, PluginWindow::Generic); break;
        case showDebugLogItem:    showWindow (nodeID, PluginWindow::Debug); break;

        case testStateItem:
            if (auto* processor = node->getProcessor())
            {
                // Reads the processor's state and gives the same bytes straight back to the live
                // processor, so the round trip happens on the plug-in in use and not on a copy.
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                processor->setStateInformation (state.getData(), (int) state.getSize());
            }
            break;

        default: break;
    }
}

void PluginBlockOrganiser::deleteNode (NodeID nodeID)
{
    auto* node = graph.audioTrack.getNodeForId (nodeID);

    if (node == nullptr)
        return;

    // The chain's input and output are needed by the row as well: moveBlock() and
    // rowIndexForDrag() keep the first and last places for them.
    if (AudioTrackGraph::isChainEnd (*node))
    {
        if (hasDisplay())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Oops!"),
                                                    TRANS ("This default plugin can not be deleted"));
        return;
    }

    // The plug-in's curves go with it: nothing is left for them to drive.
    removeCurves ([nodeID] (int node) { return node == (int) nodeID.uid; });

    graph.removeNode (nodeID);
    // Removing a node takes its connections with it, so the neighbours are joined again before the
    // row is rebuilt from the chain.
    graph.rebuildConnections();
    rebuildBlocks();
}

// Runs when the graph reports a replaced chain. New nodes may carry the old ids, and mirrorGraph()
// would keep an old child whose id and processor name both match, so curves and tree nodes are
// cleared here instead of being left to it.
void PluginBlockOrganiser::forgetReplacedChain()
{
    removeCurves ([] (int) { return true; });

    // The next rebuild gives the new chain's plug-ins nodes of their own, with
    // their curve flags off.
    if (auto* mediator = getAudioMediator())
    {
        auto track = mediator->getTrackTree (trackNumber);

        for (int i = track.getNumChildren(); --i >= 0;)
            if (track.getChild (i).hasType (IDs::PluginBlock))
                track.removeChild (i, nullptr);
    }
}

void PluginBlockOrganiser::removeCurves (const std::function<bool (int nodeID)>& leaves)
{
    auto* mediator = getAudioMediator();

    if (mediator == nullptr)
        return;

    // The ids are collected first because removing an editor changes the list being walked.
    juce::Array<PluginParamCurveID> gone;

    for (auto* curve : mediator->getParamEnvelopeEditors().getItems())
        if (curve->getCurveID().track == trackNumber && leaves (curve->getCurveID().node))
            gone.add (curve->getCurveID());

    for (auto& id : gone)
        mediator->removeParamEnvelopeEditor (id);

    // One message covers the whole batch, and none is sent when no curve matched.
    if (! gone.isEmpty())
        mediator->sendChangeMessage();
}

// Must follow mirrorGraph(), which may have replaced a plug-in's tree node: an editor still open
// would otherwise go on writing its toggles to the detached one.
void PluginBlockOrganiser::bindParameterWindows()
{
    auto* mediator = getAudioMediator();

    if (mediator == nullptr)
        return;

    for (auto* node : graph.getNodesInChainOrder())
    {
        // A Normal window shows the generic editor when the plug-in has none of its own.
        for (auto type : { PluginWindow::Generic, PluginWindow::Normal })
            if (auto* window = graph.findPluginWindow (node->nodeID, type))
                if (auto* parameters = dynamic_cast<ParameterAudioProcessorEditor*> (window->getContentComponent()))
                    parameters->setBlockTree (mediator->getTreeForCurveID ({ {}, trackNumber, (int) node->nodeID.uid, -1 }));
    }
}

void PluginBlockOrganiser::toggleBypass (NodeID nodeID)
{
    if (auto* node = graph.audioTrack.getNodeForId (nodeID))
    {
        graph.setNodeBypassed (nodeID, ! node->isBypassed());

        if (auto* block = findBlock (nodeID))
            block->repaint();

        // The chain itself is unchanged, so the tree is brought up to date without a full rebuild.
        if (auto* mediator = getAudioMediator())
            PluginBlockNodes::mirrorGraph (mediator->getTrackTree (trackNumber), graph);
    }
}

bool PluginBlockOrganiser::moveBlock (NodeID nodeID, int newIndex)
{
    auto* block = findBlock (nodeID);

    // The first and last places belong to the chain's ends: in a row of 5 blocks, the indexes 1 to
    // 3 are accepted.
    if (block == nullptr || ! block->isRemovable() || newIndex <= 0 || newIndex >= blocks.size() - 1)
        return false;

    moveBlockInRow (*block, newIndex);
    commitBlockOrder (*block);
    // The graph may have refused the move, so success is judged from the row as rebuilt. Only the
    // pointer is compared, since the rebuild may have deleted the block.
    return blocks.indexOf (block) == newIndex;
}

void PluginBlockOrganiser::showWindow (NodeID nodeID, PluginWindow::Type type)
{
    if (auto* node = graph.audioTrack.getNodeForId (nodeID))
        if (auto* window = graph.getOrCreateWindowFor (node, type))
            window->toFront (true);
}

//==============================================================================
void PluginBlockOrganiser::rebuildBlocks()
{
    const auto nodes = graph.getNodesInChainOrder();

    // A block stays only for the very node it was made for: a chain loaded
    // again brings new nodes back under the same ids.
    for (int i = blocks.size(); --i >= 0;)
        if (! nodes.contains (blocks.getUnchecked (i)->getShownNode()))
            blocks.remove (i);

    // The row follows the chain: same blocks, same order.
    for (int index = 0; index < nodes.size(); ++index)
    {
        auto* node = nodes.getObjectPointerUnchecked (index);
        // The lookup is by id alone, which is enough because blocks of replaced nodes were removed
        // above.
        auto* block = findBlock (node->nodeID);

        if (block == nullptr)
        {
            block = blocks.add (new PluginBlock (*this, node, ! AudioTrackGraph::isChainEnd (*node)));
            block->setSize (block->getPreferredWidth(), getHeight());
        }

        // Places before index are already final, so each step settles one more. With the chain In,
        // A, B, Out and the row In, B, A, Out, step 1 moves A from place 2 to 1 and B slides to 2.
        blocks.move (blocks.indexOf (block), index);
    }

    for (auto* block : blocks)
    {
        block->updateFromProcessor();
        addAndMakeVisible (block);   // children in row order
    }

    layOutBlocks (true);

    if (auto* mediator = getAudioMediator())
    {
        PluginBlockNodes::mirrorGraph (mediator->getTrackTree (trackNumber), graph);
        bindParameterWindows();
    }
}

// Gives the target bounds in row order, one per block, whatever the blocks' momentary positions in
// an animation. layOutBlocks() and rowIndexForDrag() index the result with the same i as blocks.
std::vector<juce::Rectangle<int>> PluginBlockOrganiser::computeLayout() const
{
    int fixedWidth = 0, numRemovable = 0;

    for (auto* block : blocks)
    {
        if (block->isRemovable())
            ++numRemovable;
        else
            fixedWidth += fixedBlockWidth;
    }

    int removableWidth = 200;

    // Plug-ins share what the ends leave. At width 460 with two ends and three plug-ins, 60 + 600
    // is too wide, so each gets (460 - 60) / 3 = 133. They never go below 30, so at width 100 the
    // row takes 150 and runs past the right edge.
    if (numRemovable > 0 && fixedWidth + numRemovable * removableWidth > getWidth())
        removableWidth = juce::jmax (fixedBlockWidth, (getWidth() - fixedWidth) / numRemovable);

    std::vector<juce::Rectangle<int>> bounds;
    int x = 0;

    for (auto* block : blocks)
    {
        const int width = block->isRemovable() ? removableWidth : fixedBlockWidth;
        bounds.emplace_back (x, 0, width, getHeight());
        x += width;
    }

    return bounds;
}

void PluginBlockOrganiser::layOutBlocks (bool animate)
{
    // Before the row has a size there is nothing to place; resized() comes back here once it has
    // one.
    if (getWidth() == 0 || getHeight() == 0)
        return;

    const auto bounds = computeLayout();
    auto& animator = juce::Desktop::getInstance().getAnimator();

    for (int i = 0; i < blocks.size(); ++i)
    {
        auto* block = blocks.getUnchecked (i);
        const auto target = bounds[(size_t) i];

        if (animate && block->isShowing())
        {
            // Moves the block itself, without a proxy image, for 300 ms, starting fast and slowing
            // to a stop.
            animator.animateComponent (block, target, 1.0f, 300, false, 3.0, 0.0);
        }
        else
        {
            // An animation still running would pull the block away from the bounds set next.
            animator.cancelAnimation (block, false);
            block->setBounds (target);
        }

        // Blocks that start beyond the right edge are hidden, and so is a dragged one, whose image
        // stands in for it until the release.
        block->setVisible (target.getX() <= getWidth() && ! block->isBeingDragged());
    }
}

void PluginBlockOrganiser::deleteAllBlocks()
{
    for (int i = blocks.size(); --i >= 0;)
        blocks.remove (i);
}

int PluginBlockOrganiser::rowIndexForDrag (const PluginBlock& dragged, int left) const
{
    // The dragged block goes where its centre falls among the other blocks'
    // centres, never before the input or after the output.
    const auto bounds = computeLayout();
    // With blocks centred at 15, 96, 229, 362 and 444, dragging the one at place 1 (133 wide) to
    // left = 170 gives centre 236. Two others, at 15 and 229, lie before it, so it goes to place
    // 2.
    const int centre = left + dragged.getWidth() / 2;
    int index = 0;

    for (int i = 0; i < blocks.size(); ++i)
        if (blocks.getUnchecked (i) != &dragged && bounds[(size_t) i].getCentreX() < centre)
            ++index;

    // The inner maximum keeps the upper limit from falling below 1 in a row of fewer than three
    // blocks.
    return juce::jlimit (1, juce::jmax (1, blocks.size() - 2), index);
}

// Changes the picture only. The graph hears of it in commitBlockOrder(), so a drag across several
// places costs one change of the chain.
void PluginBlockOrganiser::moveBlockInRow (PluginBlock& block, int newIndex)
{
    const int from = blocks.indexOf (&block);

    if (from < 0 || from == newIndex)
        return;

    blocks.move (from, newIndex);

    // Brings the child order in line with the row again; false leaves the keyboard focus where it
    // is.
    for (auto* b : blocks)
        b->toFront (false);

    layOutBlocks (true);
}

void PluginBlockOrganiser::commitBlockOrder (PluginBlock& block)
{
    const int index = blocks.indexOf (&block);

    // The new place is told by the right-hand neighbour: after A moves in In, B, A, Out, the graph
    // gets A and Out. Past the end, the array gives null and the graph is left as it is.
    if (auto* next = blocks[index + 1])
        graph.moveNode (block.getNodeID(), next->getNodeID());

    // Whatever the graph made of it, the row shows the chain's real order.
    rebuildBlocks();
}

//==============================================================================
void PluginBlockOrganiser::mouseDown (const juce::MouseEvent& e)
{
    if (isTouchScreen())
    {
        // The timer callback has no mouse event, so the place for the menu is kept from here.
        pressPosition = e.getPosition();
        startTimer (longPressMs);
    }

    if (e.mods.isPopupMenu())
        showPopupMenu (e.getPosition());
}

void PluginBlockOrganiser::mouseDrag (const juce::MouseEvent& e)
{
    // Moving more than 5 pixels makes the touch a drag, so the long press is called off.
    if (isTouchScreen() && e.getDistanceFromDragStart() > dragThreshold)
        stopTimer();
}

void PluginBlockOrganiser::mouseUp (const juce::MouseEvent&)
{
    if (isTouchScreen())
    {
        stopTimer();
        dismissMenusSoon();
    }
}

void PluginBlockOrganiser::timerCallback()
{
    // A timer repeats until stopped, and one press should open one menu.
    stopTimer();
    showPopupMenu (pressPosition);
}

void PluginBlockOrganiser::paint (juce::Graphics& g)
{
    // The constructor declared the row opaque, so the whole area has to be filled here.
    g.fillAll (DisplaySettings().colour2);
}

void PluginBlockOrganiser::resized()
{
    // Blocks jump to their places, since animating each step of a window resize would make them
    // lag behind.
    layOutBlocks (false);
}

bool PluginBlockOrganiser::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == blockDragDescription;
}

void PluginBlockOrganiser::itemDragMove (const SourceDetails& details)
{
    auto* block = dynamic_cast<PluginBlock*> (details.sourceComponent.get());

    // The source is null if a rebuild deleted the block during the drag. The index test turns away
    // blocks from another track's row.
    if (block == nullptr || ! block->isRemovable() || blocks.indexOf (block) < 0)
        return;

    // Taking off pressX turns the pointer position into the block's left edge: held 40 pixels in
    // with the pointer at 210, the edge is at 170.
    moveBlockInRow (*block, rowIndexForDrag (*block, details.localPosition.x - block->pressX));
}

void PluginBlockOrganiser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildBlocks();
}

//==============================================================================
PluginBlockOrganiser::PluginBlock::PluginBlock (PluginBlockOrganiser& o, juce::AudioProcessorGraph::Node::Ptr node,
                                                 bool isRemovable)
    : owner (o), shownNode (std::move (node)), nodeID (shownNode->nodeID), removable (isRemovable)
{
    // A plug-in without a bypass parameter gives null, and the block then has nothing to listen
    // to. Otherwise a bypass changed from elsewhere repaints the block.
    if (auto* processor = shownNode->getProcessor())
        if ((bypassParameter = processor->getBypassParameter()) != nullptr)
            bypassParameter->addListener (this);

    setRepaintsOnMouseActivity (true);
    setAlwaysOnTop (true);
}

juce::String PluginBlockOrganiser::PluginBlock::getTooltip()
{
    return removable ? TRANS ("Right-click for this plug-in's menu, double-click for its editor; drag it to move it in the chain")
                     : TRANS ("Right-click for this plug-in's menu");
}

PluginBlockOrganiser::PluginBlock::~PluginBlock()
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);

    // The parameter keeps a bare pointer to its listener, so it has to be taken off before the
    // block is gone.
    if (bypassParameter != nullptr)
        bypassParameter->removeListener (this);
}

// Asks the graph each time, so the answer is null once the node has been removed, even while this
// block still exists.
juce::AudioProcessorGraph::Node* PluginBlockOrganiser::PluginBlock::getNode() const
{
    return owner.graph.audioTrack.getNodeForId (nodeID);
}

void PluginBlockOrganiser::PluginBlock::updateFromProcessor()
{
    auto* node = getNode();
    auto* processor = node != nullptr ? node->getProcessor() : nullptr;

    if (processor == nullptr)
        return;

    // MIDI counts as one more connection: two audio inputs and MIDI input give 3.
    inputCount = processor->getTotalNumInputChannels() + (processor->acceptsMidi() ? 1 : 0);
    outputCount = processor->getTotalNumOutputChannels() + (processor->producesMidi() ? 1 : 0);
    setName (processor->getName());
}

void PluginBlockOrganiser::PluginBlock::showPopupMenu()
{
    auto* node = getNode();

    if (node == nullptr || node->getProcessor() == nullptr)
        return;

    // The menu outlives this block when a rebuild deletes it: the answer goes
    // to the chain editor, by node id.
    juce::WeakReference<PluginBlockOrganiser> organiser (&owner);
    const auto id = nodeID;

    createBlockMenu (node->getProcessor()->hasEditor())
        .showMenuAsync (juce::PopupMenu::Options(), [organiser, id] (int result)
        {
            if (auto* o = organiser.get())
                o->performBlockMenuItem (id, result);
        });
}

// On a touch screen the menu waits for the long press, as a finger going down may also begin a
// drag. pressX is kept for itemDragMove().
void PluginBlockOrganiser::PluginBlock::mouseDown (const juce::MouseEvent& e)
{
    if (isTouchScreen())
        startTimer (longPressMs);
    else if (e.mods.isPopupMenu())
        showPopupMenu();

    dragStarted = false;
    movedSincePress = false;
    pressX = e.x;
}

void PluginBlockOrganiser::PluginBlock::mouseDrag (const juce::MouseEvent& e)
{
    if (isTouchScreen() && e.getDistanceFromDragStart() > dragThreshold)
        stopTimer();

    // Small movements within 5 pixels still count as a click, so a double-click with an unsteady
    // hand opens the editor.
    if (e.mods.isPopupMenu() || ! removable || e.getDistanceFromDragStart() <= dragThreshold)
        return;

    movedSincePress = true;

    // Drag events keep coming while the pointer moves, but the drag operation is started just once
    // per press.
    if (! dragStarted)
    {
        dragStarted = true;

        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        {
            // The block itself, opaque, moves inside the row rather than as a
            // window of its own: a block only moves along its own chain, and a
            // window taken away from over the row left its last picture behind
            // on servers that keep no copy of what it covered.
            const auto grip = -e.getMouseDownPosition();
            container->startDragging (blockDragDescription, this, juce::ScaledImage (createComponentSnapshot (getLocalBounds())),
                                      false, &grip, &e.source);
            // Set after the snapshot, which needs the block as shown. The flag makes
            // layOutBlocks() keep the block hidden while other blocks shift around it.
            beingDragged = true;
            setVisible (false);
        }
    }
}

void PluginBlockOrganiser::PluginBlock::mouseUp (const juce::MouseEvent& e)
{
    if (isTouchScreen())
    {
        stopTimer();
        dismissMenusSoon();
    }

    // The flags are cleared before any layout runs, because layOutBlocks() shows the block again
    // only once it is no longer being dragged.
    const bool moved = movedSincePress;
    dragStarted = beingDragged = movedSincePress = false;

    // Everything below may delete this block (a rebuild): nothing touches it after.
    auto& organiser = owner;

    if (moved)
        organiser.commitBlockOrder (*this);
    else if (e.getNumberOfClicks() >= 2 && ! e.mods.isPopupMenu())
        organiser.showWindow (nodeID, PluginWindow::Normal);
    else
        organiser.layOutBlocks (true);
}

void PluginBlockOrganiser::PluginBlock::timerCallback()
{
    stopTimer();
    showPopupMenu();
}

void PluginBlockOrganiser::PluginBlock::parameterValueChanged (int, float)
{
    // The bypass parameter may change on any thread.
    juce::Component::SafePointer<PluginBlock> self (this);
    juce::MessageManager::callAsync ([self] { if (self != nullptr) self->repaint(); });
}

void PluginBlockOrganiser::PluginBlock::paint (juce::Graphics& g)
{
    const DisplaySettings colours;
    const auto bounds = getLocalBounds().toFloat();
    auto* node = getNode();
    const bool bypassed = node != nullptr && node->isBypassed();

    g.fillAll (colours.colour2);
    g.setColour (colours.colour7);
    g.drawRoundedRectangle (bounds, 5.0f, 4.0f);

    // The plate is drawn 2 pixels in, leaving the outer part of the outline visible around it.
    const auto plate = bounds.reduced (2.0f);
    g.setColour (bypassed ? juce::Colours::darkgrey.brighter (0.4f) : juce::Colours::darkgrey);
    g.fillRoundedRectangle (plate, 4.0f);

    // The glow dims while the plug-in is bypassed, so that the state shows
    // on the whole plate.
    juce::DropShadow (bypassed ? juce::Colours::grey : juce::Colours::lightgrey, 20, {}).drawForRectangle (
        g, { 10, 10, juce::jmax (getWidth() - 20, 0), juce::jmax (getHeight() - 20, 0) });

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (13.0f, juce::Font::bold));

    // A narrow block (the chain's ends) writes its name upwards along its height.
    if (getWidth() < 60 && getHeight() > getWidth())
    {
        const juce::Graphics::ScopedSaveState state (g);
        // Turning by -90 degrees sends (x, y) to (y, -x), and the shift adds the height. In a
        // block 30 by 100, the text's left end (0, 0) lands at the bottom, (0, 100), and its right
        // end (100, 0) at the top. The saved state confines this to the name.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                            .translated (0.0f, (float) getHeight()));
        g.drawFittedText (shownBlockName (getName()), juce::Rectangle<int> (getHeight(), getWidth()).reduced (3), juce::Justification::centred, 1);
    }
    else
    {
        g.drawFittedText (shownBlockName (getName()), getLocalBounds().reduced (3), juce::Justification::centred, 2);
    }

    if (isMouseOverOrDragging())
    {
        g.setColour (findColour (juce::Toolbar::editingModeOutlineColourId, true));
        // The line is thinned for tiny blocks so that opposite edges do not meet: 30 by 100 gets 2
        // pixels, a height of 3 gets 1.
        g.drawRect (getLocalBounds(), juce::jmin (2, (getWidth() - 1) / 2, (getHeight() - 1) / 2));
    }
}
