#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Hosts one of the program's own processors as a plug-in instance: owns the
    inner processor, forwards the host's calls to it and mirrors its buses.

    The wrapper only takes a bus layout or a bus-count change that the inner
    processor takes on as well, and hands the change on to it, so the blocks
    the inner processor receives always match its own buses.
*/
class InternalPlugin : public juce::AudioPluginInstance
{
public:
    explicit InternalPlugin (std::unique_ptr<juce::AudioProcessor> inner);
    ~InternalPlugin() override;

    juce::AudioProcessor& getInnerProcessor() const noexcept { return *inner; }

    /** The parameters a host lists, shows and drives for a processor: a
        built-in plug-in's wrapper, like the stereo adapter of a mono plug-in,
        has none of its own, so they are those of the processor it hosts; any
        other processor's are its own. */
    static const juce::Array<juce::AudioProcessorParameter*>& parametersOf (juce::AudioProcessor& processor);

    /** The processor whose parameters those are (the one that reports their
        changes to its listeners): the hosted one for a wrapper, any other
        processor itself. */
    static juce::AudioProcessor& parameterOwnerOf (juce::AudioProcessor& processor);

    const juce::String getName() const override;
    juce::StringArray getAlternateDisplayNames() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void memoryWarningReceived() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool canAddBus (bool isInput) const override;
    bool canRemoveBus (bool isInput) const override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    void reset() override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    void refreshParameterList() override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;
    void processorLayoutsChanged() override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void fillInPluginDescription (juce::PluginDescription& description) const override;

protected:
    bool canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& outNewBusProperties) override;

private:
    std::unique_ptr<juce::AudioProcessor> inner;
    bool mirroringInnerBuses = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
