#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AudioMediator;
class AutomataSettingsView;

/**
    A launch of the automata: the sequence of the panel's settings walks into
    events, and every event becomes a flat gesture of the sound selected in
    the side bar, all in one new group and one undo step, shown on the gesture
    canvas.

    When the sequence or the walk fails (settings out of range, a line above 0
    without its antecedents...), or no sound is selected to play the events
    with, or that sound cannot be read, nothing is added and the user is told
    why through the project model's message, once.

    No gesture ends past the end of the time axis (3600 s): the events that
    would are left out, and the user is told how many; when none fits,
    nothing is added.

    Message thread only.
*/
struct AutomataLaunch
{
    /** Returns the failure that was shown, or ok (also when nothing was made). */
    static juce::Result run (AutomataSettingsView& panel, AudioMediator& mediator, juce::Component* gestureCanvas);
};
