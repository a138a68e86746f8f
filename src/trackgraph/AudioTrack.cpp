#include "trackgraph/AudioTrack.h"

#include "engine/GestureAudioSource.h"
#include "trackgraph/InternalPlugin.h"

namespace
{
/** How many voices ahead the walk over the voices asks for memory. */
constexpr int prefetchDistance = 8;

/** The parameters a curve addresses: a built-in plug-in's wrapper has none of
    its own, so they are those of the processor it hosts. */
const juce::Array<juce::AudioProcessorParameter*>& automatableParameters (juce::AudioProcessor& processor)
{
    if (auto* wrapper = dynamic_cast<InternalPlugin*> (&processor))
        return wrapper->getInnerProcessor().getParameters();

    return processor.getParameters();
}
} // namespace

AudioTrack::AudioTrack()
{
    addChangeListener (this);
}

AudioTrack::~AudioTrack()
{
    removeChangeListener (this);
    voices.clear();
    parameterTargets.clear();
    heldTargets.clear();
}

//==============================================================================
void AudioTrack::addGestureSource (GestureAudioSource* voice)
{
    if (voice == nullptr)
        return;

    const juce::ScopedLock sl (preparationLock);

    if (voices.contains (voice))
        return;

    if (preparedSampleRate > 0.0)
        voice->prepareToPlay (preparedBlockSize, preparedSampleRate);

    voices.add (voice);
}

void AudioTrack::removeGestureSource (GestureAudioSource* voice)
{
    // While held, blocks may still render the voice: its owner releases it
    // once the change is published.
    if (voices.remove (voice) && voiceHolds == 0)
        voice->releaseResources();
}

void AudioTrack::holdVoiceChanges()
{
    ++voiceHolds;
    voices.holdPublishing();
}

void AudioTrack::releaseVoiceChanges()
{
    jassert (voiceHolds > 0);
    --voiceHolds;
    voices.releasePublishing();
}

void AudioTrack::clearGestureSources()
{
    voices.clear();
}

bool AudioTrack::holdsGestureSource (const GestureAudioSource* voice) const
{
    return voices.contains (voice);
}

int AudioTrack::getNumGestureSources() const
{
    return voices.size();
}

//==============================================================================
void AudioTrack::clearAndEnableAllBuses()
{
    clear();
    refreshParameterTargets();
    enableAllBuses();
}

//==============================================================================
bool AudioTrack::setNodeParameter (juce::uint32 nodeID, int parameterIndex, float normalisedValue) noexcept
{
    const RealtimeList<Node>::Reader reader (parameterTargets);

    for (auto* node : reader)
    {
        if (node->nodeID.uid != nodeID)
            continue;

        auto* processor = node->getProcessor();

        if (processor == nullptr)
            return false;

        const auto& parameters = automatableParameters (*processor);

        if (! juce::isPositiveAndBelow (parameterIndex, parameters.size()))
            return false;

        parameters.getUnchecked (parameterIndex)->setValue (normalisedValue);
        return true;
    }

    return false;
}

void AudioTrack::refreshParameterTargets()
{
    const auto nodes = getNodes();
    juce::Array<Node*> targets;

    for (auto* node : nodes)
        targets.add (node);

    // The old list's references go only once no block can still find its nodes.
    if (parameterTargets.assign (targets))
        heldTargets = nodes;
}

bool AudioTrack::connectInputToOutput()
{
    if (inputNode == nullptr || outputNode == nullptr)
        return false;

    addConnection ({ { inputNode->nodeID, 0 }, { outputNode->nodeID, 0 } });
    return addConnection ({ { inputNode->nodeID, 1 }, { outputNode->nodeID, 1 } });
}

//==============================================================================
void AudioTrack::prepareToPlay (double sampleRate, int blockSize)
{
    {
        const juce::ScopedLock sl (preparationLock);

        if (mixBuffer.getNumChannels() != 2 || mixBuffer.getNumSamples() != blockSize)
            mixBuffer.setSize (2, blockSize);

        voiceBuffer.setSize (2, blockSize);
        preparedSampleRate = sampleRate;
        preparedBlockSize = blockSize;

        for (auto* voice : voices.getItems())
            voice->prepareToPlay (blockSize, sampleRate);
    }

    AudioProcessorGraph::prepareToPlay (sampleRate, blockSize);
}

void AudioTrack::reset()
{
    const RealtimeList<Node>::Reader reader (parameterTargets);

    for (auto* node : reader)
        if (auto* processor = node->getProcessor())
            processor->reset();
}

void AudioTrack::releaseResources()
{
    if (mixBuffer.getNumChannels() != 2 || mixBuffer.getNumSamples() != 0)
        mixBuffer.setSize (2, 0);
}

void AudioTrack::processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // Whatever the caller put in the block never reaches the chain.
    if (! block.hasBeenCleared())
        block.clear();

    const int numChannels = juce::jmax (1, block.getNumChannels());
    const int numSamples = block.getNumSamples();

    // Keeps its memory when the size shrinks: blocks no longer than the
    // prepared size never allocate.
    mixBuffer.setSize (numChannels, numSamples, false, false, true);
    mixVoicesInto (mixBuffer, numSamples);

    if (numSamples > 0 && ! mixBuffer.hasBeenCleared())
        for (int channel = 0; channel < juce::jmin (mixBuffer.getNumChannels(), block.getNumChannels()); ++channel)
            block.addFrom (channel, 0, mixBuffer, channel, 0, numSamples);

    AudioProcessorGraph::processBlock (block, midi);

    if (muted.load())
        block.clear();
}

void AudioTrack::mixVoicesInto (juce::AudioBuffer<float>& destination, int numSamples)
{
    const RealtimeList<GestureAudioSource>::Reader reader (voices);
    bool mixed = false;

    if (numSamples > 0)
    {
        const juce::AudioSourceChannelInfo region (&voiceBuffer, 0, numSamples);

        const int numVoices = reader.size();

        for (int i = 0; i < numVoices; ++i)
        {
            auto* voice = reader[i];

            if (i + prefetchDistance < numVoices)
                GestureAudioSource::prefetch (reader[i + prefetchDistance]);

            // Most voices of a long piece lie before or after the playhead:
            // one that is silent and stays so costs no rendering.
            if (voice->isQuiet())
                continue;

            // The first voice writes straight into the destination; the
            // others are rendered apart and added.
            if (! mixed)
            {
                voice->getNextAudioBlock (juce::AudioSourceChannelInfo (&destination, 0, numSamples));
                voiceBuffer.setSize (destination.getNumChannels(), numSamples, false, false, true);
                mixed = true;
                continue;
            }

            voice->getNextAudioBlock (region);

            if (! voiceBuffer.hasBeenCleared())
                for (int channel = 0; channel < destination.getNumChannels(); ++channel)
                    destination.addFrom (channel, 0, voiceBuffer, channel, 0, numSamples);
        }
    }

    if (! mixed)
        destination.clear();
}
