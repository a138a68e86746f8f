#pragma once

#include "engine/RealtimeList.h"

#include <atomic>
#include <set>
#include <utility>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

class GestureAudioSource;

/**
    The processing graph of one track: its plug-in chain, from the "Audio
    Input" node through the track's plug-ins to the "Audio Output" node, plus
    the voices of the gestures assigned to the track.

    Every block it throws away what the block held, writes the sum of its
    voices into it and runs it through the graph, so the voices enter the
    chain at the input node and the chain's result leaves at the output node.

    The track's chain document places and wires the nodes and sets inputNode
    and outputNode. The player adds and removes the voices; the track never
    owns or deletes a voice. The audio thread walks the voices without a lock:
    once removeGestureSource() or clearGestureSources() has returned, no block
    renders the removed voices any more, so they may be deleted. A track of a
    long piece holds thousands of voices, of which a block renders a few: the
    player names the voices that may make sound before each block
    (setWakefulVoices), and the track renders those of them it holds, found
    through an index of its voices published with the list, in the list's
    order, so that the sum is the same as a walk of every voice gives.

    The player sets curve-driven plug-in parameters on the audio thread through
    setNodeParameter(), and the mixer resets the chain there (reset()); both
    find nodes in a list of its own: the graph's own node list may change under
    the audio thread. That list holds a reference to each node, so a node (and
    its processor) outlives every block that can still find it.
*/
class AudioTrack : public juce::AudioProcessorGraph,
                   private juce::ChangeListener
{
public:
    AudioTrack();
    ~AudioTrack() override;

    //==============================================================================
    /** Adds a voice (ignored when null or already held), preparing it first
        when the track has been prepared. Message thread. */
    void addGestureSource (GestureAudioSource* voice);

    /** Takes a voice out of the track and releases its resources; a voice the
        track does not hold is ignored. The voice is not deleted. Message thread. */
    void removeGestureSource (GestureAudioSource* voice);

    /** Takes every voice out of the track; none is released or deleted. */
    void clearGestureSources();

    /** Between these two the voices added and removed reach the audio thread
        together, once, when the last hold is released; a voice removed
        meanwhile is still rendered until then, so it must stay alive until
        releaseVoiceChanges() has returned. Holds nest. Message thread. */
    void holdVoiceChanges();
    void releaseVoiceChanges();

    bool holdsGestureSource (const GestureAudioSource* voice) const;
    int getNumGestureSources() const;

    /** Audio thread, before the block: only these voices may make sound in
        it (any other is quiet and stays so), so the track renders those of
        them it holds and never reads the rest. The list must outlive the
        block. Null, the default, makes the track look at every voice it
        holds. The player sets it before running the mixer and takes it back
        afterwards. */
    void setWakefulVoices (GestureAudioSource* const* wakefulVoices, int count) noexcept
    {
        wakeful = wakefulVoices;
        numWakeful = count;
    }

    //==============================================================================
    /** Removes every node (and so every connection), then activates the
        graph's stereo input and output buses. The two node pointers keep the
        removed nodes until new ones are placed. */
    void clearAndEnableAllBuses();

    /** Adds the processor as a node under the id given (a fresh id for a
        null one), ready to render. The framework's graph prepares a node only
        the first time it meets the node's id at its present rate and block
        size; a node placed under the id of one the track held before (a chain
        read back from its file) would never be prepared, and a plug-in that
        is not prepared lets the sound through untouched. Such a processor is
        prepared here, once, before any block can reach it, as the graph
        prepares a node (the graph's input and output processors inside the
        graph). Message thread. */
    Node::Ptr addPreparedNode (std::unique_ptr<juce::AudioProcessor> processor, NodeID nodeID = {});

    /** Connects channels 0 and 1 of inputNode to channels 0 and 1 of outputNode.
        Returns the result of the second connection; false when either node is unset. */
    bool connectInputToOutput();

    //==============================================================================
    /** Audio thread: sets the parameter at that index of the node's processor
        (for a built-in plug-in, of the processor it hosts) to a normalised
        value, telling no listener or host. Returns false when the node or the
        parameter does not exist. Never waits, never allocates. */
    bool setNodeParameter (juce::uint32 nodeID, int parameterIndex, float normalisedValue) noexcept;

    //==============================================================================
    /** Any thread: a muted track still runs its voices and its chain (so that
        plug-in tails and states go on as in playback) but leaves silence. */
    void setMuted (bool shouldBeMuted) noexcept { muted.store (shouldBeMuted); }
    bool isMuted() const noexcept { return muted.load(); }

    /** Message thread: makes the graph's current nodes the ones that
        setNodeParameter() finds. The chain calls it whenever it has placed or
        removed nodes; the graph's own change messages call it as well. */
    void refreshParameterTargets();

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Resets every processor of the chain (plug-in tails and other state
        cleared), finding the nodes as setNodeParameter() does: the mixer
        calls it on the audio thread, before the block that follows. */
    void reset() override;

    /** Audio thread: the block becomes the sum of the voices, run through the chain.
        Only the single-precision form receives the voices. */
    void processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;
    using juce::AudioProcessorGraph::processBlock;

    //==============================================================================
    /** The nodes of the chain's "Audio Input" and "Audio Output" processors. */
    Node::Ptr inputNode, outputNode;

private:
    /** Where each voice stands in the track's list, published with the list;
        built on the message thread, then read by the audio thread alone,
        which also keeps the block's picked voices in it. */
    class VoiceOrder
    {
    public:
        void build (const std::vector<GestureAudioSource*>& voices);

        /** The voice's place in the list, or -1 when the track does not hold it. */
        int find (const GestureAudioSource* voice) const noexcept;

        /** The block's voices to render and their places; room for every voice. */
        std::vector<std::pair<int, GestureAudioSource*>> picked;

    private:
        std::vector<const GestureAudioSource*> keys;
        std::vector<int> places;
        size_t mask = 0;
    };

    void mixVoicesInto (juce::AudioBuffer<float>& destination, int numSamples);
    void noteNodesPreparedByGraph();
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshParameterTargets(); }

    RealtimeList<GestureAudioSource, VoiceOrder> voices;
    GestureAudioSource* const* wakeful = nullptr;
    int numWakeful = 0;
    std::atomic<bool> muted { false };
    int voiceHolds = 0;

    // The nodes as the audio thread finds them, and the references that keep
    // them alive while it can.
    RealtimeList<Node> parameterTargets;
    juce::ReferenceCountedArray<Node> heldTargets;
    juce::AudioBuffer<float> mixBuffer { 2, 0 }, voiceBuffer { 2, 0 };

    // Serialises preparing the voices with adding them.
    juce::CriticalSection preparationLock;
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;

    // The ids of the nodes the framework's graph has prepared at the present
    // rate and block size, as it counts them: it never forgets the id of a
    // removed node, and skips a new node that comes under it. Guarded by
    // preparationLock.
    std::set<juce::uint32> idsPreparedByGraph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrack)
};
