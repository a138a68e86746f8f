/*
 * Builds a window round one of several editors for a plug-in node and keeps the window's place and
 * open state in the node's properties. The constructor creates the content, restores the stored
 * place and marks the window open; moved() and closeButtonPressed() then update those properties
 * and report through onRecordedStateChanged. The property names end in the window type's name, so
 * windows of different types on one node do not overwrite each other's state. The list of programs
 * shown by one of the types is also built here.
 */
#include "pluginhost/PluginWindow.h"

#include "app/AppServices.h"
#include "model/AudioMediator.h"
#include "pluginhost/ParameterAudioProcessorEditor.h"
#include "pluginhost/PluginDebugWindow.h"

// The title is read from n in the base class initialiser, which runs before n is moved into the
// member.
PluginWindow::PluginWindow (juce::AudioProcessorGraph::Node::Ptr n, Type t, juce::OwnedArray<PluginWindow>& windows)
    : juce::DocumentWindow (n->getProcessor()->getName(),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      activeWindowList (windows),
      node (std::move (n)),
      type (t)
{
    setSize (400, 300);

    // The window takes the editor's size. Without an editor it stays empty at 400 by 300.
    if (auto* editor = createEditorForType (*node, type))
        setContentOwned (editor, true);

    auto& random = juce::Random::getSystemRandom();
    auto& properties = node->properties;
    // Both coordinates are read before the window is placed, since placing it can call moved(),
    // which writes them. A node with no stored place gets a random one from 0 to 499 each way.
    const int y = properties.getWithDefault (propertyName ("uiLastY_"), random.nextInt (500));
    const int x = properties.getWithDefault (propertyName ("uiLastX_"), random.nextInt (500));
    setTopLeftPosition (keepOnDisplay ({ x, y, getWidth(), getHeight() }).getPosition());

    properties.set (propertyName ("uiopen_"), true);
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    // The editor is deleted here, while the node member still keeps its processor alive. The open
    // flag is left as it is: only the close button clears it.
    clearContentComponent();
}

juce::Rectangle<int> PluginWindow::keepOnDisplay (juce::Rectangle<int> bounds)
{
    // A stored place may come from another screen layout, or from a file: the
    // window goes to the nearest display and fits inside its usable area.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (bounds);

    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    if (display == nullptr)
        return bounds;

    // Bounds larger than the area shrink to it, others only move: a window 400 wide at x = 1800 on
    // an area from 0 to 1920 goes to x = 1520.
    return bounds.constrainedWithin (display->userArea);
}

juce::String PluginWindow::getWindowTypeName (Type type)
{
    switch (type)
    {
        case Normal:   return "Normal";
        case Generic:  return "Generic";
        case Programs: return "Programs";
        case IO:       return "IO";
        case Debug:    return "Debug";
        case NumTypes: break;
    }

    return {};
}

juce::AudioProcessorEditor* PluginWindow::createEditorForType (juce::AudioProcessorGraph::Node& node, Type type)
{
    auto* processor = node.getProcessor();

    if (processor == nullptr)
        return nullptr;

    switch (type)
    {
        case Normal:
            if (auto* editor = processor->createEditorIfNeeded())
                return editor;

            // A plug-in without an editor of its own gets the parameter list instead; the window
            // keeps the type Normal and records its state under that name.
            return createEditorForType (node, Generic);

        case Generic:
        {
            juce::ValueTree blockTree;

            // Without a mediator the tree stays invalid and the editor is made all the same. A
            // node with no track property counts as track 0.
            if (auto* mediator = getAudioMediator())
                blockTree = mediator->getTreeForCurveID ({ {}, (int) node.properties.getWithDefault ("TrackID", 0),
                                                           (int) node.nodeID.uid, -1 });

            return new ParameterAudioProcessorEditor (&node, blockTree);
        }

        case Programs:  return new ProgramAudioProcessorEditor (*processor);
        case Debug:     return new PluginDebugWindow (*processor);
        case IO:
        case NumTypes:  break;
    }

    return nullptr;
}

void PluginWindow::moved()
{
    // Each set() tells whether the value changed. Both run before the test, because joining the
    // calls with || would skip storing y whenever x had changed.
    const bool movedAcross = node->properties.set (propertyName ("uiLastX_"), getX());
    const bool movedDown = node->properties.set (propertyName ("uiLastY_"), getY());

    if ((movedAcross || movedDown) && onRecordedStateChanged != nullptr)
        onRecordedStateChanged();
}

void PluginWindow::closeButtonPressed()
{
    node->properties.set (propertyName ("uiopen_"), false);

    if (onRecordedStateChanged != nullptr)
        onRecordedStateChanged();

    // This deletes the window, so it has to be the last statement, after the callback has run.
    activeWindowList.removeObject (this);
}

//==============================================================================
PluginWindow::ProgramAudioProcessorEditor::ProgramAudioProcessorEditor (juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    setOpaque (true);
    addAndMakeVisible (panel);

    juce::Array<juce::PropertyComponent*> rows;

    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        auto name = p.getProgramName (i).trim();

        if (name.isEmpty())
            name = TRANS ("Unnamed");

        rows.add (new PropertyComp (name, p));
    }

    int height = 0;

    for (auto* row : rows)
        height += row->getPreferredHeight();

    // The panel takes over the ownership of the rows.
    panel.addProperties (rows);
    // Rows are 25 high: three programs give 75, forty would give 1000 and are held to 400, where
    // the panel scrolls, and a plug-in without programs still gets 25.
    setSize (400, juce::jlimit (25, 400, height));
}

void PluginWindow::ProgramAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::grey);
}

void PluginWindow::ProgramAudioProcessorEditor::resized()
{
    panel.setBounds (getLocalBounds());
}

PluginWindow::ProgramAudioProcessorEditor::PropertyComp::PropertyComp (const juce::String& name, juce::AudioProcessor& p)
    : juce::PropertyComponent (name, 25), owner (p)
{
    owner.addListener (this);
}

PluginWindow::ProgramAudioProcessorEditor::PropertyComp::~PropertyComp()
{
    owner.removeListener (this);
}
