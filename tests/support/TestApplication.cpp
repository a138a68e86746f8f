/*
 * Runs the whole GoogleTest suite within the JUCE application's start-up, then passes its result
 * on as the exit code and quits.
 */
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
    // Only the pointers are dropped; nothing is deleted here.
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
