#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    Runs a plug-in with a mono side in a track's stereo chain, so that both
    channels keep sounding through it:

    - one input and one output (most LADSPA effects): two instances of the
      plug-in, the first on the left channel and the second on the right; the
      second follows the first's parameters at every block, and takes the
      same state and program;
    - one input and two outputs: the two channels mixed (halved sum) into its
      input, its two outputs to the two channels;
    - two inputs and one output: its output on both channels.

    When the second instance of a one-in, one-out plug-in cannot be made, the
    mixed channels go into its input and its output reaches both channels.

    The adapter has no parameters of its own: the host lists, shows and drives
    those of the first instance (InternalPlugin::parametersOf), and describes,
    saves and restores the plug-in as the first instance does, so a chain's
    file names the plug-in itself.

    Audio thread: processBlock only (no allocation; the parameter sync takes
    the plug-in's own parameter locks, as any host's parameter change does).
    Everything else on the message thread.
*/
class StereoAdapter : public juce::AudioPluginInstance
{
public:
    /** The plug-in as a stereo chain runs it: unchanged when its main buses
        are stereo already or take a stereo layout, or when it has buses the
        adapter does not handle (side chains, more than two channels, no
        audio input); otherwise wrapped. The second instance of a one-in,
        one-out plug-in is made through the format manager. */
    static std::unique_ptr<juce::AudioPluginInstance> adapt (std::unique_ptr<juce::AudioPluginInstance> plugin,
                                                             juce::AudioPluginFormatManager& formats);

    StereoAdapter (std::unique_ptr<juce::AudioPluginInstance> first, std::unique_ptr<juce::AudioPluginInstance> second);
    ~StereoAdapter() override;

    juce::AudioPluginInstance& getPlugin() const noexcept { return *first; }
    bool runsTwoInstances() const noexcept { return second != nullptr; }

    const juce::String getName() const override;
    void fillInPluginDescription (juce::PluginDescription& description) const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioPluginInstance::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

private:
    void followFirstInstancesParameters() noexcept;

    std::unique_ptr<juce::AudioPluginInstance> first, second;
    const int pluginInputs, pluginOutputs;
    juce::MidiBuffer secondMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoAdapter)
};
