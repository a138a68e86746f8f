#pragma once

#include <functional>

/**
    The help and about pages' view runs in a process of its own: the framework
    starts this program again with "--juce-gtkwebkitfork-child", and when the
    view goes it asks that process to quit, sends it SIGTERM if it has not
    ended 1.5 s later, and then waits until the process has *exited*. One
    that SIGTERM ends the default way never counts as exited, so the program
    would wait for ever, frozen at full speed (a loaded machine is slow enough
    to get there). And when the program ends without asking it to quit
    (killed, crashed), the page process reads its closed pipe for ever at
    full speed.

    So, first thing in main(): the page process exits normally on SIGTERM,
    and gets SIGTERM when the program that started it ends. Until it has got
    that far, the SIGTERM must wait: the view is made (and its process
    started) with SIGTERM held back, and the page process inherits that.
*/
namespace PageViewProcess
{
/** Runs start, which makes the view and so starts its process, with SIGTERM
    held back on this thread; what came meanwhile is handled afterwards. */
void startHoldingBackTermination (const std::function<void()>& start);

/** Whether these are the arguments of the page view's process. */
bool isPageViewProcess (int argc, const char* const* argv);

/** In the page view's process, sets up its endings as above and returns
    true; anywhere else changes nothing and returns false. */
bool prepareIfPageViewProcess (int argc, const char* const* argv);
} // namespace PageViewProcess
