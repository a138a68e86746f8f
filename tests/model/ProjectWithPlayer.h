/*
 * Builds a 48 kHz player with 512-sample blocks, hands it to the shared test application and
 * gathers warnings as text instead of showing them. addReadyTrack then supplies tracks, while
 * pluginNames and messages give a test plain strings to compare.
 */
#pragma once

#include "ModelFixture.h"

#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/InternalPluginFormat.h"

/** A project whose tracks are real plug-in chains of a prepared player, used
    directly as the project does while no plug-in tracks window exists. */
class ProjectWithPlayer : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        formats.addDefaultFormats();
        /* The format manager takes ownership, so the raw new needs no matching delete. */
        formats.addFormat (new InternalPluginFormat());

        player = std::make_unique<SoundsPlayer> (devices, formats);
        player->prepareToPlay (512, 48000.0);

        auto& app = TestApplication::get();
        app.player = player.get();
        app.formatManager = &formats;
        mediator->showMessage = [this] (const juce::String& title, const juce::String& message) { messages.add (title + ": " + message); };
    }

    void TearDown() override
    {
        /* The mediator goes first, while the player still exists; messages posted during teardown
           are delivered last, before the next test starts. */
        mediator.reset();
        player.reset();
        ModelFixture::TearDown();
        MessagePump::deliverPosted();
    }

    AudioTrackGraph* addReadyTrack (int number)
    {
        auto* graph = player->addTrack (number);
        graph->showWarning = [this] (const juce::String& title, const juce::String& message) { messages.add (title + ": " + message); };
        mediator->addTrackTree (number);
        /* A failed EXPECT_TRUE does not leave the function, so the graph is returned even if its
           output node never appeared. */
        EXPECT_TRUE (MessagePump::until ([graph] { return graph->audioTrack.outputNode != nullptr; }));
        MessagePump::deliverPosted();
        return graph;
    }

    static juce::StringArray pluginNames (const AudioTrackGraph& graph)
    {
        juce::StringArray names;

        for (auto* node : graph.getNodesInPlacementOrder())
            names.add (node->getProcessor()->getName());

        return names;
    }

    /* Declared before the player, which is constructed with both, so they outlive it. */
    juce::AudioDeviceManager devices;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<SoundsPlayer> player;
    juce::StringArray messages;
};
