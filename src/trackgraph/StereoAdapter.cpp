/*
 * Makes plug-ins with a mono input or output usable where two channels in and out are expected.
 * adapt decides whether a plug-in needs this and wraps it, with a second instance of the same
 * plug-in when it is mono on both sides. The first instance is the one that editor, programs,
 * saved state and latency refer to; the second, when there is one, is kept in step with it and
 * processes the right channel. Without a second, processBlock mixes down the input or copies the
 * output around the first.
 */
#include "trackgraph/StereoAdapter.h"
#include "trackgraph/LadspaPluginIndex.h"

namespace
{
const auto stereo = juce::AudioChannelSet::stereo();

// The totals equal the main bus's counts only when no further bus, such as a side chain, carries
// channels.
bool hasOnlyMainAudio (const juce::AudioProcessor& plugin)
{
    return plugin.getMainBusNumInputChannels() == plugin.getTotalNumInputChannels()
        && plugin.getMainBusNumOutputChannels() == plugin.getTotalNumOutputChannels();
}

/** Whether the plug-in has a mono side the adapter can fit into a stereo chain. */
bool needsAdapting (const juce::AudioPluginInstance& plugin)
{
    const int ins = plugin.getTotalNumInputChannels(), outs = plugin.getTotalNumOutputChannels();
    // Accepts 1 in/1 out, 1 in/2 out and 2 in/1 out. A 2 in/2 out plug-in already fits, and one
    // without inputs is not wrapped either.
    return hasOnlyMainAudio (plugin) && ((ins == 1 && (outs == 1 || outs == 2)) || (ins == 2 && outs == 1));
}
} // namespace

//==============================================================================
std::unique_ptr<juce::AudioPluginInstance> StereoAdapter::adapt (std::unique_ptr<juce::AudioPluginInstance> plugin,
                                                                 juce::AudioPluginFormatManager& formats)
{
    // The null test must come first, since needsAdapting dereferences the plug-in.
    if (plugin == nullptr || ! needsAdapting (*plugin))
        return plugin;

    std::unique_ptr<juce::AudioPluginInstance> second;

    if (plugin->getTotalNumInputChannels() == 1 && plugin->getTotalNumOutputChannels() == 1)
    {
        // Rate and block size may still be 0 on a plug-in that was never prepared; the fallbacks
        // serve only to create the instance, as prepareToPlay later gives both instances the real
        // values.
        const double rate = plugin->getSampleRate() > 0.0 ? plugin->getSampleRate() : 44100.0;
        const int blockSize = plugin->getBlockSize() > 0 ? plugin->getBlockSize() : 512;
        juce::String error;
        second = formats.createPluginInstance (LadspaPluginIndex::toCreatable (plugin->getPluginDescription()),
                                               rate, blockSize, error);

        if (second != nullptr)
        {
            second->enableAllBuses();

            // The second instance is handed a view of exactly one channel, so one with another
            // layout is dropped. The adapter then works as it does when creation fails: one
            // instance hears the mix, and its output goes to both channels.
            if (second->getTotalNumInputChannels() != 1 || second->getTotalNumOutputChannels() != 1 || ! hasOnlyMainAudio (*second))
                second = nullptr;
        }
    }

    return std::make_unique<StereoAdapter> (std::move (plugin), std::move (second));
}

StereoAdapter::StereoAdapter (std::unique_ptr<juce::AudioPluginInstance> firstInstance,
                              std::unique_ptr<juce::AudioPluginInstance> secondInstance)
    : juce::AudioPluginInstance (BusesProperties().withInput ("Input", stereo, true).withOutput ("Output", stereo, true)),
      first (std::move (firstInstance)),
      second (std::move (secondInstance)),
      pluginInputs (first->getTotalNumInputChannels()),
      pluginOutputs (first->getTotalNumOutputChannels())
{
    // Both instances start from the same state; from here on, parameter values are carried over
    // before each block. The first instance must not be null, as its channel counts were read
    // above.
    if (second != nullptr)
    {
        juce::MemoryBlock state;
        first->getStateInformation (state);
        second->setStateInformation (state.getData(), (int) state.getSize());
        followFirstInstancesParameters();
    }

    setLatencySamples (first->getLatencySamples());
}

StereoAdapter::~StereoAdapter() = default;

const juce::String StereoAdapter::getName() const { return first->getName(); }

void StereoAdapter::fillInPluginDescription (juce::PluginDescription& description) const
{
    first->fillInPluginDescription (description);
}

void StereoAdapter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    for (auto* plugin : { first.get(), second.get() })
    {
        if (plugin != nullptr)
        {
            plugin->setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);
            plugin->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
        }
    }

    // Reserves room ahead of playback, so that a few events written by the second instance need no
    // allocation during processBlock.
    secondMidi.ensureSize (256);
    // Read again because a plug-in's latency may depend on the rate and block size it was just
    // given.
    setLatencySamples (first->getLatencySamples());
}

