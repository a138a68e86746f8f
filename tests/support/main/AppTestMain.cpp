// The entry point of the application's in-process tests: the real
// QuilltoneApp starts up (window, menus, audio device, commands), GoogleTest
// runs inside it on the message thread, and the real shut-down follows, so
// every test also checks that the program shuts down cleanly from the state
// the test left. Each test runs in a process of its own (ctest runs them one
// by one), so each one gets a fresh start-up.
#include "AfterShutdown.h"
#include "TestEnvironment.h"

#include "app/PageViewProcess.h"
#include "app/QuilltoneApp.h"

#include <gtest/gtest.h>

namespace
{
class QuilltoneUnderTest : public QuilltoneApp
{
public:
    void initialise (const juce::String& commandLine) override
    {
        QuilltoneApp::initialise (commandLine);
        setApplicationReturnValue (RUN_ALL_TESTS());
        closePagesAndQuit();
    }

    void shutdown() override
    {
        QuilltoneApp::shutdown();

        if (! AfterShutdown::runChecks())
            setApplicationReturnValue (1);
    }
};

juce::JUCEApplicationBase* createApplication() { return new QuilltoneUnderTest(); }
} // namespace

int main (int argc, char** argv)
{
    // The pages' view starts this binary again for its own process.
    PageViewProcess::prepareIfPageViewProcess (argc, argv);
    return TestEnvironment::runApplication (argc, argv, &createApplication);
}
