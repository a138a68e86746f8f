// The helpers the windowed tests run (xdotool, import) are run from a process
// whose other threads (JACK's, the framework's) open and close files all the
// while: running one must touch no file but its own.
#include "DesktopInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

TEST (DesktopInput, AHelperRunClosesNoFileAnotherThreadOpenedMeanwhile)
{
    std::atomic<bool> stop { false };
    std::atomic<int> takenAway { 0 };

    // Opens and closes a file again and again, as JACK's threads open its
    // semaphores; a close that finds the file already gone means another
    // thread closed it.
    std::thread other ([&] {
        while (! stop.load())
        {
            const int descriptor = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

            if (descriptor >= 0 && ::close (descriptor) != 0 && errno == EBADF)
                takenAway.fetch_add (1);
        }
    });

    int printed = 0;

    for (int i = 0; i < 300; ++i)
        printed += DesktopInput::run ({ "echo", "helper" }).trim() == "helper" ? 1 : 0;

    stop.store (true);
    other.join();

    EXPECT_EQ (printed, 300) << "every run gives back what the helper printed";
    EXPECT_EQ (takenAway.load(), 0) << "files of another thread closed by the runs";
}
