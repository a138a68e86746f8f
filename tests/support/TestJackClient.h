#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

typedef struct _jack_client jack_client_t;

/**
    One JACK client of the tests' own (a capture, a tone), opened on the
    default server or on one named, that keeps watch on whether JACK still
    runs it: the server may shut it down (the server ended, or it dropped the
    client), or simply stop calling its process function. A test that waits
    for sound from such a client asks it why nothing came.

    The owner registers its ports on get() and then calls activate() with
    its process function; every cycle goes through this class first, which
    notes the cycle's place on JACK's clock.

    Threads: JACK's process thread runs the owner's function and notes the
    cycle; JACK's notification thread may note a shut-down; the test's
    thread does everything else.
*/
class TestJackClient
{
public:
    using Process = int (*) (unsigned int numFrames, void* arg);

    /** Opens the client; an empty server name means JACK's default server. */
    explicit TestJackClient (const char* clientName, const juce::String& serverName = {});

    /** Deactivates and closes the client. */
    ~TestJackClient();

    /** Null when no server could be reached. */
    jack_client_t* get() const noexcept { return client; }

    /** Starts JACK calling the function every cycle; false when it could not. */
    bool activate (Process process, void* arg);

    void deactivate();

    bool isActive() const noexcept { return active; }

    double getSampleRate() const;

    /** What the client is called on the server (JACK may have added a number). */
    juce::String getName() const;

    bool wasShutDown() const noexcept { return shutDown.load (std::memory_order_acquire); }

    /** Empty while JACK runs the client as its clock goes on; otherwise one
        sentence for a test's failure message: the server shut the client
        down (and why), or JACK has not called it for over a second of
        JACK's own clock. */
    juce::String getTrouble() const;

    /** The seconds of JACK's clock whose cycles JACK skipped the client in
        (it ran it late, and the next cycle had begun): a recording has a
        splice there, a tone a jump. */
    double getSecondsSkipped() const;

    /** The frames of JACK's clock skipped between the client's last cycle
        and the one running now. Only for the owner's process function. */
    int getFramesSkippedBeforeThisCycle() const noexcept { return framesSkippedBefore; }

private:
    void noteShutDown (const char* reason) noexcept;

    jack_client_t* client = nullptr;
    bool active = false;
    Process ownerProcess = nullptr;
    void* ownerArg = nullptr;

    std::atomic<juce::uint32> lastCycleStart { 0 };
    bool cycled = false;   // process thread only
    int framesSkippedBefore = 0;   // process thread only
    std::atomic<juce::int64> framesSkipped { 0 };
    std::atomic<bool> shutDown { false };
    char shutDownReason[256] {};

    JUCE_DECLARE_NON_COPYABLE (TestJackClient)
};
