#include "app/StandardDescriptors.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** What a descriptor of this process is open on, or empty when it is closed. */
std::string openOn (int descriptor)
{
    char path[64], target[PATH_MAX] = {};
    snprintf (path, sizeof (path), "/proc/self/fd/%d", descriptor);
    const auto length = readlink (path, target, sizeof (target) - 1);
    return length > 0 ? std::string (target, (size_t) length) : std::string();
}

/** In a child process: closes the descriptors, lets the program's start
    open what is closed, and reports in its exit code (a bit a descriptor)
    which of 0, 1 and 2 are then on /dev/null, and in bit 3 whether a file
    opened next gets a number above them. */
int startWithClosed (std::initializer_list<int> closed)
{
    const pid_t child = fork();

    if (child == 0)
    {
        for (int descriptor : closed)
            close (descriptor);

        StandardDescriptors::openThoseClosed();
        int report = 0;

        for (int descriptor = 0; descriptor <= 2; ++descriptor)
            if (openOn (descriptor) == "/dev/null")
                report |= 1 << descriptor;

        const int next = open ("/proc/self/status", O_RDONLY);

        if (next > 2)
            report |= 8;

        _exit (report);
    }

    int status = 0;
    waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace

TEST (StandardDescriptors, EachClosedOneIsOpenedOnDevNullAndTheOthersStayAsTheyAre)
{
    // Standard input, output and error of the test, unless they are /dev/null already.
    int alreadyNull = 0;

    for (int descriptor = 0; descriptor <= 2; ++descriptor)
        if (openOn (descriptor) == "/dev/null")
            alreadyNull |= 1 << descriptor;

    const struct
    {
        std::initializer_list<int> closed;
        int onDevNull;
    } cases[] = {
        { {}, 0 },
        { { 0 }, 1 },
        { { 1 }, 2 },
        { { 0, 2 }, 1 | 4 },
        { { 0, 1, 2 }, 1 | 2 | 4 },
    };

    for (const auto& c : cases)
    {
        const auto report = startWithClosed (c.closed);
        SCOPED_TRACE (report);
        EXPECT_EQ (report & 7, c.onDevNull | alreadyNull);
        EXPECT_TRUE ((report & 8) != 0) << "the next file opened gets a number above 2";
    }
}
