// The page thread's pipes once the page process has gone: nothing wakes the
// thread or holds it in a read, so that it can be stopped.
#include "app/PageViewThread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include <pthread.h>
#include <unistd.h>

TEST (PageViewThread, APipeWhoseWriterHasGoneNeitherWakesNorHoldsThePageThread)
{
    int live[2], gone[2];
    ASSERT_EQ (pipe (live), 0);
    ASSERT_EQ (pipe (gone), 0);
    close (gone[1]);

    // The hung-up pipe is not reported: the poll waits for the live one.
    pollfd descriptors[] = { { live[0], POLLIN, 0 }, { gone[0], POLLIN, 0 } };
    EXPECT_EQ (PageViewThread::poll (descriptors, 2, 50, ::poll), 0);
    EXPECT_EQ (descriptors[1].revents, 0);

    const char byte = 'x';
    ASSERT_EQ (write (live[1], &byte, 1), 1);
    EXPECT_EQ (PageViewThread::poll (descriptors, 2, 50, ::poll), 1);
    EXPECT_TRUE ((descriptors[0].revents & POLLIN) != 0);
    EXPECT_EQ (descriptors[1].revents, 0);

    // Read on the page thread, the end is "nothing yet"; anywhere else, the end.
    struct Read { ssize_t result; int error; };
    auto readEnd = [&] { char c; errno = 0; const auto result = read (gone[0], &c, 1); return Read { result, errno }; };

    Read onPageThread {}, elsewhere = readEnd();
    std::thread ([&] {
        pthread_setname_np (pthread_self(), PageViewThread::name);
        onPageThread = readEnd();
    }).join();

    EXPECT_EQ (elsewhere.result, 0);
    EXPECT_EQ (onPageThread.result, -1);
    EXPECT_EQ (onPageThread.error, EAGAIN);

    for (int descriptor : { live[0], live[1], gone[0] })
        close (descriptor);
}
