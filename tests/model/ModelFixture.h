#pragma once

#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "engine/SoundsPlayer.h"
#include "engine/analysis/AudioMosaic.h"

#include "MessagePump.h"
#include "ScratchFolders.h"
#include "TestApplication.h"
#include "TestSounds.h"

#include <gtest/gtest.h>

#include <cmath>

/**
    A project model for one test: a scratch home and install root holding a
    synthesis library and a few factory sounds, and an AudioMediator that the
    application accessors hand out.
*/
class ModelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QltAssetManager::setInstallRootOverride (scratch.getFolder ("install"));

        for (auto* name : { "Basic/Sine.txt", "Basic/Saw.txt", "Basic/Square.txt" })
            writeText (QltAssetManager::getSynthesisLibraryDirectory().getChildFile (name), "sin(x)");

        writeSine (QltAssetManager::getFactorySoundsDirectory().getChildFile ("Tones/A440.wav"), 440.0, 1.0);

        mediator = std::make_unique<AudioMediator>();
        TestApplication::get().mediator = mediator.get();
    }

    void TearDown() override
    {
        mediator.reset();
        playerRig.reset();
        TestApplication::get().clearServices();
        QltAssetManager::setInstallRootOverride ({});
        juce::ModifierKeys::currentModifiers = {};
    }

    static void writeText (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }

    /** A mono 16-bit WAV sine of the given frequency and length. */
    static void writeSine (const juce::File& file, double frequency, double seconds, double rate = 44100.0)
    {
        ASSERT_TRUE (TestSounds::writeSine (file, frequency, seconds, rate));
    }

    static juce::Array<juce::Point<float>> stroke (std::initializer_list<std::pair<float, float>> points)
    {
        juce::Array<juce::Point<float>> result;

        for (auto& [t, p] : points)
            result.add ({ t, p });

        return result;
    }

    Gesture* drawSine (std::initializer_list<std::pair<float, float>> points)
    {
        return mediator->createGestureFromDrawing ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib }, stroke (points));
    }

    Gesture* drawTone (std::initializer_list<std::pair<float, float>> points)
    {
        return mediator->createGestureFromDrawing ({ "Tones/A440.wav", QltAssetManager::FactorySounds }, stroke (points));
    }

    /** Waits for a sample's analysis to end (or fail). */
    static bool waitForAnalysis (const AudioMediator::AudioMosaicPtr& sample, int timeoutMs = 20000)
    {
        return sample != nullptr
            && MessagePump::until ([&] { return sample->isAnalysed() || sample->hasFailed(); }, timeoutMs)
            && sample->isAnalysed();
    }

    static std::vector<std::pair<double, double>> pointsOf (const Envelope<double, double>& envelope)
    {
        std::vector<std::pair<double, double>> result;

        for (auto& p : envelope.getPoints())
            result.emplace_back (p.x, p.y);

        return result;
    }

    /** A player prepared at 48 kHz that the accessors hand out, so that gestures
        get voices; it goes after the project model. */
    SoundsPlayer& attachPlayer()
    {
        playerRig = std::make_unique<PlayerRig>();
        playerRig->player.prepareToPlay (512, 48000.0);
        TestApplication::get().player = &playerRig->player;
        return playerRig->player;
    }

    /** Ends the current undo transaction, as the mediator's timer does between edits. */
    void nextTransaction() { mediator->getUndoManager().beginNewTransaction(); }

    struct PlayerRig
    {
        juce::AudioDeviceManager devices;
        juce::AudioPluginFormatManager formats;
        SoundsPlayer player { devices, formats };
    };

    ScratchFolders scratch;
    std::unique_ptr<PlayerRig> playerRig;
    std::unique_ptr<AudioMediator> mediator;
};
