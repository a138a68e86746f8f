#include "trackgraph/AudioTrack.h"

#include "engine/GestureAudioSource.h"
#include "trackgraph/InternalPlugin.h"

#include <algorithm>
#include <cstdint>

namespace
{
/** How many voices ahead the walk over the voices asks for memory. */
constexpr int prefetchDistance = 8;

/** Spreads voice addresses (aligned, close together) over a table. */
size_t hashOf (const GestureAudioSource* voice) noexcept
{
    auto bits = (std::uint64_t) reinterpret_cast<std::uintptr_t> (voice);
    bits ^= bits >> 29;
    return (size_t) ((bits * 0x9e3779b97f4a7c15ull) >> 24);
}
} // namespace

//==============================================================================
void AudioTrack::VoiceOrder::build (const std::vector<GestureAudioSource*>& voices)
{
    // Open addressing, at most half full.
    size_t size = 1;

    while (size < 2 * voices.size())
        size <<= 1;

    keys.assign (voices.empty() ? 0 : size, nullptr);
    places.assign (keys.size(), -1);
    mask = size - 1;

    for (size_t place = 0; place < voices.size(); ++place)
    {
        auto slot = hashOf (voices[place]) & mask;

        while (keys[slot] != nullptr && keys[slot] != voices[place])
            slot = (slot + 1) & mask;

        keys[slot] = voices[place];
        places[slot] = (int) place;
    }

    picked.clear();
    picked.reserve (voices.size());
}

int AudioTrack::VoiceOrder::find (const GestureAudioSource* voice) const noexcept
{
    if (keys.empty())
        return -1;

    for (auto slot = hashOf (voice) & mask;; slot = (slot + 1) & mask)
    {
        if (keys[slot] == voice)
            return places[slot];

        if (keys[slot] == nullptr)
            return -1;
    }
}

//==============================================================================
AudioTrack::AudioTrack()
    : voices ([] (VoiceOrder& order, const std::vector<GestureAudioSource*>& items) { order.build (items); })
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

        const auto& parameters = InternalPlugin::parametersOf (*processor);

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

    // Nodes placed by anyone else are prepared by the graph as they come.
    noteNodesPreparedByGraph();
}

AudioTrack::Node::Ptr AudioTrack::addPreparedNode (std::unique_ptr<juce::AudioProcessor> processor, NodeID nodeID)
{
    double rate = 0.0;
    int blockSize = 0;
    bool graphSkipsIt = false;

    {
        const juce::ScopedLock sl (preparationLock);
        rate = preparedSampleRate;
        blockSize = preparedBlockSize;
        graphSkipsIt = rate > 0.0 && nodeID != NodeID() && idsPreparedByGraph.count (nodeID.uid) != 0;
    }

    // Not yet a node: no block can be running it. It is prepared as the
    // graph prepares a node: the graph's input and output processors take
    // their channels from the graph, and are prepared only inside it.
    if (graphSkipsIt && processor != nullptr)
    {
        if (auto* io = dynamic_cast<AudioGraphIOProcessor*> (processor.get()))
            io->setParentGraph (this);

        processor->setProcessingPrecision (processor->supportsDoublePrecisionProcessing() ? getProcessingPrecision()
                                                                                          : juce::AudioProcessor::singlePrecision);
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
    }

    auto node = addNode (std::move (processor), nodeID);
    noteNodesPreparedByGraph();
    return node;
}

void AudioTrack::noteNodesPreparedByGraph()
{
    const juce::ScopedLock sl (preparationLock);

    if (preparedSampleRate > 0.0)
        for (auto* node : getNodes())
            idsPreparedByGraph.insert (node->nodeID.uid);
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

        // New settings make the graph prepare all its nodes again, and count
        // afresh.
        if (sampleRate != preparedSampleRate || blockSize != preparedBlockSize)
            idsPreparedByGraph.clear();

        preparedSampleRate = sampleRate;
        preparedBlockSize = blockSize;

        for (auto* voice : voices.getItems())
            voice->prepareToPlay (blockSize, sampleRate);
    }

    AudioProcessorGraph::prepareToPlay (sampleRate, blockSize);

    // Elsewhere the graph prepares its nodes later, on the message thread,
    // and its change message has them noted then.
    if (juce::MessageManager::existsAndIsCurrentThread())
        noteNodesPreparedByGraph();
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
    const RealtimeList<GestureAudioSource, VoiceOrder>::Reader reader (voices);
    bool mixed = false;

    // The first voice writes straight into the destination; the others are
    // rendered apart and added.
    const auto mix = [&, region = juce::AudioSourceChannelInfo (&voiceBuffer, 0, numSamples)] (GestureAudioSource& voice)
    {
        if (! mixed)
        {
            voice.getNextAudioBlock (juce::AudioSourceChannelInfo (&destination, 0, numSamples));
            voiceBuffer.setSize (destination.getNumChannels(), numSamples, false, false, true);
            mixed = true;
            return;
        }

        voice.getNextAudioBlock (region);

        if (! voiceBuffer.hasBeenCleared())
            for (int channel = 0; channel < destination.getNumChannels(); ++channel)
                destination.addFrom (channel, 0, voiceBuffer, channel, 0, numSamples);
    };

    if (numSamples > 0 && wakeful != nullptr)
    {
        // Only the named voices can sound: those of this track, in its order.
        auto& order = reader.getIndex();
        auto& picked = order.picked;
        picked.clear();

        for (int i = 0; i < numWakeful; ++i)
        {
            auto* voice = wakeful[i];
            const int place = order.find (voice);

            if (place >= 0 && ! voice->isQuiet() && picked.size() < picked.capacity())
                picked.emplace_back (place, voice);
        }

        std::sort (picked.begin(), picked.end());

        for (const auto& entry : picked)
            mix (*entry.second);
    }
    else if (numSamples > 0)
    {
        const int numVoices = reader.size();

        for (int i = 0; i < numVoices; ++i)
        {
            auto* voice = reader[i];

            if (i + prefetchDistance < numVoices)
                GestureAudioSource::prefetch (reader[i + prefetchDistance]);

            // A voice that is silent and stays so costs no rendering.
            if (! voice->isQuiet())
                mix (*voice);
        }
    }

    if (! mixed)
        destination.clear();
}
