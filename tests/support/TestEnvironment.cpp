#include "TestEnvironment.h"

#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace TestEnvironment
{
void adoptFixtureDisplay()
{
    if (const char* file = std::getenv ("QUILLTONE_TEST_DISPLAY_FILE"))
    {
        const juce::File displayFile (file);
        const auto display = displayFile.loadFileAsString().trim();

        if (display.isNotEmpty())
            setenv ("DISPLAY", display.toRawUTF8(), 1);

        // The display lets in only those who hold its key. Setting the file
        // by name also keeps it when a test moves HOME, as the scratch
        // folders do, and passes it on to every process a test starts.
        const auto key = displayFile.getSiblingFile ("xauthority");

        if (key.existsAsFile())
            setenv ("XAUTHORITY", key.getFullPathName().toRawUTF8(), 1);
    }
}

int runApplication (int argc, char** argv, juce::JUCEApplicationBase* (*createApplication)())
{
    testing::InitGoogleTest (&argc, argv);

    if (testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    adoptFixtureDisplay();
    ScratchFolders::enterProcessScratch();

    juce::JUCEApplicationBase::createInstance = createApplication;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);

    ScratchFolders::leaveProcessScratch();
    return result;
}
} // namespace TestEnvironment
