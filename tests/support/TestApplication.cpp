#include "TestApplication.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

TestApplication& TestApplication::get()
{
    auto* app = dynamic_cast<TestApplication*> (juce::JUCEApplicationBase::getInstance());
    jassert (app != nullptr);
    return *app;
}

void TestApplication::clearServices()
{
    mediator = nullptr;
    player = nullptr;
    deviceManager = nullptr;
    formatManager = nullptr;
    properties = nullptr;
    commandManager = nullptr;
    displayArea = nullptr;
    settingsGUI = nullptr;
    automataSettingsView = nullptr;
    mixTableWindow = nullptr;
    setToolMode (0);
}

void TestApplication::initialise (const juce::String&)
{
    const int result = RUN_ALL_TESTS();
    setApplicationReturnValue (result);
    quit();
}

namespace
{
juce::JUCEApplicationBase* createTestApplication() { return new TestApplication(); }

/** Points DISPLAY at the virtual display the test fixture started, when one was. */
void adoptFixtureDisplay()
{
    if (const char* file = std::getenv ("QUILLTONE_TEST_DISPLAY_FILE"))
    {
        const auto display = juce::File (file).loadFileAsString().trim();

        if (display.isNotEmpty())
            setenv ("DISPLAY", display.toRawUTF8(), 1);
    }
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    if (testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    adoptFixtureDisplay();
    ScratchFolders::enterProcessScratch();

    juce::JUCEApplicationBase::createInstance = &createTestApplication;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);

    ScratchFolders::leaveProcessScratch();
    return result;
}
