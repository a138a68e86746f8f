// The entry point of the test binaries: GoogleTest runs inside TestApplication.
#include "TestApplication.h"
#include "TestEnvironment.h"

namespace
{
juce::JUCEApplicationBase* createTestApplication() { return new TestApplication(); }
} // namespace

int main (int argc, char** argv)
{
    return TestEnvironment::runApplication (argc, argv, &createTestApplication);
}
