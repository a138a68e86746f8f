// The tests read what /proc tells of the program and its page process while
// any process of the machine may come or go.
#include "ProcessFiles.h"

#include <gtest/gtest.h>

#include <csignal>

#include <pthread.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

TEST (ProcessFiles, AFileOfAProcessThatEndsBeforeItIsReadTellsNothingAndNeverThrows)
{
    const pid_t child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        pause();
        _exit (0);
    }

    // Opened while the process runs, read once it has ended and been reaped.
    const auto path = "/proc/" + juce::String (child) + "/status";
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (descriptor, 0);
    ::kill (child, SIGKILL);
    ASSERT_EQ (::waitpid (child, nullptr, 0), child);

    std::string text = "unread";
    EXPECT_NO_THROW (text = ProcessFiles::readToEnd (descriptor));
    EXPECT_EQ (text, "");
    ::close (descriptor);

    EXPECT_EQ (ProcessFiles::status (child, "State"), "");
    EXPECT_TRUE (ProcessFiles::hasEnded (child));
}

TEST (ProcessFiles, TellsOfALiveProcessItsStateItsChildrenAndItsThreads)
{
    const auto self = getpid();
    EXPECT_TRUE (ProcessFiles::status (self, "State").startsWithChar ('R'));
    EXPECT_FALSE (ProcessFiles::hasEnded (self));
    EXPECT_EQ (ProcessFiles::status (self, "Pid").getIntValue(), self);

    const pid_t child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        execl ("/bin/sleep", "quilltone-process-files-test", "30", (char*) nullptr);
        _exit (1);
    }

    // The exec may not have happened yet: the child shows the test's command line until it has.
    pid_t found = 0;

    for (int i = 0; i < 1000 && found == 0; ++i)
        if ((found = ProcessFiles::findChild (self, "quilltone-process-files-test")) == 0)
            usleep (10000);

    EXPECT_EQ (found, child);
    EXPECT_EQ (ProcessFiles::findChild (self, "no-such-argument"), 0);
    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);

    // The thread reading is itself running (threads it started may share its name and sleep).
    char name[17] = {};
    ASSERT_EQ (pthread_getname_np (pthread_self(), name, sizeof (name)), 0);
    EXPECT_TRUE (ProcessFiles::threadStates (self, name).containsChar ('R'));
    EXPECT_EQ (ProcessFiles::threadStates (self, "no such thread"), "");
}
