#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A small window that the main content keeps for the whole run and only
    shows or hides (the automata settings live in one): its close button hides
    it, so showing it again brings back the same window in the same state.
*/
class SettingsWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    void closeButtonPressed() override { setVisible (false); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
