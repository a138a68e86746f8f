#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/**
    Hands SIGINT (Ctrl+C in a terminal), SIGTERM (what a desktop session
    sends at logout) and SIGHUP (the terminal the program was started from
    closed) to the message thread, where the program can end the way its own
    quit does instead of dying on the spot or being stopped in the middle of
    whatever the message thread was doing.

    The handler only writes to an eventfd, which is all a signal handler may
    safely do; the message loop watches that descriptor and calls the
    function given, on the message thread, once for each time it finds it
    readable (signals that come close together may be seen as one). While
    the object exists, the signals no longer end the process by themselves,
    and the framework's own SIGINT handling (which asks the loop to stop
    without the program's closing steps) is set aside: make it once the
    message manager runs, since the framework installs its handler when the
    message manager starts. The destructor puts back the handlers found,
    unless asked to leave the signals ignored.

    A SIGHUP the program was started with ignored (nohup) stays ignored: the
    one who started it asked for it to outlive the terminal.

    One at a time, made and deleted on the message thread. On platforms
    without the framework's Linux event loop it does nothing.
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onSignal);
    ~QuitSignals();

    /** False when the signals could not be caught (no descriptor left): they
        then act as they did before. */
    bool isCatching() const noexcept { return descriptor >= 0; }

    /** Once this object is gone the signals it caught are ignored rather
        than given back their earlier handlers: for a program on its way
        out, which a signal must no longer end with another exit code while
        it finishes. Ignoring is inherited by the programs a process starts
        (a handler is not), which is why it waits for the destructor. */
    void ignoreOnceGone() noexcept { leaveIgnored = true; }

private:
    void drain();

    std::function<void()> onSignal;
    int descriptor = -1;
    bool leaveIgnored = false;

    struct PreviousActions;
    std::unique_ptr<PreviousActions> previous;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
