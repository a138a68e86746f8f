/*
 * Puts the curve-parameter table in a window of its own and leaves the end of that window to a
 * closing action, which Holder sets to delete it.
 */
#include "pluginhost/ParamPluginChooser.h"

ParamPluginChooser::ParamPluginChooser (const juce::ValueTree& tracksTree, std::function<void()> closeAction)
    : juce::DocumentWindow (TRANS ("Select plugin parameter"),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons),
      table (std::make_unique<TableParamPluginComponent> (tracksTree)),
      onClose (std::move (closeAction))
{
    setResizable (true, false);
    setResizeLimits (400, 200, 1000, 300);
    centreWithSize (800, 600);
    setContentNonOwned (table.get(), false);
    setVisible (true);
}

ParamPluginChooser::~ParamPluginChooser()
{
    // The window does not own its content, so the table is detached before the member holding it
    // is destroyed.
    clearContentComponent();
}

void ParamPluginChooser::refreshTable()
{
    table->rebuildRows();
}

void ParamPluginChooser::updateTexts()
{
    setName (TRANS ("Select plugin parameter"));
    refreshTable();
}

void ParamPluginChooser::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();   // deletes this window: nothing may touch it afterwards
    else
        setVisible (false);
}

ParamPluginChooser& ParamPluginChooser::Holder::open (const juce::ValueTree& tracksTree)
{
    // Deletes the old window before the new one is built, so that two never exist together. The
    // closing action captures this holder, which must therefore stay in place while a chooser is
    // open.
    chooser = nullptr;
    chooser = std::make_unique<ParamPluginChooser> (tracksTree, [this] { close(); });
    return *chooser;
}
