#pragma once

#include <juce_events/juce_events.h>

/**
    Asks the framework's message loop to end, and sees to it that the loop
    notices.

    The loop ends once it has handled the quit message and its wait for
    events returns. On Linux that wait can outlast the quit: when a modal
    loop ran inside the callback that asks to quit (the save chooser that
    the quit question opens, say), the framework's outer dispatch, whose
    list of callbacks the inner loop reused, reports that it handled
    nothing, so the loop goes back to waiting on its file descriptors with
    the quit message already handled. From the quit request on, the
    framework posts no more messages (timers, async updates), so only the
    next X event, a pointer move, would end that wait.

    Once asked to quit, this keeps a descriptor that the loop waits on
    readable for good (nothing ever reads it), so every wait of the loop
    returns at once and the loop ends as soon as control gets back to it.

    On other platforms it only asks the framework to quit.

    Message thread only.
*/
class QuitWaker
{
public:
    QuitWaker();
    ~QuitWaker();

    /** Asks the application to quit and wakes the loop for good. */
    void quit();

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (QuitWaker)
};
