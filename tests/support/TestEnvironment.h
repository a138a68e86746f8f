#pragma once

/** Where a test process finds the fixtures' virtual display. */
namespace juce { class JUCEApplicationBase; }

namespace TestEnvironment
{
/** Points DISPLAY at the virtual display the test fixture started, when one was,
    and XAUTHORITY at the key it lets clients in with. */
void adoptFixtureDisplay();

/** A test binary's main: lists the tests when asked, else runs the JUCE
    application the function creates (GoogleTest runs inside it) in the
    process's scratch folders, on the fixture's display. */
int runApplication (int argc, char** argv, juce::JUCEApplicationBase* (*createApplication)());
} // namespace TestEnvironment
