#pragma once

#include "engine/GestureAudioSource.h"
#include "engine/RealtimeList.h"
#include "engine/RenderFence.h"
#include "engine/VoiceTimeIndex.h"
#include "trackgraph/MixTableAudio.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AudioTrackGraph;

/**
    The playback engine: the transport and its playhead, every gesture's voice,
    every track's plug-in chain and the mixer of all tracks, the test tone, the
    play commands, the rendering of the piece to a file and the lists of known
    plug-ins.

    Each block (getNextAudioBlock) reads the envelopes of every gesture that
    sounds at the playhead and sets its voice's pitch, gain and position (and
    silences the voices that stopped sounding), sets the plug-in parameters
    that drawn curves drive to the curves' values at the playhead time, runs
    the mixer and advances the playhead. Time inside a block comes from the
    sample count alone, so a rendering to a file produces exactly what
    playback produces.

    A long piece holds many more voices than sound at once, so the voice list
    is published with a time index (VoiceTimeIndex): a block finds the voices
    near the playhead by binary search, and tells the tracks which few voices
    may make sound, so that neither walks every voice. The index holds the
    spans the voices had when it was built; a span that changes afterwards (a
    gesture dragged during playback) moves a count of span changes on, and
    until the index is built again the blocks walk every voice, as they would
    without an index. The index is built again shortly after the changes
    stop coming (a timer on the message thread, so a drag does not wait for
    the audio thread on every step), and before a rendering to a file.

    Threads. The audio device's thread calls prepareToPlay, releaseResources
    and getNextAudioBlock; everything else runs on the message thread. The
    audio thread walks the voices, the tracks, the tracks' nodes and the
    project's curves without a lock while the message thread changes them: each
    is a RealtimeList (or the same mechanism), whose changes return only when
    no block can still see what they took out, so nothing a block uses is ever
    destroyed under it. The transport state, the playhead, the mute flag, the
    gain divisor, the test tone's settings and the count of span changes are
    atomics. The block path allocates nothing, touches no file and never waits
    for a lock.

    While a rendering to a file runs (state exporting), the message thread
    renders the blocks itself; a block the device asks for in that time comes
    out silent, and the rendering starts only after any device block already
    in progress has left the player, so the two never run the graphs at once.
*/
class SoundsPlayer : public juce::AudioSource,
                     public juce::ApplicationCommandTarget,
                     public juce::ChangeBroadcaster,
                     private GestureAudioSource::SpanListener,
                     private juce::Timer
{
public:
    /** The transport state, a plain int shared with the canvases and the application. */
    enum TransportState
    {
        stopped = 0,    // blocks are silent, the playhead holds
        scrubbing = 1,  // blocks render the playhead's instant, which holds
        playing = 2,    // blocks render and the playhead advances
        tone = 3,       // blocks hold only the test tone
        exporting = 4   // a rendering to a file is running
    };

    /** The play commands. */
    enum CommandIDs
    {
        playCommand = 400,
        stopCommand = 401,
        returnCommand = 402,
        recordCommand = 403,
        muteCommand = 404
    };

    /** The rate a rendering to a file uses when no audio device runs. */
    static constexpr double defaultRenderRate = 48000.0;

    /** The block size a rendering to a file uses when the player was never prepared. */
    static constexpr int defaultRenderBlockSize = 512;

    SoundsPlayer (juce::AudioDeviceManager& deviceManager, juce::AudioPluginFormatManager& formatManager);
    ~SoundsPlayer() override;

    //==============================================================================
    // Audio source (the audio device's thread)

    /** Prepares the mixer, its tracks and their voices, and the test tone. A
        rate that is not a positive number, or a block size below 1, is ignored. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;

    /** Renders one device block (see the class comment); while exporting, the
        block is silent. A block longer than the prepared size is rendered in
        pieces of that size, each one a full step of the transport. Playing,
        the playhead stops at the end of the canvases' time axis (3600 s). */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& region) override;

    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }

    //==============================================================================
    // Transport (message thread)

    /** Sets the transport state; stopped also resets the mixer (reverb tails
        and other plug-in state are cleared). Values outside 0..4 are ignored.
        Starting or ending playback sends a change message, so the transport's
        buttons follow whoever started or stopped it. */
    void setState (int newState);
    int getState() const noexcept { return state.load(); }

    /** Called on the message thread just before the blocks start rendering the
        piece (playback or scrubbing starts, a rendering to a file begins), so
        that what they take from the project, such as the gain divisor, is up
        to date however recently the gestures changed. The application sets it. */
    std::function<void()> onAboutToRender;

    /** Stops: the state becomes stopped, the mixer is reset, and the playhead
        goes to startSeconds when the player was playing, else to 0; a change
        message tells that playback ended. */
    void stop (int startSeconds);

    bool isPlaying() const noexcept { return state.load() == playing; }
    bool isExporting() const noexcept { return state.load() == exporting; }

    /** The playhead in seconds; 0 while the player has no sample rate. */
    double getPlayheadPosition() const noexcept;

    /** Moves the playhead (truncated to whole samples); not a number is ignored. */
    void setPlayheadPosition (double seconds) noexcept;

    /** The playhead as a sample count at the player's rate. */
    juce::int64 getPlayheadSample() const noexcept { return playhead.load(); }

    /** The divisor of every voice's gain: the largest number of gestures that
        sound at one time. Values below 1 count as 1. */
    void setMaxOverlappingGestures (int count) noexcept;
    int getMaxOverlappingGestures() const noexcept { return maxOverlappingGestures.load(); }

    /** The mute of what the device plays (the mute command, M): a change message
        follows each switch, so that the main window can show it. A rendering to
        a file is not muted. */
    bool isMuted() const noexcept { return muted.load(); }

    /** Sounds the test tone (a sine) and sets the state to tone. A frequency that
        is not a positive number keeps the previous one; an amplitude that is not
        a number counts as 0. */
    void playTone (double frequency, double amplitude);

    /** Ends the test tone: the state becomes stopped; the mixer and the playhead
        are left alone. */
    void stopTone();

    /** The piece's time range from the project's gestures, in seconds: the
        earliest start and the latest end, both within the canvases' 0 ..
        3600 s; both 0 without gestures. */
    void getStartAndEndTimes (double& start, double& end) const;

    //==============================================================================
    // Voices (message thread)

    /** Prepares the voice with the player's block size and rate and takes
        ownership of it. The voice is in no track until moveVoiceToTrack(). */
    void addVoice (GestureAudioSource* voice);

    /** Takes the voice out of every track and deletes it; null does nothing.
        When this returns, no block uses the voice any more. */
    void removeVoice (GestureAudioSource* voice);

    /** Empties every track's voices, then deletes every voice. */
    void removeAllVoices();

    /** Moves the voice into the given track's graph (and out of any other track),
        and records the track's index as its gesture's assigned track. A graph that
        is not one of the player's tracks, or a voice the player does not own,
        changes nothing. */
    void moveVoiceToTrack (GestureAudioSource* voice, AudioTrackGraph* graph);

    /** Between these two the voices added, removed and moved reach the audio
        thread together: the player's voice list and every track's are
        published once, when the last bulk change ends, instead of once per
        voice (each publication waits for the block in progress). A voice
        removed meanwhile goes on sounding until then and is deleted
        afterwards, so its gesture must outlive endBulkChange(). Bulk changes
        nest; the project model opens one around loading, clearing, undoing
        or redoing many gestures at once. */
    void beginBulkChange();
    void endBulkChange();

    int getNumVoices() const { return voices.size(); }

    /** Whether blocks find the voices through the time index (the default)
        or walk every voice; both render the same sound. For comparisons. */
    void setTimeIndexUsed (bool shouldUseIndex) noexcept { timeIndexUsed.store (shouldUseIndex); }

    /** How many blocks have found their voices through the time index. */
    juce::int64 getNumBlocksThroughTimeIndex() const noexcept { return indexedBlocks.load(); }

    /** Whether the time index holds every span change made so far (it is
        built again shortly after the changes stop coming). */
    bool isTimeIndexCurrent() const noexcept { return indexedEpoch.load() == spanEpoch.load(); }

    /** How often the player's voice list has been handed to the audio thread,
        each time after waiting for the block in progress. */
    int getNumVoicePublications() const noexcept { return voices.getNumPublications(); }
    const juce::Array<GestureAudioSource*>& getVoices() const noexcept { return voices.getItems(); }

    //==============================================================================
    // Tracks (message thread)

    /** Creates a track's plug-in chain, appends it to the tracks and adds its
        processing graph to the mixer. Returns the new graph, owned by the player. */
    AudioTrackGraph* addTrack (int trackNumber);

    /** Takes the track's graph out of the mixer and the tracks, then deletes it;
        a graph that is not a track does nothing. */
    void removeTrack (AudioTrackGraph* graph);

    /** Removes every input of the mixer; the tracks stay in the list. */
    void clearMixTable();

    /** The tracks' chains in track order. */
    const juce::Array<AudioTrackGraph*>& getTracks() const noexcept { return tracks.getItems(); }

    MixTableAudio& getMixer() noexcept { return mixer; }

    //==============================================================================
    // Rendering to a file (message thread)

    /** Renders the piece from startSeconds to the end of its last gesture into
        the file, as 24-bit stereo in the format its extension names (".wav",
        ".aif", ".ogg"...), in whole blocks. The rendering goes to a temporary
        file beside the target, which replaces the target only once every block
        has been written; on any failure the target is left as it was and the
        failure is returned. The player is prepared for the rendering itself, at
        the running device's rate or else 48 kHz. The state is exporting during
        the call; afterwards the transport is as it was before (state and
        playhead), whether the rendering succeeded or not, and a change
        message follows. The mute of the device's sound does not reach the
        file. While a sound that the piece needs is still being analysed,
        nothing is rendered and the failure names the sounds
        (checkSoundsAnalysed). */
    juce::Result exportAudio (const juce::File& file, float startSeconds);

    /** Fails, naming the sounds, while a sound that a gesture ending after
        fromSeconds resynthesises has not finished its analysis (its voice
        would render silence there). A sound whose analysis failed does not
        count: it stays silent however long one waits. */
    juce::Result checkSoundsAnalysed (double fromSeconds) const;

    //==============================================================================
    // Plug-in lists (message thread)

    /** Rebuilds the known plug-ins from the setting "pluginList" (when it holds
        a list), then adds the built-in plug-in descriptions. */
    void restorePluginList();

    juce::KnownPluginList& getKnownPluginList() noexcept { return knownPluginList; }

    /** The built-in plug-ins' descriptions; the application fills them in. */
    std::vector<juce::PluginDescription>& getInternalPluginDescriptions() noexcept { return internalPluginDescriptions; }

    /** The descriptions the "Plugins" menu lists, set by the menu when it is built. */
    const juce::Array<juce::PluginDescription>& getPluginTypes() const noexcept { return pluginTypes; }
    void setPluginTypes (const juce::Array<juce::PluginDescription>& types);

    juce::KnownPluginList::SortMethod getPluginSortMethod() const noexcept { return pluginSortMethod; }

    //==============================================================================
    // Play commands

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

