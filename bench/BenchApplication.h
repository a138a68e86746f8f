#pragma once

#include "BenchSetUp.h"
#include "app/AppServices.h"

#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/QltAssetManager.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    Hands a bench's project model, player and views to the rest of the
    program, as the application does. It is never run: constructing it is
    enough for the application accessors to find it.
*/
class BenchApplication : public juce::JUCEApplication,
                         public AppServices
{
public:
    const juce::String getApplicationName() override { return "QuilltoneBench"; }
    const juce::String getApplicationVersion() override { return "0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}

    AudioMediator* getAudioMediator() override { return mediator; }
    SoundsPlayer* getSoundsPlayer() override { return player; }
    juce::AudioPluginFormatManager* getPluginFormatManager() override { return formats; }
    DisplayArea* getDisplayArea() override { return displayArea; }
    juce::ApplicationProperties* getApplicationProperties() override { return properties; }

    AudioMediator* mediator = nullptr;
    SoundsPlayer* player = nullptr;
    juce::AudioPluginFormatManager* formats = nullptr;
    DisplayArea* displayArea = nullptr;
    juce::ApplicationProperties* properties = nullptr;

    /** Makes the bench application the one the accessors find, for a bench's main(). */
    static juce::JUCEApplicationBase* create() { return new BenchApplication(); }
};

/** A bench program's main: the framework, the built program's install folders,
    the bench application (reachable through application while the benchmarks
    run), then the benchmarks. */
inline int runBenchmarks (int argc, char** argv, BenchApplication*& application)
{
    const juce::ScopedJuceInitialiser_GUI framework;   // the track graphs and views need a message manager
    QltAssetManager::setInstallRootOverride (juce::File (QUILLTONE_STAGE_DIR));

    juce::JUCEApplicationBase::createInstance = &BenchApplication::create;
    BenchApplication app;
    application = &app;

    const int result = BenchSetUp::run (argc, argv);
    application = nullptr;
    return result;
}

/** Runs the message loop for a while, so that asynchronous messages arrive. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

/** A project model and a player prepared at a rate and block size, handed to
    the program through the bench application while they live. */
struct BenchProject
{
    BenchProject (BenchApplication& bench, double rate, int blockSize) : benchApplication (bench)
    {
        formats.addDefaultFormats();
        mediator = std::make_unique<AudioMediator>();
        player = std::make_unique<SoundsPlayer> (devices, formats);
        player->onAboutToRender = [projectModel = mediator.get()] { projectModel->updateMaxOverlappingGestures(); };
        benchApplication.mediator = mediator.get();
        benchApplication.player = player.get();
        benchApplication.formats = &formats;
        player->prepareToPlay (blockSize, rate);
    }

    virtual ~BenchProject()
    {
        if (mediator != nullptr)
            mediator->clearGestures();

        benchApplication.player = nullptr;
        player.reset();
        benchApplication.mediator = nullptr;
        mediator.reset();
        benchApplication.formats = nullptr;
    }

    BenchApplication& benchApplication;
    juce::AudioDeviceManager devices;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<AudioMediator> mediator;
    std::unique_ptr<SoundsPlayer> player;
};
