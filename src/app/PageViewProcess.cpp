#include "app/PageViewProcess.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
 #include <sys/prctl.h>
#endif
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace
{
extern "C" void exitOnTermination (int)
{
    _exit (0);
}
} // namespace

void PageViewProcess::startHoldingBackTermination (const std::function<void()>& start)
{
    sigset_t terminate, previous;
    sigemptyset (&terminate);
    sigaddset (&terminate, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &terminate, &previous);
    start();
    pthread_sigmask (SIG_SETMASK, &previous, nullptr);
}

bool PageViewProcess::isPageViewProcess (int argc, const char* const* argv)
{
    return argc > 1 && argv != nullptr && argv[1] != nullptr && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0;
}

bool PageViewProcess::prepareIfPageViewProcess (int argc, const char* const* argv)
{
    if (! isPageViewProcess (argc, argv))
        return false;

    struct sigaction action {};
    action.sa_handler = exitOnTermination;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);

    // The program held SIGTERM back while it started this process, and the
    // mask came through exec: from here on it may come.
    sigset_t terminate;
    sigemptyset (&terminate);
    sigaddset (&terminate, SIGTERM);
    sigprocmask (SIG_UNBLOCK, &terminate, nullptr);

   #if defined(__linux__)
    prctl (PR_SET_PDEATHSIG, SIGTERM);
   #endif

    // The program may have ended before that took effect (it can end while
    // this process is still starting): then nothing holds the other end of
    // the pipe the program sends its commands through (the framework passes
    // its descriptor as the next argument).
    if (argc > 2 && argv[2] != nullptr)
    {
        pollfd commands { std::atoi (argv[2]), POLLIN, 0 };

        if (commands.fd > STDERR_FILENO && ::poll (&commands, 1, 0) == 1 && (commands.revents & POLLHUP) != 0)
            _exit (0);
    }

    return true;
}
