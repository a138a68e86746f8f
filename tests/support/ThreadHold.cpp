/*
 * Suspends chosen threads by sending them SIGUSR2, whose handler sleeps for the time the
 * constructor stored. The handler is a plain function, so the duration and the count of threads
 * held live in globals shared by the whole process; that is why holds must not overlap. The object
 * also stands in as logger to count forced kills, and its destructor puts logger and handler back.
 * Listing, comparing and waiting for threads rest on the ids found under /proc/self/task.
 */
#include "ThreadHold.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <iostream>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::atomic<long> holdNanoseconds { 0 };
std::atomic<int> threadsHeld { 0 };

void holdThread (int)
{
    // The interrupted code may be about to read errno, which nanosleep can change.
    const int savedError = errno;
    threadsHeld.fetch_add (1);
    const long total = holdNanoseconds.load();
    // 1500 ms is stored as 1,500,000,000 ns and splits into 1 s and 500,000,000 ns, since tv_nsec
    // must stay below one second.
    timespec left { total / 1000000000L, total % 1000000000L };

    while (nanosleep (&left, &left) != 0 && errno == EINTR)
    {
    }

    errno = savedError;
}
} // namespace

ThreadHold::ThreadHold (int milliseconds)
{
    holdNanoseconds = (long) milliseconds * 1000000L;
    struct sigaction handler {};
    handler.sa_handler = holdThread;
    sigemptyset (&handler.sa_mask);
    sigaction (SIGUSR2, &handler, &previous);
    previousLogger = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (&kills);
}

ThreadHold::~ThreadHold()
{
    juce::Logger::setCurrentLogger (previousLogger);
    sigaction (SIGUSR2, &previous, nullptr);
}

void ThreadHold::KillCounter::logMessage (const juce::String& message)
{
    if (message.contains ("killing thread by force"))
        killed.fetch_add (1);

    std::cerr << message << std::endl;
}

int ThreadHold::getThreadsKilled() const
{
    return kills.killed.load();
}

bool ThreadHold::hold (const std::vector<pid_t>& threads)
{
    // Reset before the first signal, or an early handler's count would be lost.
    threadsHeld = 0;

    for (auto thread : threads)
        syscall (SYS_tgkill, getpid(), thread, SIGUSR2);

    for (int wait = 0; wait < 10000 && threadsHeld.load() < (int) threads.size(); ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return threadsHeld.load() == (int) threads.size();
}

bool ThreadHold::waitUntilEnded (const std::vector<pid_t>& threads)
{
    const auto anyRuns = [&threads] {
        const auto running = runningThreads();
        return std::any_of (threads.begin(), threads.end(), [&running] (pid_t thread) {
            return std::binary_search (running.begin(), running.end(), thread);
        });
    };

    for (int wait = 0; wait < 20000 && anyRuns(); ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return ! anyRuns();
}

std::vector<pid_t> ThreadHold::runningThreads()
{
    std::vector<pid_t> threads;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        threads.push_back ((pid_t) entry.getFile().getFileName().getIntValue());

    // The binary search and the set difference on these ids need them sorted.
    std::sort (threads.begin(), threads.end());
    return threads;
}

std::vector<pid_t> ThreadHold::threadsStartedBy (const std::function<void()>& whatIsDone)
{
    const auto before = runningThreads();
    whatIsDone();
    const auto after = runningThreads();

    std::vector<pid_t> started;
    std::set_difference (after.begin(), after.end(), before.begin(), before.end(), std::back_inserter (started));
    return started;
}