void StereoAdapter::releaseResources()
{
    first->releaseResources();

    if (second != nullptr)
        second->releaseResources();
}

// Pairs parameters by index, up to the shorter list. Callers check beforehand that there is a
// second instance.
void StereoAdapter::followFirstInstancesParameters() noexcept
{
    const auto& from = first->getParameters();
    const auto& to = second->getParameters();

    for (int i = 0; i < juce::jmin (from.size(), to.size()); ++i)
    {
        const float value = from.getUnchecked (i)->getValue();

        // Sets only values that differ, so a block without changes costs just the comparisons.
        if (to.getUnchecked (i)->getValue() != value)
            to.getUnchecked (i)->setValue (value);
    }
}

void StereoAdapter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();

    // With fewer than two channels there is no right channel to view, mix or fill, so the first
    // instance gets the buffer as it is.
    if (buffer.getNumChannels() < 2)
    {
        first->processBlock (buffer, midi);
        return;
    }

    auto* const* channels = buffer.getArrayOfWritePointers();

    if (second != nullptr)
    {
        followFirstInstancesParameters();

        // Views of one channel each: no copy, no allocation.
        juce::AudioBuffer<float> left (channels, 1, numSamples), right (channels + 1, 1, numSamples);
        first->processBlock (left, midi);
        // The second instance has a MIDI buffer of its own, so that its output does not add to the
        // first's in midi. Without the clearing, events left from one block would be its input in
        // the next.
        secondMidi.clear();
        second->processBlock (right, secondMidi);
        return;
    }

    // One input: it hears both channels, at the level of either.
    if (pluginInputs == 1)
    {
        // Averages the two channels into channel 0: 0.6 left and 0.2 right add up to 0.8, halved
        // to 0.4. A signal equal on both sides keeps its level instead of doubling.
        buffer.addFrom (0, 0, buffer, 1, 0, numSamples);
        buffer.applyGain (0, 0, numSamples, 0.5f);
    }

    // A plug-in with two outputs overwrites both channels here, while one with a single output
    // leaves its result in channel 0.
    first->processBlock (buffer, midi);

    // One output: both channels carry it.
    if (pluginOutputs == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}

// Exactly one stereo bus each way, as processBlock has no handling for side chains or other
// layouts.
bool StereoAdapter::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.size() == 1 && layouts.outputBuses.size() == 1
        && layouts.getMainInputChannelSet() == stereo && layouts.getMainOutputChannelSet() == stereo;
}

double StereoAdapter::getTailLengthSeconds() const   { return first->getTailLengthSeconds(); }
bool StereoAdapter::acceptsMidi() const              { return first->acceptsMidi(); }
bool StereoAdapter::producesMidi() const             { return first->producesMidi(); }

void StereoAdapter::reset()
{
    first->reset();

    if (second != nullptr)
        second->reset();
}

void StereoAdapter::setNonRealtime (bool isNonRealtime) noexcept
{
    // The base class keeps the flag for the adapter itself; the wrapped instances hold their own
    // and must be told separately.
    juce::AudioPluginInstance::setNonRealtime (isNonRealtime);
    first->setNonRealtime (isNonRealtime);

    if (second != nullptr)
        second->setNonRealtime (isNonRealtime);
}

juce::AudioProcessorEditor* StereoAdapter::createEditor()
{
    // The first instance's own editor, registered as its active editor so
    // that the plug-in can reach it.
    return first->createEditorIfNeeded();
}

bool StereoAdapter::hasEditor() const                { return first->hasEditor(); }
int StereoAdapter::getNumPrograms()                  { return first->getNumPrograms(); }
int StereoAdapter::getCurrentProgram()               { return first->getCurrentProgram(); }
const juce::String StereoAdapter::getProgramName (int index) { return first->getProgramName (index); }
void StereoAdapter::changeProgramName (int index, const juce::String& newName) { first->changeProgramName (index, newName); }

void StereoAdapter::setCurrentProgram (int index)
{
    first->setCurrentProgram (index);

    // The copying before each block covers parameter values alone, so the program is switched on
    // both instances.
    if (second != nullptr)
        second->setCurrentProgram (index);
}

void StereoAdapter::getStateInformation (juce::MemoryBlock& destData)
{
    // One instance's state is enough, as setStateInformation gives the same data to both.
    first->getStateInformation (destData);
}

void StereoAdapter::setStateInformation (const void* data, int sizeInBytes)
{
    first->setStateInformation (data, sizeInBytes);

    if (second != nullptr)
        second->setStateInformation (data, sizeInBytes);
}

void StereoAdapter::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    juce::AudioPluginInstance::setPlayHead (newPlayHead);
    first->setPlayHead (newPlayHead);

    if (second != nullptr)
        second->setPlayHead (newPlayHead);
}
