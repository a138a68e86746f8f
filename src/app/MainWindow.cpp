/*
 * Sets up and shows the top-level window, and passes its close button on as a quit request.
 */
#include "app/MainWindow.h"

MainWindow::MainWindow (const juce::String& name)
    : juce::DocumentWindow (name,
                            juce::Desktop::getInstance().getDefaultLookAndFeel()
                                .findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (640, 400, 10000, 10000);
    centreWithSize (1200, 760);
    setVisible (true);
}

void MainWindow::closeButtonPressed()
{
    // Nothing is hidden or deleted here: the application decides how to answer the request.
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
