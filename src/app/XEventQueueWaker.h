#pragma once

#include <juce_events/juce_events.h>

/**
    Gets the X events that wait in the display connection's queue handled, when
    nothing more arrives on the connection to have them handled.

    The framework handles X events when the connection's socket has data to
    read. Some of its own calls read everything the server has sent into the
    connection's queue and handle none of it: closing a window waits for the
    server (XSync), a paint looks for finished shared-memory copies. The Expose
    that closing a popup menu, a drag image or a fade-out sends to the windows
    beneath then waits unhandled until the next event (a pointer move, say),
    and meanwhile, on a display without a compositor, those windows keep the
    closed window's last picture over them.

    While events wait, this sends the program an empty message of its own
    through the server, so that the socket has data and the framework handles
    the whole queue. Nothing is sent while the queue is empty.

    On displays other than X (or without one), it does nothing.

    Message thread only.
*/
class XEventQueueWaker : private juce::Timer
{
public:
    XEventQueueWaker();
    ~XEventQueueWaker() override;

private:
    void timerCallback() override;

    /** A window that is never shown: the empty messages go to it. */
    unsigned long window = 0;

    JUCE_DECLARE_NON_COPYABLE (XEventQueueWaker)
};
