// A page view's pipes, as the framework's view uses them while it is made:
// handed out in order, closed once it has gone and never twice, given to the
// page process alone, and cut off from the page thread when the view closes.
#include "app/PageViewPipes.h"

#include "ProcessFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
int countOpenFiles()
{
    return ProcessFiles::openFiles (getpid()).size();
}

/** What the framework's view does with its pipes as it is made: two to its
    page process, whose ends it closes in the program after the fork, and
    one for its page thread. The new process exits with the number of
    descriptors besides the standard ones that it would take through an exec. */
struct MadeView
{
    int events[2] = { -1, -1 }, commands[2] = { -1, -1 }, stopRequests[2] = { -1, -1 };
    pid_t process = 0;

    explicit MadeView (PageViewPipes& pipes)
    {
        const PageViewPipes::Handout handout (pipes);
        EXPECT_EQ (pipe (events), 0);
        EXPECT_EQ (pipe (commands), 0);
        process = fork();

        if (process == 0)
        {
            int inherited = 0;

            for (int descriptor = 3; descriptor < 4096; ++descriptor)
            {
                const auto flags = fcntl (descriptor, F_GETFD);
                inherited += flags >= 0 && (flags & FD_CLOEXEC) == 0 ? 1 : 0;
            }

            // Its own two ends, and nothing else.
            const bool ownEnds = (fcntl (events[1], F_GETFD) & FD_CLOEXEC) == 0
                              && (fcntl (commands[0], F_GETFD) & FD_CLOEXEC) == 0;
            _exit (ownEnds ? inherited : 100);
        }

        close (events[1]);
        close (commands[0]);
        EXPECT_EQ (pipe (stopRequests), 0);
    }

    int waitForProcess() const
    {
        int status = 0;
        EXPECT_EQ (waitpid (process, &status, 0), process);
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
};
} // namespace

TEST (PageViewPipes, AreHandedOutWhileAViewIsMadeAndClosedOnceItHasGoneLeavingOtherFilesAlone)
{
    const auto before = countOpenFiles();
    auto pipes = PageViewPipes::make();
    ASSERT_NE (pipes, nullptr);

    // A file the program holds open meanwhile, which the page process must not get.
    const int held = open ("/dev/null", O_RDONLY);
    ASSERT_GE (held, 0);
    const MadeView view (*pipes);
    EXPECT_GT (view.process, 0);
    EXPECT_EQ (pipes->getPageProcess(), view.process);
    EXPECT_EQ (view.waitForProcess(), 2) << "the page process takes its two ends and nothing else";

    // Outside the making of a view, pipe() is the system's.
    int other[2];
    ASSERT_EQ (pipe (other), 0);
    EXPECT_NE (other[0], view.events[0]);
    close (other[0]);
    close (other[1]);

    // The numbers the framework closed were taken again by files of others:
    // they stay open when the view's pipes go.
    const int reusedA = dup2 (held, view.events[1]), reusedB = dup2 (held, view.commands[0]);
    ASSERT_EQ (reusedA, view.events[1]);
    ASSERT_EQ (reusedB, view.commands[0]);

    pipes = nullptr;
    EXPECT_NE (fcntl (reusedA, F_GETFD), -1);
    EXPECT_NE (fcntl (reusedB, F_GETFD), -1);
    EXPECT_NE (fcntl (held, F_GETFD), -1);

    for (int descriptor : { view.events[0], view.commands[1], view.stopRequests[0], view.stopRequests[1] })
        EXPECT_EQ (fcntl (descriptor, F_GETFD), -1) << descriptor << " is closed";

    for (int descriptor : { reusedA, reusedB, held })
        close (descriptor);

    EXPECT_EQ (countOpenFiles(), before);
}

TEST (PageViewPipes, AreAllClosedWhenTheViewTookNone)
{
    const auto before = countOpenFiles();
    auto pipes = PageViewPipes::make();
    ASSERT_NE (pipes, nullptr);
    EXPECT_EQ (countOpenFiles(), before + 6);
    pipes = nullptr;
    EXPECT_EQ (countOpenFiles(), before);
}

TEST (PageViewPipes, CutOffLeavesThePageEventsUnreadAndWakesThePageThreadToStop)
{
    auto pipes = PageViewPipes::make();
    ASSERT_NE (pipes, nullptr);
    const MadeView view (*pipes);
    view.waitForProcess();

    using Answer = PageViewPipes::ReadAnswer;
    EXPECT_EQ (PageViewPipes::onPageThreadRead (view.events[0]), Answer::pass);
    EXPECT_FALSE (pipes->isQuiet());

    pipes->cutOff();
    EXPECT_FALSE (pipes->isQuiet()) << "quiet only once the page thread has seen it";

    // The thread looks at its stop requests: there is one.
    EXPECT_EQ (PageViewPipes::onPageThreadRead (view.stopRequests[0]), Answer::pass);
    EXPECT_TRUE (pipes->isQuiet());
    char stop = 1;
    EXPECT_EQ (read (view.stopRequests[0], &stop, 1), 1);

    EXPECT_EQ (PageViewPipes::onPageThreadRead (view.events[0]), Answer::nothingYet);
    EXPECT_EQ (PageViewPipes::onPageThreadRead (0), Answer::pass) << "another descriptor";

    EXPECT_FALSE (pipes->hasPageProcessEnded());
    PageViewPipes::notePipeEnded (view.events[0]);
    EXPECT_TRUE (pipes->hasPageProcessEnded());
}

TEST (PageViewPipes, APageProcessEndedByASignalCountsAsExitedAndNoOtherIsWaitedFor)
{
    auto pipes = PageViewPipes::make();
    ASSERT_NE (pipes, nullptr);
    pid_t pageProcess = 0;

    {
        const PageViewPipes::Handout handout (*pipes);
        int events[2], commands[2];
        ASSERT_EQ (pipe (events), 0);
        ASSERT_EQ (pipe (commands), 0);
        pageProcess = fork();

        if (pageProcess == 0)
        {
            raise (SIGKILL);
            _exit (0);
        }

        close (events[1]);
        close (commands[0]);

        // While the view is made, the framework waits for no process but its own.
        int status = 0;
        errno = 0;
        EXPECT_EQ (waitpid (-1, &status, WNOHANG), -1);
        EXPECT_EQ (errno, ECHILD);
    }

    int status = 0;
    ASSERT_EQ (waitpid (pageProcess, &status, 0), pageProcess);
    EXPECT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 128 + SIGKILL);

    // Any other process is waited for as the system says.
    const auto other = fork();

    if (other == 0)
    {
        raise (SIGKILL);
        _exit (0);
    }

    ASSERT_EQ (waitpid (other, &status, 0), other);
    EXPECT_TRUE (WIFSIGNALED (status));
}