private:
    /** Renders the region in steps of at most the prepared block size, in the
        state the caller read once for the whole region. */
    void renderRegion (const juce::AudioSourceChannelInfo& region, int current);

    /** One step of the transport, in that state, into the first numSamples of renderBuffer. */
    void renderStep (int numSamples, int current);

    using VoiceList = RealtimeList<GestureAudioSource, VoiceTimeIndex>;
    using TrackList = RealtimeList<AudioTrackGraph>;

    /** Sets the voices for the instant; returns the voices that may make
        sound in this block, or null when any may. */
    const std::vector<GestureAudioSource*>* setVoiceParameters (const VoiceList::Reader& reader, double seconds,
                                                                float gainFactor);
    void applyParameterCurves (const TrackList::Reader& trackReader, double seconds);

    /** Message thread: builds the time index again when a span changed since
        it was built. Waits for the block in progress. */
    void refreshTimeIndex();

    void voiceSpanChanged() override;
    void timerCallback() override;

    juce::Result renderToFile (const juce::File& file, float startSeconds);

    /** Prepares everything under the player (mixer, tracks, voices, tone) and
        sizes the render buffer. */
    void prepareAll (int samplesPerBlockExpected, double newSampleRate);

    juce::AudioDeviceManager& deviceManager;
    juce::AudioPluginFormatManager& formatManager;

    std::vector<juce::PluginDescription> internalPluginDescriptions;
    juce::KnownPluginList::SortMethod pluginSortMethod = juce::KnownPluginList::defaultOrder;
    juce::Array<juce::PluginDescription> pluginTypes;
    juce::KnownPluginList knownPluginList;

    // How often a voice's span has changed (message thread), and the count
    // the published time index was built at (written while it is built).
    std::atomic<std::uint64_t> spanEpoch { 0 };
    std::atomic<std::uint64_t> indexedEpoch { 0 };
    std::atomic<bool> timeIndexUsed { true };
    std::atomic<juce::int64> indexedBlocks { 0 };

    VoiceList voices;
    TrackList tracks;
    MixTableAudio mixer;

    // An open bulk change: its depth, the tracks whose voice lists it holds,
    // and the voices removed during it, deleted when it ends.
    int bulkChanges = 0;
    juce::Array<AudioTrackGraph*> heldTracks;
    std::vector<GestureAudioSource*> removedVoices;

    std::atomic<juce::int64> playhead { 0 };
    std::unique_ptr<juce::ToneGeneratorAudioSource> toneGenerator;

    // Serialises preparing the player with preparing the voices it is given;
    // prepared tells (under it) whether the mixer and tracks are prepared now.
    juce::CriticalSection preparationLock;
    bool prepared = false;
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> blockSize { 0 };

    std::atomic<int> state { stopped };
    std::atomic<int> maxOverlappingGestures { 1 };
    std::atomic<bool> muted { false };

    // The test tone's settings, handed to the tone generator by the audio thread.
    std::atomic<double> toneFrequency { 440.0 };
    std::atomic<float> toneAmplitude { 0.0f };
    double appliedToneFrequency = 0.0;

    // Every block the player renders into this stereo buffer of the prepared
    // size, then copies it to the device's channels.
    juce::AudioBuffer<float> renderBuffer { 2, 0 };
    juce::MidiBuffer renderMidi;

    // Device blocks read this fence, so that a rendering to a file can wait
    // until the device has left the player.
    RenderFence deviceFence;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundsPlayer)
};
