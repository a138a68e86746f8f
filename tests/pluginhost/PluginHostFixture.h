#pragma once

// What the plug-in host tests share: a scratch install root and settings, the
// program's plug-in formats plus the tests' own, a project model and a sound
// engine prepared at 48 kHz, all handed out by the application accessors;
// and small readers of what a track's chain does to the sound.

#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Identifiers.h"
#include "model/ProjectTracks.h"
#include "model/QltAssetManager.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/InternalPluginFormat.h"

#include "../trackgraph/ChainTestSupport.h"
#include "MessagePump.h"
#include "ScratchFolders.h"
#include "TestApplication.h"
#include "TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>

class PluginHostFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        QltAssetManager::setInstallRootOverride (scratch.getFolder ("install"));

        formats.addDefaultFormats();
        formats.addFormat (new InternalPluginFormat());
        formats.addFormat (new testplugins::TestPluginFormat());

        juce::PropertiesFile::Options options;
        options.applicationName = "PluginHostTestSettings";
        options.filenameSuffix = "settings";
        options.folderName = scratch.getFolder ("settings").getFullPathName();
        properties.setStorageParameters (options);

        auto& app = TestApplication::get();
        app.formatManager = &formats;
        app.properties = &properties;

        mediator = std::make_unique<AudioMediator>();
        mediator->showMessage = [this] (const juce::String& title, const juce::String& text) { messages.add (title + ": " + text); };
        app.mediator = mediator.get();

        player = std::make_unique<SoundsPlayer> (devices, formats);
        app.player = player.get();
        player->prepareToPlay (blockSize, rate);

        for (auto* name : { "Tone", "Clip", "Halve", "Param Tester" })
            player->getKnownPluginList().addType (testplugins::TestPluginFormat::describe (name));
    }

    void TearDown() override
    {
        // Nothing may reach the player once it is gone.
        TestApplication::get().player = nullptr;
        player.reset();
        mediator.reset();
        TestApplication::get().clearServices();
        QltAssetManager::setInstallRootOverride ({});
        MessagePump::deliverPosted();
    }

    /** Adds the plug-in to the chain and waits for its node (null when none came). */
    static juce::AudioProcessorGraph::Node::Ptr add (AudioTrackGraph& chain, const juce::PluginDescription& description)
    {
        const int before = chain.audioTrack.getNumNodes();
        chain.addPlugin (description, { 0.5, 0.5 });
        MessagePump::until ([&] { return chain.audioTrack.getNumNodes() > before; });
        return chain.getNodesInChainOrder()[chain.getNodesInChainOrder().size() - 2];
    }

    static juce::PluginDescription testPlugin (const juce::String& name) { return testplugins::TestPluginFormat::describe (name); }

    /** The peaks of the left and right channels in a block the sound engine renders. */
    struct StereoPeak
    {
        float left = 0.0f, right = 0.0f;
    };

    /** The peaks of one block the sound engine renders while playing, once
        every rebuild of the graphs' render sequences asked for so far has run. */
    StereoPeak renderPeaks()
    {
        // The graphs rebuild their render sequences in messages of their own,
        // posted when their nodes or connections changed: a message posted now
        // arrives after all of them.
        bool rebuilt = false;
        juce::MessageManager::callAsync ([&rebuilt] { rebuilt = true; });
        EXPECT_TRUE (MessagePump::until ([&rebuilt] { return rebuilt; }, 10000)) << "the message loop is stuck";

        player->setState (SoundsPlayer::playing);
        juce::AudioBuffer<float> block (2, blockSize);
        StereoPeak peak;

        for (int i = 0; i < 4; ++i)
        {
            block.clear();
            player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
            peak = { block.getMagnitude (0, 0, blockSize), block.getMagnitude (1, 0, blockSize) };
        }

        player->setState (SoundsPlayer::stopped);
        return peak;
    }

    /** Both channels peak at the level (within the tolerance). */
    static ::testing::AssertionResult bothChannelsNear (StereoPeak peak, float level, float tolerance)
    {
        if (std::abs (peak.left - level) <= tolerance && std::abs (peak.right - level) <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "left " << peak.left << ", right " << peak.right << ", expected both "
                                             << level << " +- " << tolerance;
    }

    static ::testing::AssertionResult bothChannelsSilent (StereoPeak peak) { return bothChannelsNear (peak, 0.0f, 0.0f); }

    /** The processor names of the chain's nodes in signal order. */
    static juce::StringArray chainNames (const AudioTrackGraph& chain)
    {
        juce::StringArray names;

        for (auto* node : chain.getNodesInChainOrder())
            names.add (node->getProcessor()->getName());

        return names;
    }

    /** The "PluginType" of the track's "PluginBlock" nodes, by chain index ("NodeItemID"). */
    juce::StringArray blockTypesInTree (int trackNumber) const
    {
        const auto track = mediator->getTrackTree (trackNumber);
        juce::StringArray types;

        for (int i = 0; i < track.getNumChildren(); ++i)
            types.add ({});

        for (const auto& block : track)
            if (block.hasType (IDs::PluginBlock))
                types.set ((int) block[IDs::NodeItemID], block[IDs::PluginType].toString());

        return types;
    }

    ScratchFolders scratch;
    juce::AudioPluginFormatManager formats;
    juce::ApplicationProperties properties;
    juce::AudioDeviceManager devices;
    std::unique_ptr<AudioMediator> mediator;
    std::unique_ptr<SoundsPlayer> player;
    juce::StringArray messages;
};
