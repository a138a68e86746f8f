#pragma once

#include "engine/GestureAudioSource.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "model/QltAssetManager.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/InternalPluginFormat.h"

#include "MessagePump.h"
#include "ScratchFolders.h"
#include "SignalMeasures.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
#include <utility>

/**
    A processor that does nothing to the audio but call a function on every
    block: added to the player's mixer as an input, it runs inside a block,
    between the block's start and the playhead's advance.
*/
struct HookProcessor : juce::AudioProcessor
{
    explicit HookProcessor (std::function<void()> hook) : onBlock (std::move (hook)) {}

    const juce::String getName() const override { return "Hook"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.clear();
        onBlock();
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    std::function<void()> onBlock;
};

/**
    A stand-in for the audio device: renders blocks on a thread of its own, as
    fast as it can, until it is stopped or destroyed. Each block goes through
    renderBlock (by default one device block of the player).
*/
class RenderingThread
{
public:
    using RenderFunction = std::function<void (juce::AudioBuffer<float>&)>;

    RenderingThread (SoundsPlayer& player, int blockSize, RenderFunction renderBlock = {})
        : render (renderBlock ? std::move (renderBlock) : [&player, blockSize] (juce::AudioBuffer<float>& block) {
              player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
          }),
          thread ([this, blockSize] {
              juce::AudioBuffer<float> block (2, blockSize);

              while (running)
              {
                  render (block);
                  ++blocks;
              }
          })
    {
    }

    ~RenderingThread() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    int getNumBlocks() const noexcept { return blocks.load(); }

private:
    RenderFunction render;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

/** Counts the change messages of a broadcaster. */
struct ChangeCount : juce::ChangeListener
{
    explicit ChangeCount (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCount() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/**
    A small project for player tests: a scratch install root with the
    synthesis library, the program's plug-in formats, a project model and a
    player prepared at 48 kHz in blocks of 512, all handed out by the
    application accessors. Tracks start with the plain chain "Audio Input" ->
    "Audio Output" (the install root holds no compiled plug-ins).
*/
class PlayerFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        QltAssetManager::setInstallRootOverride (scratch.getFolder ("install"));

        for (auto* name : { "Basic/Sine.txt", "Basic/Saw.txt", "Basic/Square.txt" })
        {
            const auto file = QltAssetManager::getSynthesisLibraryDirectory().getChildFile (name);
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("sin(x)");
        }

        formats.addDefaultFormats();
        formats.addFormat (new InternalPluginFormat());

        TestApplication::get().formatManager = &formats;
        startRun();
    }

    void TearDown() override
    {
        endRun();
        TestApplication::get().clearServices();
        QltAssetManager::setInstallRootOverride ({});
        MessagePump::deliverPosted();
    }

    /** A project model and a player as a run of the program starts them,
        handed out by the accessors; the player prepared. */
    void startRun()
    {
        auto& app = TestApplication::get();
        mediator = std::make_unique<AudioMediator>();
        app.mediator = mediator.get();

        player = std::make_unique<SoundsPlayer> (devices, formats);
        app.player = player.get();

        // As the application has it: playback and renderings start on the
        // gestures' overlap as it stands.
        player->onAboutToRender = [projectModel = mediator.get()] { projectModel->updateMaxOverlappingGestures(); };
        player->prepareToPlay (blockSize, rate);
    }

    /** Ends the project model and the player of startRun(). */
    void endRun()
    {
        // Gestures take their voices out of the player as they go.
        mediator->getGestures().clear (true);
        TestApplication::get().player = nullptr;
        player.reset();
        mediator.reset();
        TestApplication::get().mediator = nullptr;
    }

    /** A new track whose chain has received its input and output nodes. */
    AudioTrackGraph* addReadyTrack (int number)
    {
        auto* graph = player->addTrack (number);
        EXPECT_TRUE (MessagePump::until ([graph] { return graph->audioTrack.outputNode != nullptr; }));
        MessagePump::deliverPosted();
        return graph;
    }

    /** Adds a built-in plug-in to the chain and returns its node once placed. */
    AudioTrackGraph::Node* addInternalPlugin (AudioTrackGraph& graph, int typeIndex)
    {
        const InternalPluginFormat internal;
        const auto& types = internal.getAllTypes();
        const int before = graph.audioTrack.getNumNodes();
        graph.addPlugin (types[(size_t) typeIndex], { 200.0, 0.0 });
        EXPECT_TRUE (MessagePump::until ([&graph, before] { return graph.audioTrack.getNumNodes() > before; }));
        MessagePump::deliverPosted();

        for (auto* node : graph.audioTrack.getNodes())
            if (node->getProcessor()->getName() == types[(size_t) typeIndex].name)
                return node;

        return nullptr;
    }

    /** An oscillator gesture drawn through the project model from (time in
        seconds, pitch in midics) points. */
    Gesture* draw (std::initializer_list<std::pair<float, float>> points, const char* file = "Basic/Sine.txt")
    {
        juce::Array<juce::Point<float>> stroke;

        for (auto& [time, pitch] : points)
            stroke.add ({ time, pitch });

        auto* gesture = mediator->createGestureFromDrawing ({ file, QltAssetManager::SynthesisLib }, stroke);
        EXPECT_NE (gesture, nullptr);
        return gesture;
    }

    /** Renders blocks as the audio device asks for them, appending them to
        capture when given. Returns the peak over all of them. */
    float render (int numBlocks, juce::AudioBuffer<float>* capture = nullptr, int length = blockSize)
    {
        juce::AudioBuffer<float> block (2, length);
        float peak = 0.0f;

        for (int b = 0; b < numBlocks; ++b)
        {
            player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, length));
            peak = std::max (peak, block.getMagnitude (0, length));

            if (capture != nullptr)
            {
                const int at = capture->getNumSamples();
                capture->setSize (2, at + length, true, false, true);

                for (int channel = 0; channel < 2; ++channel)
                    capture->copyFrom (channel, at, block, channel, 0, length);
            }
        }

        return peak;
    }

    static double measureFrequency (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate,
                                    int start = 0, int length = -1)
    {
        return SignalMeasures::frequency (buffer, channel, sampleRate, start, length);
    }

    static double midicsToHertz (double midics) { return SignalMeasures::midicsToHertz (midics); }

    ScratchFolders scratch;
    juce::AudioDeviceManager devices;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<AudioMediator> mediator;
    std::unique_ptr<SoundsPlayer> player;
};
