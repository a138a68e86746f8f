#include "app/PageViewPipes.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" int __real_pipe (int descriptors[2]);
extern "C" int __wrap_pipe (int descriptors[2]);
extern "C" pid_t __real_fork();
extern "C" pid_t __wrap_fork();
extern "C" pid_t __real_waitpid (pid_t process, int* status, int options);
extern "C" pid_t __wrap_waitpid (pid_t process, int* status, int options);

namespace
{
/** What the page thread and the message thread share of one view. */
struct Slot
{
    std::atomic<bool> inUse { false };
    std::atomic<int> events { -1 };        // the view's end of the page events' pipe
    std::atomic<int> stopRequests { -1 };  // the page thread's end of the stop requests' pipe
    std::atomic<bool> cutOff { false }, quiet { false }, ended { false };
    std::atomic<pid_t> process { 0 };
};

Slot slots[PageViewPipes::maxViews];

// The views being made on this thread (one at a time).
thread_local PageViewPipes* handingOut = nullptr;

constexpr int eventsPipe = 0, commandsPipe = 1, stopPipe = 2;

void closeIfOpen (int& descriptor)
{
    if (descriptor >= 0)
        ::close (descriptor);

    descriptor = -1;
}

/** In a process just forked (only async-signal-safe calls): every descriptor
    but the standard ones closes at the exec, but for the two the process is
    to keep. */
void keepOnly (int first, int second)
{
    if (::close_range (3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    {
        rlimit limit {};
        const auto highest = ::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                 ? (int) std::min<rlim_t> (limit.rlim_cur, 1 << 20)
                                 : 1 << 16;

        for (int descriptor = 3; descriptor < highest; ++descriptor)
            ::fcntl (descriptor, F_SETFD, FD_CLOEXEC);
    }

    ::fcntl (first, F_SETFD, 0);
    ::fcntl (second, F_SETFD, 0);
}

bool isPageProcess (pid_t process)
{
    for (auto& slot : slots)
        if (slot.inUse.load() && slot.process.load() == process)
            return true;

    return false;
}
} // namespace

/** What the system calls' wrappers below reach of a view's pipes. */
struct PageViewPipesAccess
{
    static bool handOut (PageViewPipes& pipes, int descriptors[2])
    {
        if (pipes.handedOut >= 3)
            return false;

        descriptors[0] = pipes.ends[pipes.handedOut][0];
        descriptors[1] = pipes.ends[pipes.handedOut][1];
        ++pipes.handedOut;
        return true;
    }

    /** The ends the page process is given: where it writes its events, and
        where it reads the view's commands. */
    static void keepOnlyTheProcessEnds (const PageViewPipes& pipes)
    {
        keepOnly (pipes.ends[eventsPipe][1], pipes.ends[commandsPipe][0]);
    }

    static void noteProcess (const PageViewPipes& pipes, pid_t process)
    {
        slots[pipes.slot].process = process;
    }
};

//==============================================================================
std::unique_ptr<PageViewPipes> PageViewPipes::make()
{
    int slot = 0;

    while (slot < maxViews && slots[slot].inUse.load())
        ++slot;

    if (slot == maxViews)
    {
        errno = EMFILE;
        return nullptr;
    }

    int ends[3][2];

    for (int i = 0; i < 3; ++i)
    {
        // Nothing of them reaches another process unless it is handed out.
        if (::pipe2 (ends[i], O_CLOEXEC) != 0)
        {
            const auto error = errno;

            for (int j = 0; j < i; ++j)
            {
                ::close (ends[j][0]);
                ::close (ends[j][1]);
            }

            errno = error;
            return nullptr;
        }
    }

    return std::unique_ptr<PageViewPipes> (new PageViewPipes (slot, ends));
}

PageViewPipes::PageViewPipes (int slotToUse, const int (&pipeEnds)[3][2]) : slot (slotToUse)
{
    for (int i = 0; i < 3; ++i)
        for (int end = 0; end < 2; ++end)
            ends[i][end] = pipeEnds[i][end];

    auto& shared = slots[slot];
    shared.events = ends[eventsPipe][0];
    shared.stopRequests = ends[stopPipe][0];
    shared.cutOff = false;
    shared.quiet = false;
    shared.ended = false;
    shared.process = 0;
    shared.inUse = true;
}

PageViewPipes::~PageViewPipes()
{
    // The framework closed, in the program, the ends it gave the page process.
    if (handedOut > eventsPipe)
        ends[eventsPipe][1] = -1;

    if (handedOut > commandsPipe)
        ends[commandsPipe][0] = -1;

    for (auto& pipe : ends)
        for (auto& end : pipe)
            closeIfOpen (end);

    auto& shared = slots[slot];
    shared.events = -1;
    shared.stopRequests = -1;
    shared.process = 0;
    shared.inUse = false;
}

void PageViewPipes::cutOff()
{
    slots[slot].cutOff = true;

    // The page thread looks at its stop requests first thing, each round:
    // one wakes it at once, and it stops for good.
    if (handedOut > stopPipe)
    {
        const char stop = 0;
        [[maybe_unused]] const auto written = ::write (ends[stopPipe][1], &stop, 1);
    }

    // The page process exits on SIGTERM (see PageViewProcess). Until the
    // framework has waited for it, its number is still its own.
    if (const auto process = getPageProcess(); process > 0)
        ::kill (process, SIGTERM);
}

bool PageViewPipes::hasPageProcessExited() const noexcept
{
    const auto process = getPageProcess();

    if (process <= 0)
        return true;

    siginfo_t info {};
    return ::waitid (P_PID, (id_t) process, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == process;
}

bool PageViewPipes::isQuiet() const noexcept
{
    return slots[slot].quiet.load();
}

bool PageViewPipes::hasPageProcessEnded() const noexcept
{
    return slots[slot].ended.load();
}

pid_t PageViewPipes::getPageProcess() const noexcept
{
    return slots[slot].process.load();
}

PageViewPipes::ReadAnswer PageViewPipes::onPageThreadRead (int descriptor) noexcept
{
    for (auto& shared : slots)
    {
        if (! shared.inUse.load())
            continue;

        const bool isEvents = shared.events.load() == descriptor;

        if (! isEvents && shared.stopRequests.load() != descriptor)
            continue;

        if (! shared.cutOff.load())
            return ReadAnswer::pass;

        // Between two reads the thread handles no event: from this one on it
        // reads none, so it will wait for the message thread no more.
        shared.quiet = true;
        return isEvents ? ReadAnswer::nothingYet : ReadAnswer::pass;
    }

    return ReadAnswer::pass;
}

void PageViewPipes::notePipeEnded (int descriptor) noexcept
{
    for (auto& shared : slots)
        if (shared.inUse.load() && shared.events.load() == descriptor)
            shared.ended = true;
}

//==============================================================================
PageViewPipes::Handout::Handout (PageViewPipes& pipes)
{
    handingOut = &pipes;
}

PageViewPipes::Handout::~Handout()
{
    handingOut = nullptr;
}

PageViewPipes::Owner::Owner (std::unique_ptr<PageViewPipes> pipesToHandOut)
    : pipes (std::move (pipesToHandOut)), handout (std::make_unique<Handout> (*pipes))
{
}

PageViewPipes::Owner::~Owner()
{
    if (! holdingBackBrokenPipes)
        return;

    // What the goodbye raised goes, and the thread's mask is as it was.
    sigset_t brokenPipe;
    sigemptyset (&brokenPipe);
    sigaddset (&brokenPipe, SIGPIPE);
    const timespec now {};

    while (::sigtimedwait (&brokenPipe, nullptr, &now) == SIGPIPE)
    {
    }

    if (! brokenPipeWasHeldBack)
        ::pthread_sigmask (SIG_UNBLOCK, &brokenPipe, nullptr);
}

void PageViewPipes::Owner::holdBackBrokenPipes()
{
    if (holdingBackBrokenPipes)
        return;

    sigset_t brokenPipe, previous;
    sigemptyset (&brokenPipe);
    sigaddset (&brokenPipe, SIGPIPE);
    ::pthread_sigmask (SIG_BLOCK, &brokenPipe, &previous);
    brokenPipeWasHeldBack = sigismember (&previous, SIGPIPE) == 1;
    holdingBackBrokenPipes = true;
}

void PageViewPipes::Owner::endHandout()
{
    handout = nullptr;
}

//==============================================================================
extern "C" int __wrap_pipe (int descriptors[2])
{
    if (handingOut != nullptr && PageViewPipesAccess::handOut (*handingOut, descriptors))
        return 0;

    return __real_pipe (descriptors);
}

extern "C" pid_t __wrap_fork()
{
    auto* pipes = handingOut;
    const auto process = __real_fork();

    if (pipes != nullptr)
    {
        if (process == 0)
            PageViewPipesAccess::keepOnlyTheProcessEnds (*pipes);
        else if (process > 0)
            PageViewPipesAccess::noteProcess (*pipes, process);
    }

    return process;
}

extern "C" pid_t __wrap_waitpid (pid_t process, int* status, int options)
{
    // Where its page process could not be started, the framework's view
    // would wait for any child of the program, and then signal every process
    // it may: it has no process to wait for.
    if (process <= 0 && handingOut != nullptr)
    {
        errno = ECHILD;
        return -1;
    }

    const auto result = __real_waitpid (process, status, options);

    // The framework waits for a page process to *exit*, and one that a signal
    // ended (killed, or crashed) never does: it would wait one and a half
    // seconds, then signal whatever process has that number by then.
    if (result > 0 && status != nullptr && WIFSIGNALED (*status) && isPageProcess (result))
        *status = W_EXITCODE (128 + WTERMSIG (*status), 0);

    return result;
}
