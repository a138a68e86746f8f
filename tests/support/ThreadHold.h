#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <vector>

/**
    Keeps threads of this process from running for a while, as a busy
    machine may leave a woken thread waiting for a processor. Each thread is
    sent a signal whose handler sleeps; while it sleeps, the thread neither
    takes a job nor sees a request to stop. One hold at a time.

    While it lasts, the hold also counts the threads the framework kills by
    force because they did not stop in the time it gave them.
*/
class ThreadHold
{
public:
    /** Installs the handler and the framework's logger; the previous ones
        come back when this goes. */
    explicit ThreadHold (int milliseconds);
    ~ThreadHold();

    /** Holds these threads; true once every one of them is held. */
    bool hold (const std::vector<pid_t>& threads);

    /** True once none of these threads runs any more (polled for up to 20 s).
        A thread killed by force ends the whole program as it unwinds, which
        it does only once it is no longer held: waiting for the threads to end
        lets that happen within the caller's test. */
    static bool waitUntilEnded (const std::vector<pid_t>& threads);

    /** How many threads the framework has killed by force so far. */
    int getThreadsKilled() const;

    /** The threads of this process that are running now. */
    static std::vector<pid_t> runningThreads();

    /** The threads that what is done started and that still run after it. */
    static std::vector<pid_t> threadsStartedBy (const std::function<void()>& whatIsDone);

private:
    struct KillCounter : juce::Logger
    {
        void logMessage (const juce::String& message) override;
        std::atomic<int> killed { 0 };
    };

    struct sigaction previous {};
    KillCounter kills;
    juce::Logger* previousLogger = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ThreadHold)
};
