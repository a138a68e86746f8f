/*
 * Shows a plug-in's automatable parameters as a scrolling column of rows, each tied to the
 * project's node for its parameter. The constructor builds all rows at once in a panel that the
 * viewport owns. Later calls only bring the rows' curve toggles up to date.
 */
#include "pluginhost/ParameterAudioProcessorEditor.h"

#include "model/Identifiers.h"
#include "trackgraph/InternalPlugin.h"

ParameterAudioProcessorEditor::ParameterAudioProcessorEditor (juce::AudioProcessorGraph::Node* n, juce::ValueTree pluginBlockTree)
    : juce::AudioProcessorEditor (*n->getProcessor()), node (n), blockTree (std::move (pluginBlockTree))
{
    setOpaque (true);

    panel = new ParametersPanel (node.get(), InternalPlugin::parametersOf (*node->getProcessor()), blockTree);
    viewport.setViewedComponent (panel, true);
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);

    // Comes last because setting the size calls resized(), which needs the panel. Rows adding up
    // to 900 give an editor 400 high that scrolls.
    setSize (panel->getWidth() + viewport.getScrollBarThickness(), juce::jmin (panel->getHeight(), 400));
}

ParameterAudioProcessorEditor::~ParameterAudioProcessorEditor()
{
    // Cleared first, since the viewport deletes the panel on the next line.
    panel = nullptr;
    viewport.setViewedComponent (nullptr, true);
}

void ParameterAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ParameterAudioProcessorEditor::resized()
{
    viewport.setBounds (getLocalBounds());
    // The width follows the space beside the scroll bar; the height stays the sum of the rows,
    // which is what makes the viewport scroll.
    panel->setSize (viewport.getMaximumVisibleWidth(), panel->getHeight());
}

void ParameterAudioProcessorEditor::updateCurveToggles()
{
    for (auto* row : panel->rows)
        if (auto* toggles = row->getCurveToggles())
            toggles->updateFromTree();
}

void ParameterAudioProcessorEditor::setBlockTree (const juce::ValueTree& pluginBlockTree)
{
    // Trees are equal when they refer to the same shared node; a copy with the same content counts
    // as different.
    if (pluginBlockTree == blockTree)
        return;

    blockTree = pluginBlockTree;

    for (auto* row : panel->rows)
        if (auto* toggles = row->getCurveToggles())
            toggles->setParameterTree (blockTree);
}

//==============================================================================
ParameterAudioProcessorEditor::ParametersPanel::ParametersPanel (juce::AudioProcessorGraph::Node* node,
                                                                 const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                                                 const juce::ValueTree& pluginBlockTree)
{
    for (auto* parameter : parameters)
    {
        if (! parameter->isAutomatable())
            continue;

        // Looked up by the parameter's own index, not by row: if parameter 1 is not automatable,
        // parameter 2 is in the second row but still finds the entry for 2. Without an entry the
        // row gets an invalid tree.
        const auto tree = pluginBlockTree.getChildWithProperty (IDs::parameterID, parameter->getParameterIndex());
        addAndMakeVisible (rows.add (new ParameterDisplayComponent (node, *parameter, tree)));
    }

    int width = 400, height = 0;

    for (auto* row : rows)
    {
        width = juce::jmax (width, row->getWidth());
        height += row->getHeight();
    }

    if (rows.isEmpty())
    {
        emptyNote.setText (TRANS ("This plug-in has no parameters to show here"), juce::dontSendNotification);
        emptyNote.setJustificationType (juce::Justification::centred);
        emptyNote.setFont (juce::Font (16.0f));
        addAndMakeVisible (emptyNote);
    }

    // At least 125 high, which leaves room for the note when there are no rows.
    setSize (width, juce::jmax (125, height));
}

ParameterAudioProcessorEditor::ParametersPanel::~ParametersPanel()
{
    for (int i = rows.size(); --i >= 0;)
        rows.remove (i);
}

void ParameterAudioProcessorEditor::ParametersPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ParameterAudioProcessorEditor::ParametersPanel::resized()
{
    emptyNote.setBounds (getLocalBounds().reduced (10));
    int y = 0;

    for (auto* row : rows)
    {
        // Each row keeps the height counted in the constructor, so the column fills the panel
        // exactly once it is taller than the minimum.
        row->setBounds (0, y, getWidth(), row->getHeight());
        y += row->getHeight();
    }
}
