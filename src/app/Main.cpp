#include "app/DisplayCheck.h"
#include "app/PageViewProcess.h"
#include "app/QuilltoneApp.h"
#include "app/StandardDescriptors.h"

#include <csignal>
#include <iostream>

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new QuilltoneApp(); }

int main (int argc, char* argv[])
{
    StandardDescriptors::openThoseClosed();

    // A write past a file-size limit (ulimit -f) fails with "File too large"
    // and is reported as a full disk is, where the signal the kernel sends
    // with it would end the program on the spot.
    std::signal (SIGXFSZ, SIG_IGN);

    const bool isWebViewChild = PageViewProcess::prepareIfPageViewProcess (argc, argv);

    // Without an X display the framework's windowing code would crash; say why instead.
    if (! isWebViewChild)
    {
        if (const auto problem = DisplayCheck::findProblem(); problem.isNotEmpty())
        {
            std::cerr << problem << std::endl;
            return 1;
        }
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
