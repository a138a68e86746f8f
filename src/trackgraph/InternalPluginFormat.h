#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/**
    The plug-in format "Internal": the program's own processors offered like
    any other plug-in. Its six types, in this order (the order is part of the
    interface): 0 "Audio Input", 1 "Gain PlugIn", 2 "Audio Output", 3 "Reverb",
    4 "NoiseGate", 5 "Surround PlugIn". The two I/O types are the framework's
    graph input and output processors; the others are wrapped in InternalPlugin.
*/
class InternalPluginFormat : public juce::AudioPluginFormat
{
public:
    enum TypeIndex
    {
        audioInputIndex = 0,
        gainIndex,
        audioOutputIndex,
        reverbIndex,
        noiseGateIndex,
        surroundIndex
    };

    InternalPluginFormat();

    /** The six descriptions, in the order above. */
    const std::vector<juce::PluginDescription>& getAllTypes() const noexcept { return descriptions; }

    /** The error text for a description whose name is none of the six. */
    static constexpr const char* invalidNameError = NEEDS_TRANS ("Invalid internal plugin name");

    juce::String getName() const override { return "Internal"; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType (const juce::String&) override { return true; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier) override { return fileOrIdentifier; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

protected:
    /** Answers at once, on the calling thread, before returning. */
    void createPluginInstance (const juce::PluginDescription&, double initialSampleRate,
                               int initialBufferSize, PluginCreationCallback) override;

private:
    using Factory = std::function<std::unique_ptr<juce::AudioPluginInstance>()>;

    std::vector<Factory> factories;
    std::vector<juce::PluginDescription> descriptions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPluginFormat)
};
