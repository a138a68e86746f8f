#include "app/QuitWaker.h"

#if JUCE_LINUX || JUCE_BSD
 #include <sys/eventfd.h>
 #include <unistd.h>
#endif

QuitWaker::QuitWaker()
{
   #if JUCE_LINUX || JUCE_BSD
    descriptor = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    // The loop calls this whenever the descriptor is readable: it leaves
    // the count as it is, so the descriptor stays readable.
    if (descriptor >= 0)
        juce::LinuxEventLoop::registerFdCallback (descriptor, [] (int) {});
   #endif
}

QuitWaker::~QuitWaker()
{
   #if JUCE_LINUX || JUCE_BSD
    if (descriptor >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
        ::close (descriptor);
    }
   #endif
}

void QuitWaker::quit()
{
    juce::JUCEApplicationBase::quit();

   #if JUCE_LINUX || JUCE_BSD
    if (descriptor >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (descriptor, &one, sizeof (one));
    }
   #endif
}
