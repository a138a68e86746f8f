#pragma once

#include <poll.h>

/**
    The framework's page thread (one per help or about page view) waits for
    the page process's next event, or for the view's request to stop, by
    polling both of its pipes with no timeout in a loop: it would keep a core
    busy for as long as the view exists, a page shown or not.

    The program is linked with every call of poll() and read() that its own
    code and the framework's make going through here (the linker's --wrap):
    on the page thread, and only there,
    - a poll that would not wait waits a while for one of its descriptors
      instead. Both of them become readable the moment there is something to
      do (an event, or the request to stop, which writes to the thread's own
      pipe), so the thread still answers at once; it just sleeps meanwhile.
    - a pipe whose page process has gone (crashed, or killed) is left out of
      the poll, and its end reads as "nothing yet" instead of an end. The
      framework's reader would read that end again and again without ever
      looking at the request to stop, so that the view could never be
      deleted (and the program never quit); now the thread sleeps, and stops
      when asked.
    - the page events of a view that is closing are not read: see
      PageViewPipes.
    Every other call passes through unchanged.
*/
namespace PageViewThread
{
/** The framework's name for the page thread. */
constexpr const char* name = "Webview";

/** How long a poll of the page thread that would not wait waits instead. */
constexpr int idleWaitMs = 100;

/** The timeout a poll asked for with that timeout gets on this thread. */
int timeoutFor (int requestedMs);

/** The page thread's poll: poller is the system's. */
int poll (struct pollfd* descriptors, nfds_t count, int timeoutMs, int (*poller) (struct pollfd*, nfds_t, int));
} // namespace PageViewThread
