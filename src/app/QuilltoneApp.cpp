#include "app/QuilltoneApp.h"

QuilltoneApp* getApp()
{
    return dynamic_cast<QuilltoneApp*> (juce::JUCEApplicationBase::getInstance());
}

const juce::String QuilltoneApp::getApplicationName()
{
    return "Quilltone";
}

const juce::String QuilltoneApp::getApplicationVersion()
{
    return QUILLTONE_VERSION_STRING;
}

void QuilltoneApp::initialise (const juce::String&)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Juce Audio Plugin Host";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Preferences";
    properties.setStorageParameters (options);

    formatManager.addDefaultFormats();
    commandManager = std::make_unique<juce::ApplicationCommandManager>();

    mainWindow = std::make_unique<MainWindow> ("Quilltone");
}

void QuilltoneApp::shutdown()
{
    mainWindow = nullptr;
    commandManager = nullptr;
}

void QuilltoneApp::systemRequestedQuit()
{
    quit();
}

void QuilltoneApp::setWindowTitle (const juce::String& text)
{
    if (mainWindow != nullptr)
        mainWindow->setName ("Quilltone : " + text);
}
