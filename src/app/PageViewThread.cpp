#include "app/PageViewThread.h"

#include "app/PageViewPipes.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

extern "C" int __real_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs);
extern "C" int __wrap_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs);
extern "C" ssize_t __real_read (int descriptor, void* buffer, size_t size);
extern "C" ssize_t __wrap_read (int descriptor, void* buffer, size_t size);

namespace
{
bool isPageViewThread()
{
    // The framework names a thread before it runs, so before its first poll:
    // each thread is asked once.
    thread_local const bool answer = [] {
        char threadName[17] = {};
        return prctl (PR_GET_NAME, threadName) == 0 && std::strcmp (threadName, PageViewThread::name) == 0;
    }();

    return answer;
}

bool hasOnlyHungUp (const pollfd& descriptor)
{
    return (descriptor.revents & (POLLHUP | POLLERR)) != 0 && (descriptor.revents & POLLIN) == 0;
}
} // namespace

int PageViewThread::timeoutFor (int requestedMs)
{
    return requestedMs == 0 && isPageViewThread() ? idleWaitMs : requestedMs;
}

int PageViewThread::poll (struct pollfd* descriptors, nfds_t count, int timeoutMs,
                          int (*poller) (struct pollfd*, nfds_t, int))
{
    const auto ready = poller (descriptors, count, timeoutMs);

    if (ready <= 0)
        return ready;

    // A pipe whose writer has gone and that holds nothing more is "ready"
    // for ever: it is not reported, and when nothing else is ready the poll
    // waits for the others alone (or just waits, when none is left).
    int others = 0;
    std::vector<pollfd> waiting;
    std::vector<nfds_t> positions;

    for (nfds_t i = 0; i < count; ++i)
    {
        if (hasOnlyHungUp (descriptors[i]))
        {
            PageViewPipes::notePipeEnded (descriptors[i].fd);
            descriptors[i].revents = 0;
        }
        else if (descriptors[i].revents != 0)
        {
            ++others;
        }
        else
        {
            waiting.push_back (descriptors[i]);
            positions.push_back (i);
        }
    }

    if (others > 0)
        return others;

    const auto stillReady = poller (waiting.data(), (nfds_t) waiting.size(), timeoutMs);

    for (size_t i = 0; i < waiting.size(); ++i)
        descriptors[positions[i]].revents = waiting[i].revents;

    return stillReady;
}

extern "C" int __wrap_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs)
{
    if (! isPageViewThread())
        return __real_poll (descriptors, count, timeoutMs);

    return PageViewThread::poll (descriptors, count, PageViewThread::timeoutFor (timeoutMs), __real_poll);
}

extern "C" ssize_t __wrap_read (int descriptor, void* buffer, size_t size)
{
    if (! isPageViewThread())
        return __real_read (descriptor, buffer, size);

    // A view that is closing: its page events are left unread (see PageViewPipes).
    if (PageViewPipes::onPageThreadRead (descriptor) == PageViewPipes::ReadAnswer::nothingYet)
    {
        errno = EAGAIN;
        return -1;
    }

    const auto result = __real_read (descriptor, buffer, size);

    // The page process's pipe at its end: "nothing yet", so that the reader
    // goes back to the thread's loop (see the header).
    if (result == 0 && size > 0)
    {
        PageViewPipes::notePipeEnded (descriptor);
        errno = EAGAIN;
        return -1;
    }

    return result;
}
