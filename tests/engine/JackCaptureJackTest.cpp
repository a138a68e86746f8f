// The tests' own JACK capture, on which every test that listens to the
// program relies: it records for as long as a test runs, and when JACK stops
// running it, the test's failure says so.

#include "DesktopInput.h"
#include "JackCapture.h"
#include "JackTone.h"
#include "ScratchFolders.h"
#include "SignalMeasures.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>

namespace
{
/** A JACK server (dummy driver) of the test's own, started and stopped with
    the tests' fixture script, which can be paused like a process the
    machine gives no time to. */
class OwnJackServer
{
public:
    OwnJackServer() : name (juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", "quilltone-test") + "-own") {}

    ~OwnJackServer()
    {
        signal (SIGCONT);
        stop();
    }

    bool start() { return runFixture ("start"); }

    void stop() { runFixture ("stop"); }

    void signal (int signalNumber)
    {
        const auto pid = state.getChildFile ("jackd.pid").loadFileAsString().getIntValue();

        if (pid > 0)
            ::kill (pid, signalNumber);
    }

    juce::String getLog() const { return state.getChildFile ("jackd.log").loadFileAsString(); }

    const juce::String name;

private:
    bool runFixture (const char* action)
    {
        const auto script = juce::File (QUILLTONE_SOURCE_DIR).getChildFile ("tests/support/jack-fixture.sh");
        juce::ChildProcess fixture;
        return fixture.start ({ "bash", script.getFullPathName(), action, state.getFullPathName(), name }, 0)
               && fixture.waitForProcessToFinish (60000) && fixture.getExitCode() == 0;
    }

    ScratchFolders scratch;
    const juce::File state = scratch.getFolder ("jack");
};
} // namespace

TEST (JackCapture, RecordsOnPastWhatItKeepsAndHoldsTheLatestSound)
{
    JackTone tone (440.0, 0.3f);
    JackCapture capture (24000);   // half a second kept
    ASSERT_TRUE (tone.isRunning());
    ASSERT_TRUE (capture.isRunning());
    ASSERT_TRUE (tone.connectTo ("quilltone-capture:in_1"));
    tone.setOn (true);

    // Many times what it keeps, as a slow test records for minutes.
    ASSERT_TRUE (DesktopInput::waitUntil ([&] { return capture.getNumRecorded() >= 6 * 24000; }, 400, 50))
        << "the capture stopped at " << capture.getNumRecorded() << " samples";

    // The latest quarter second: the tone, whole, from the ring's end round
    // to its start (a cycle JACK skipped on a loaded machine may splice it).
    const double rate = capture.getSampleRate();
    const auto latest = capture.copyFrom (capture.getNumRecorded() - 12000);
    ASSERT_GE (latest.getNumSamples(), 12000);
    EXPECT_NEAR (SignalMeasures::frequency (latest, 0, rate), 440.0, 5.0);
    EXPECT_NEAR (SignalMeasures::level (latest, 0), 0.3 / std::sqrt (2.0), 0.01);

    // Sound it no longer keeps is no silence: a test that asks for it fails.
    EXPECT_NONFATAL_FAILURE (capture.copyFrom (0), "keeps only the last 0.5 s");
}

TEST (JackCapture, SaysWhenJackStopsRunningItAndWhenTheServerShutItDown)
{
    using ::testing::HasSubstr;

    OwnJackServer server;
    ASSERT_TRUE (server.start()) << server.getLog();
    JackCapture capture (48000 * 10, server.name);
    ASSERT_TRUE (capture.isRunning());
    ASSERT_TRUE (capture.recordFor (0.2));
    EXPECT_EQ (capture.getTrouble(), juce::String());

    // A server the machine gives no time runs its clients no more, while
    // JACK's clock goes on: waits for sound say so.
    server.signal (SIGSTOP);
    ASSERT_TRUE (DesktopInput::waitUntil ([&] { return capture.getTrouble().isNotEmpty(); }, 100, 50));
    EXPECT_THAT (capture.getTrouble().toStdString(), HasSubstr ("JACK has not called the JACK client \"quilltone-capture\""));

    const int before = capture.getNumRecorded();
    const auto stalled = capture.waitUntil ([&] { return capture.getNumRecorded() > before; }, 5, 50);
    EXPECT_FALSE (stalled);
    EXPECT_THAT (stalled.message(), HasSubstr ("JACK has not called"));
    EXPECT_NONFATAL_FAILURE (capture.recordUntilQuietAfterSound (before, 0.01f, 0.1, 5), "JACK has not called");

    // Running again, it records on and is in no trouble.
    server.signal (SIGCONT);
    EXPECT_TRUE (capture.recordFor (0.2));
    EXPECT_EQ (capture.getTrouble(), juce::String());

    // The server gone: the capture heard so, and a wait ends at once saying it.
    server.stop();
    ASSERT_TRUE (DesktopInput::waitUntil ([&] { return capture.getTrouble().isNotEmpty(); }, 100, 50));
    const auto gone = capture.recordFor (1.0);
    EXPECT_FALSE (gone);
    EXPECT_THAT (gone.message(), HasSubstr ("the JACK server shut the JACK client \"quilltone-capture\" down"));
    EXPECT_NONFATAL_FAILURE (capture.recordSound (before, 0.01f, 0.1), "shut the JACK client");
}
