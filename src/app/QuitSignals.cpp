#include "app/QuitSignals.h"

#if JUCE_LINUX || JUCE_BSD
 #include <atomic>
 #include <cerrno>
 #include <csignal>
 #include <iterator>
 #include <sys/eventfd.h>
 #include <unistd.h>

namespace
{
// The handler's only way to the object; -1 while none catches the signals.
std::atomic<int> signalDescriptor { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "read from a signal handler");

constexpr int caughtSignals[] = { SIGINT, SIGTERM, SIGHUP };

extern "C" void relayQuitSignal (int)
{
    const int savedErrno = errno;
    const int descriptor = signalDescriptor.load();

    if (descriptor >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (descriptor, &one, sizeof (one));
    }

    errno = savedErrno;
}
} // namespace

struct QuitSignals::PreviousActions
{
    struct sigaction actions[std::size (caughtSignals)] {};
    bool caught[std::size (caughtSignals)] {};
};

QuitSignals::QuitSignals (std::function<void()> callback) : onSignal (std::move (callback))
{
    descriptor = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    if (descriptor < 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int) {
        drain();

        if (onSignal != nullptr)
            onSignal();
    });

    signalDescriptor.store (descriptor);
    previous = std::make_unique<PreviousActions>();

    struct sigaction action {};
    action.sa_handler = relayQuitSignal;
    // Not restarted: a call that waits for ever on the thread the signal
    // comes to (the message thread, waiting for a page process that is
    // stuck as it starts) gives up, and the quit can go on, as it did under
    // the framework's own handler.
    action.sa_flags = 0;
    sigemptyset (&action.sa_mask);

    for (auto signalNumber : caughtSignals)
        sigaddset (&action.sa_mask, signalNumber);

    for (size_t i = 0; i < std::size (caughtSignals); ++i)
    {
        sigaction (caughtSignals[i], nullptr, &previous->actions[i]);

        // Started under nohup: see the class comment.
        if (caughtSignals[i] == SIGHUP && previous->actions[i].sa_handler == SIG_IGN)
            continue;

        previous->caught[i] = sigaction (caughtSignals[i], &action, nullptr) == 0;
    }
}

QuitSignals::~QuitSignals()
{
    if (descriptor < 0)
        return;

    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset (&ignored.sa_mask);

    for (size_t i = 0; i < std::size (caughtSignals); ++i)
        if (previous->caught[i])
            sigaction (caughtSignals[i], leaveIgnored ? &ignored : &previous->actions[i], nullptr);

    signalDescriptor.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (descriptor);
    ::close (descriptor);
}

void QuitSignals::drain()
{
    // Reading an eventfd takes its count back to zero: it is readable again
    // only when another signal comes.
    uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read (descriptor, &count, sizeof (count));
}

#else

struct QuitSignals::PreviousActions {};

QuitSignals::QuitSignals (std::function<void()> callback) : onSignal (std::move (callback)) {}
QuitSignals::~QuitSignals() = default;
void QuitSignals::drain() {}

#endif
