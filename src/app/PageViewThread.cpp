#include "app/PageViewThread.h"

#include <cstring>

#include <poll.h>
#include <sys/prctl.h>

extern "C" int __real_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs);
extern "C" int __wrap_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs);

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
} // namespace

int PageViewThread::timeoutFor (int requestedMs)
{
    return requestedMs == 0 && isPageViewThread() ? idleWaitMs : requestedMs;
}

extern "C" int __wrap_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs)
{
    return __real_poll (descriptors, count, PageViewThread::timeoutFor (timeoutMs));
}
