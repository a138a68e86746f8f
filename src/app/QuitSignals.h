#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/**
    Hands SIGINT (Ctrl+C in a terminal) and SIGTERM (what a desktop session
    sends at logout) to the message thread, where the program can end the
    way its own quit does instead of dying on the spot or being stopped in
    the middle of whatever the message thread was doing.

    The handler only writes to an eventfd, which is all a signal handler may
    safely do; the message loop watches that descriptor and calls the
    function given, on the message thread, once for each time it finds it
    readable (signals that come close together may be seen as one). While
    the object exists, the two signals no longer end the process by
    themselves, and the framework's own SIGINT handling (which asks the loop
    to stop without the program's closing steps) is set aside: make it once
    the message manager runs, since the framework installs its handler when
    the message manager starts. The destructor puts back the handlers found.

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

private:
    void drain();

    std::function<void()> onSignal;
    int descriptor = -1;

    struct PreviousActions;
    std::unique_ptr<PreviousActions> previous;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
