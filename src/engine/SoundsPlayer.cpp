#include "engine/SoundsPlayer.h"

#include "app/AppServices.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "engine/GestureAudioSource.h"
#include "engine/analysis/AudioMosaic.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "model/QltAssetManager.h"
#include "model/TimeLimits.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/KnownPluginsSetting.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
const char* const commandCategory = "play";

/** How many voices ahead the block's walk over the voices asks for memory. */
constexpr int prefetchDistance = 8;

/** How long after a span change the time index is built again: changes
    that come faster (a drag) are taken in together. */
constexpr int indexRefreshMilliseconds = 150;

/** A time in seconds as a sample count at the rate, truncated toward zero and
    kept well inside the 64-bit range; not a number gives 0. */
juce::int64 toSamples (double seconds, double rate) noexcept
{
    const double samples = seconds * rate;

    if (! std::isfinite (samples))
        return std::isnan (samples) ? 0 : (samples > 0 ? std::numeric_limits<juce::int64>::max() / 2
                                                       : std::numeric_limits<juce::int64>::min() / 2);

    constexpr double limit = (double) (std::numeric_limits<juce::int64>::max() / 2);
    return (juce::int64) juce::jlimit (-limit, limit, samples);
}

bool isUsableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0 && rate <= 1.0e6;
}

/** Sets one curve-driven parameter: the track is the first one with that
    number, the node the node of its graph with that id. Whole-track and
    whole-plug-in addresses (-1) and missing tracks or nodes change nothing. */
void setCurveParameter (const RealtimeList<AudioTrackGraph>::Reader& tracks, int trackNumber, int nodeID,
                        int parameterIndex, double value) noexcept
{
    if (nodeID <= 0 || parameterIndex < 0 || ! std::isfinite (value))
        return;

    for (auto* graph : tracks)
    {
        if (graph->getTrackNumber() == trackNumber)
        {
            graph->audioTrack.setNodeParameter ((juce::uint32) nodeID, parameterIndex,
                                                (float) juce::jlimit (0.0, 1.0, value));
            return;
        }
    }
}

/** Sets a gesture's voice for the instant from the span it holds and its
    gesture's envelopes; returns whether the instant lies in the span. */
bool setVoiceAt (GestureAudioSource& voice, double seconds, float gainFactor) noexcept
{
    // The voice's own copy of its gesture's span: a voice away from the
    // playhead never reaches its gesture.
    const double cueTime = voice.getSpanStart();
    const double cueLength = voice.getSpanLength();

    // A gesture without a length, or at no finite time, is silent.
    if (! (cueLength > 0.0) || ! std::isfinite (cueTime) || ! std::isfinite (cueLength))
    {
        voice.setSilentAt (-1.0);
        return false;
    }

    const double position = (seconds - cueTime) / cueLength;

    // Outside its gesture a voice is silent whatever its pitch and gain:
    // the envelopes are read only where they sound.
    if (! (position >= 0.0 && position <= 1.0))
    {
        voice.setSilentAt (position);
        return false;
    }

    // While an edit holds an envelope the voice keeps last block's values:
    // the audio thread never waits for the message thread.
    if (const auto* gesture = voice.getGesture())
    {
        double pitch = 0.0, amplitude = 0.0;

        if (gesture->tryGetPitchAt (position, pitch) && gesture->tryGetAmplitudeAt (position, amplitude))
            voice.setParameters (pitch, (double) gainFactor * amplitude, position);
    }

    return true;
}

} // namespace

//==============================================================================
SoundsPlayer::SoundsPlayer (juce::AudioDeviceManager& devices, juce::AudioPluginFormatManager& formats)
    : deviceManager (devices), formatManager (formats),
      voices ([this] (VoiceTimeIndex& index, const std::vector<GestureAudioSource*>& items)
              {
                  // The count first: a span that changes while the index is
                  // built makes it out of date at once.
                  const auto epoch = spanEpoch.load (std::memory_order_acquire);
                  index.build (items, epoch);
                  indexedEpoch.store (epoch);
              })
{
    toneGenerator = std::make_unique<juce::ToneGeneratorAudioSource>();
    restorePluginList();
}

SoundsPlayer::~SoundsPlayer()
{
    stopTimer();

    while (bulkChanges > 0)
        endBulkChange();

    toneGenerator.reset();
    mixer.removeAllInputs();

    const auto allTracks = tracks.getItems();
    tracks.clear();

    for (int i = allTracks.size(); --i >= 0;)
        delete allTracks.getUnchecked (i);

    removeAllVoices();
}

//==============================================================================
void SoundsPlayer::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    if (samplesPerBlockExpected < 1 || ! isUsableRate (newSampleRate))
        return;

    prepareAll (samplesPerBlockExpected, newSampleRate);
}

void SoundsPlayer::prepareAll (int samplesPerBlockExpected, double newSampleRate)
{
    const juce::ScopedLock sl (preparationLock);
    blockSize.store (samplesPerBlockExpected);
    sampleRate.store (newSampleRate);

    renderBuffer.setSize (2, samplesPerBlockExpected);
    renderMidi.ensureSize (2048);
    mixer.prepareToPlay (newSampleRate, samplesPerBlockExpected);
    toneGenerator->prepareToPlay (samplesPerBlockExpected, newSampleRate);
    appliedToneFrequency = 0.0;
    prepared = true;
}

void SoundsPlayer::releaseResources()
{
    const juce::ScopedLock sl (preparationLock);
    toneGenerator->releaseResources();
    mixer.releaseResources();
    prepared = false;
}

//==============================================================================
void SoundsPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& region)
{
    const RenderFence::ScopedRead deviceBlock (deviceFence);

    // While the piece is rendered to a file, the file renderer alone runs the
    // graphs. The block keeps the state it began in: a rendering that starts
    // meanwhile waits for it (deviceFence) and must not find the voices moved
    // by a device block that took itself for the rendering.
    const int current = state.load();

    if (current == exporting)
    {
        region.clearActiveBufferRegion();
        return;
    }

    renderRegion (region, current);
}

void SoundsPlayer::renderRegion (const juce::AudioSourceChannelInfo& region, int current)
{
    auto& output = *region.buffer;
    const int numChannels = output.getNumChannels();
    const int stepLength = renderBuffer.getNumSamples();

    if (stepLength <= 0 || region.numSamples <= 0)
    {
        region.clearActiveBufferRegion();
        return;
    }

    for (int done = 0; done < region.numSamples;)
    {
        const int length = juce::jmin (stepLength, region.numSamples - done);
        const int start = region.startSample + done;
        renderStep (length, current);

        if (numChannels == 1)
        {
            output.copyFrom (0, start, renderBuffer.getReadPointer (0), length, 0.5f);
            output.addFrom (0, start, renderBuffer.getReadPointer (1), length, 0.5f);
        }
        else
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                if (channel < 2)
                    output.copyFrom (channel, start, renderBuffer, channel, 0, length);
                else
                    output.clear (channel, start, length);
            }
        }

        done += length;
    }
}

void SoundsPlayer::renderStep (int numSamples, int current)
{
    renderBuffer.clear (0, numSamples);

    if (current == tone)
    {
        // The tone generator's settings are plain values: the audio thread alone sets them.
        const double frequency = toneFrequency.load();

        if (frequency != appliedToneFrequency)
        {
            toneGenerator->setFrequency (frequency);
            appliedToneFrequency = frequency;
        }

        toneGenerator->setAmplitude (toneAmplitude.load());
        toneGenerator->getNextAudioBlock (juce::AudioSourceChannelInfo (&renderBuffer, 0, numSamples));
        return;
    }

    const double rate = sampleRate.load();

    if (current == stopped || rate <= 0.0)
        return;

    // The instant of this step comes from the sample clock alone.
    const juce::int64 start = playhead.load();
    const double seconds = (double) start / rate;
    // The mute is the listener's, not the piece's: a rendering to a file never hears it.
    const bool silenced = muted.load() && current != exporting;
    const float gainFactor = (silenced ? 0.0f : 1.0f) / (float) juce::jmax (1, maxOverlappingGestures.load());

    const VoiceList::Reader voiceReader (voices);
    const TrackList::Reader trackReader (tracks);
    const auto* wakeful = setVoiceParameters (voiceReader, seconds, gainFactor);
    applyParameterCurves (trackReader, seconds);

    // The tracks render only the voices that may make sound: the list lives
    // in the voice list's index, which this block holds until the mixer is done.
    if (wakeful != nullptr)
        for (auto* graph : trackReader)
            graph->audioTrack.setWakefulVoices (wakeful->data(), (int) wakeful->size());

    juce::AudioBuffer<float> block (renderBuffer.getArrayOfWritePointers(), 2, 0, numSamples);
    renderMidi.clear();
    mixer.processBlock (block, renderMidi);

    if (wakeful != nullptr)
        for (auto* graph : trackReader)
            graph->audioTrack.setWakefulVoices (nullptr, 0);

    voiceReader.getIndex().noteQuietVoices();

    // The playhead advances unless it was moved while this step ran: a move
    // wins. Playback holds at the end of the canvases' time axis.
    const int after = state.load();

    if (after == playing || after == exporting)
    {
        auto next = start + numSamples;

        if (after == playing)
            next = juce::jmax (start, juce::jmin (next, toSamples (TimeLimits::pieceSeconds, rate)));

        auto expected = start;
        playhead.compare_exchange_strong (expected, next);
    }
}

const std::vector<GestureAudioSource*>* SoundsPlayer::setVoiceParameters (const VoiceList::Reader& reader,
                                                                          double seconds, float gainFactor)
{
    const auto setVoice = [seconds, gainFactor] (GestureAudioSource& voice)
    { return setVoiceAt (voice, seconds, gainFactor); };

    auto& index = reader.getIndex();

    // The index holds while no span has changed since it was built.
    if (timeIndexUsed.load() && index.getSpanEpoch() == spanEpoch.load (std::memory_order_acquire))
    {
        if (index.isPrimed())
        {
            index.setVoicesNear (seconds, setVoice);
            indexedBlocks.fetch_add (1, std::memory_order_relaxed);
        }
        else
        {
            // The first block after a publication starts the index's lists.
            index.setEveryVoice (setVoice);
        }

        return index.getWakefulVoices();
    }

    index.unprime();
    const int numVoices = reader.size();

    for (int i = 0; i < numVoices; ++i)
    {
        auto* voice = reader[i];

        // The voices lie all over the heap: asking for one a few steps ahead
        // keeps a long list from waiting on memory at every step.
        if (i + prefetchDistance < numVoices)
            GestureAudioSource::prefetch (reader[i + prefetchDistance]);

        if (voice->isGestureVoice())
            setVoice (*voice);
    }

    return nullptr;
}

void SoundsPlayer::applyParameterCurves (const TrackList::Reader& trackReader, double seconds)
{
    auto* mediator = getAudioMediator();

    if (mediator == nullptr)
        return;

    const AudioMediator::CurveList::Reader curves (mediator->getParamEnvelopeEditors());

    if (curves.isEmpty())
        return;

    for (auto* curve : curves)
    {
        // A curve being edited right now keeps its parameter where it was for this block.
        double value = 0.0;

        if (! curve->tryGetValueAt (seconds, value))
            continue;

        const auto id = curve->getCurveID();
        setCurveParameter (trackReader, id.track, id.node, id.parameter, value);
    }
}

//==============================================================================
void SoundsPlayer::setState (int newState)
{
    if (newState < stopped || newState > exporting)
        return;

    // The blocks are about to render the piece: what they read from the
    // project is brought up to date first.
    if ((newState == playing || newState == scrubbing) && state.load() != newState && onAboutToRender != nullptr)
        onAboutToRender();

    const int previous = state.exchange (newState);

    if (newState == stopped)
        mixer.reset();

    if ((previous == playing) != (newState == playing))
        sendChangeMessage();
}

void SoundsPlayer::stop (int startSeconds)
{
    const int previous = state.exchange (stopped);
    mixer.reset();
    playhead.store (previous == playing ? toSamples ((double) startSeconds, sampleRate.load()) : 0);

    if (previous == playing)
        sendChangeMessage();
}

double SoundsPlayer::getPlayheadPosition() const noexcept
{
    const double rate = sampleRate.load();
    return rate > 0.0 ? (double) playhead.load() / rate : 0.0;
}

void SoundsPlayer::setPlayheadPosition (double seconds) noexcept
{
    if (std::isnan (seconds))
        return;

    playhead.store (toSamples (seconds, sampleRate.load()));
}

void SoundsPlayer::setMaxOverlappingGestures (int count) noexcept
{
    maxOverlappingGestures.store (juce::jmax (1, count));
}

void SoundsPlayer::playTone (double frequency, double amplitude)
{
    if (std::isfinite (frequency) && frequency > 0.0)
        toneFrequency.store (frequency);

    toneAmplitude.store (std::isfinite (amplitude) ? (float) amplitude : 0.0f);

    if (state.exchange (tone) == playing)
        sendChangeMessage();
}

void SoundsPlayer::stopTone()
{
    state.store (stopped);
}

void SoundsPlayer::getStartAndEndTimes (double& start, double& end) const
{
    start = 0.0;
    end = 0.0;

    auto* mediator = getAudioMediator();

    if (mediator == nullptr || mediator->getGestures().isEmpty())
        return;

    const auto& gestures = mediator->getGestures();
    start = gestures.getFirst()->getCueTime();
    end = start + gestures.getFirst()->getCueLength();

    for (auto* gesture : gestures)
    {
        start = juce::jmin (start, gesture->getCueTime());
        end = juce::jmax (end, gesture->getCueTime() + gesture->getCueLength());
    }

    // Whatever a gesture claims, the piece lies on the canvases' time axis, so
    // that a rendering of it always ends.
    start = juce::jlimit (0.0, TimeLimits::pieceSeconds, std::isfinite (start) ? start : 0.0);
    end = juce::jlimit (start, TimeLimits::pieceSeconds, std::isnan (end) ? start : end);
}

//==============================================================================
void SoundsPlayer::addVoice (GestureAudioSource* voice)
{
    if (voice == nullptr || voices.contains (voice))
        return;

    {
        const juce::ScopedLock sl (preparationLock);
        voice->prepareToPlay (blockSize.load(), sampleRate.load());
    }

    // A voice that stays in a published copy after its removal (until a bulk
    // change ends) still counts its span changes here.
    voice->setSpanListener (this);
    voices.add (voice);
}

void SoundsPlayer::removeVoice (GestureAudioSource* voice)
{
    if (voice == nullptr)
        return;

    for (auto* graph : tracks.getItems())
        graph->audioTrack.removeGestureSource (voice);

    if (! voices.remove (voice))
        return;

    if (bulkChanges > 0)
    {
        removedVoices.push_back (voice);
        return;
    }

    voice->releaseResources();
    delete voice;
}

void SoundsPlayer::removeAllVoices()
{
    for (auto* graph : tracks.getItems())
        graph->audioTrack.clearGestureSources();

    const auto owned = voices.getItems();
    voices.clear();

    if (bulkChanges > 0)
    {
        removedVoices.insert (removedVoices.end(), owned.begin(), owned.end());
        return;
    }

    for (int i = owned.size(); --i >= 0;)
        delete owned.getUnchecked (i);
}

void SoundsPlayer::beginBulkChange()
{
    if (bulkChanges++ > 0)
        return;

    voices.holdPublishing();
    heldTracks = tracks.getItems();

    for (auto* graph : heldTracks)
        graph->audioTrack.holdVoiceChanges();
}

void SoundsPlayer::endBulkChange()
{
    jassert (bulkChanges > 0);

    if (bulkChanges == 0 || --bulkChanges > 0)
        return;

    // Every list published (each waits for the blocks that could still see
    // its old content); only then can no block reach the removed voices.
    for (auto* graph : heldTracks)
        graph->audioTrack.releaseVoiceChanges();

    heldTracks.clear();
    voices.releasePublishing();

    const auto removed = std::exchange (removedVoices, {});

    for (auto* voice : removed)
    {
        voice->releaseResources();
        delete voice;
    }
}

void SoundsPlayer::moveVoiceToTrack (GestureAudioSource* voice, AudioTrackGraph* graph)
{
    const int index = tracks.getItems().indexOf (graph);

    if (voice == nullptr || index < 0 || ! voices.contains (voice))
        return;

    // A voice sounds on one track at a time: out of every other one, then in
    // (once) on this one.
    for (auto* other : tracks.getItems())
        if (other != graph)
            other->audioTrack.removeGestureSource (voice);

    graph->audioTrack.addGestureSource (voice);

    if (auto* gesture = voice->getGesture())
        gesture->setAssignedTrack (index);
}

void SoundsPlayer::voiceSpanChanged()
{
    spanEpoch.fetch_add (1, std::memory_order_acq_rel);

    // One rebuild for a run of changes, not one wait for the audio thread each.
    if (! isTimerRunning())
        startTimer (indexRefreshMilliseconds);
}

void SoundsPlayer::timerCallback()
{
    stopTimer();
    refreshTimeIndex();
}

void SoundsPlayer::refreshTimeIndex()
{
    if (indexedEpoch.load() != spanEpoch.load())
        voices.republish();
}

//==============================================================================
AudioTrackGraph* SoundsPlayer::addTrack (int trackNumber)
{
    auto* graph = new AudioTrackGraph (formatManager, trackNumber);

    // A track made during a bulk change takes its voices in the same publication.
    if (bulkChanges > 0)
    {
        graph->audioTrack.holdVoiceChanges();
        heldTracks.add (graph);
    }

    tracks.add (graph);
    mixer.addInputProcessor (&graph->audioTrack, false);
    return graph;
}

void SoundsPlayer::removeTrack (AudioTrackGraph* graph)
{
    if (graph == nullptr || ! tracks.contains (graph))
        return;

    if (heldTracks.removeFirstMatchingValue (graph) >= 0)
        graph->audioTrack.releaseVoiceChanges();

    // Out of the mixer first, so no block renders it; out of the list next, so
    // no block looks it up; only then is it deleted.
    mixer.removeInputProcessor (&graph->audioTrack);
    tracks.remove (graph);
    delete graph;
}

void SoundsPlayer::clearMixTable()
{
    mixer.removeAllInputs();
}

//==============================================================================
juce::Result SoundsPlayer::exportAudio (const juce::File& file, float startSeconds)
{
    if (state.load() == exporting)
        return juce::Result::fail (TRANS ("A rendering is already running."));

    if (onAboutToRender != nullptr)
        onAboutToRender();

    // A gesture over a sound still being analysed would be silence in the file.
    if (const auto analysed = checkSoundsAnalysed (std::isfinite (startSeconds) ? (double) startSeconds : 0.0); analysed.failed())
        return juce::Result::fail (TRANS ("Couldn't render the piece to FLNM").replace ("FLNM", file.getFullPathName())
                                   + ":\n" + analysed.getErrorMessage());

    // The rendering moves the playhead through the piece; the transport is
    // given back as it was found, so that playback goes on from where it stood.
    const auto playheadBefore = playhead.load();

    // From here on a device block leaves the player alone; one that is
    // already inside it is waited for.
    const int stateBefore = state.exchange (exporting);
    deviceFence.synchronise();

    // Moved spans would make every block walk every voice.
    refreshTimeIndex();

    // A device that restarts meanwhile prepares the player only afterwards.
    const juce::ScopedLock preparing (preparationLock);

    // The rendering runs at the device's rate while a device is open, else at
    // 48 kHz, in blocks of the player's size.
    const double previousRate = sampleRate.load();
    const int previousBlockSize = blockSize.load();
    auto* device = deviceManager.getCurrentAudioDevice();
    const double deviceRate = device != nullptr && device->isOpen() ? device->getCurrentSampleRate() : 0.0;
    const double renderRate = isUsableRate (deviceRate) ? deviceRate : defaultRenderRate;
    const int renderBlockSize = previousBlockSize > 0 ? previousBlockSize : defaultRenderBlockSize;

    // A device that has released its resources left the mixer and the tracks
    // unprepared, whatever rate and block size the player still remembers.
    const bool wasPrepared = prepared;
    const bool prepareForRendering = ! wasPrepared || renderRate != previousRate || renderBlockSize != previousBlockSize;

    if (prepareForRendering)
        prepareAll (renderBlockSize, renderRate);

    // The chains start the rendering from silence, at their settings as they
    // stand: no tail of earlier playback, no smoothing still on its way from
    // a setting changed while nothing played. The first rendered block
    // resets them, on the thread that renders them; so does the first live
    // block afterwards, which would otherwise hear the rendering's tail.
    mixer.reset();
    const auto result = renderToFile (file, startSeconds);
    mixer.reset();

    if (prepareForRendering)
    {
        if (wasPrepared)
        {
            prepareAll (previousBlockSize, previousRate);
        }
        else
        {
            releaseResources();
            sampleRate.store (previousRate);
            blockSize.store (previousBlockSize);
        }
    }

    playhead.store (playheadBefore);
    state.store (stateBefore);
    sendChangeMessage();
    return result;
}

juce::Result SoundsPlayer::checkSoundsAnalysed (double fromSeconds) const
{
    juce::StringArray waiting;

    for (auto* voice : voices.getItems())
    {
        if (voice->getGesture() == nullptr || voice->getMethod() != GestureAudioSource::Method::resynthesis
            || ! (voice->getSpanStart() + voice->getSpanLength() > fromSeconds))
            continue;

        if (const auto sample = voice->getGesture()->getAudioMosaic(); sample != nullptr && ! sample->isAnalysed() && ! sample->hasFailed())
            waiting.addIfNotAlreadyThere (sample->getPath().fromLastOccurrenceOf ("/", false, false));
    }

    if (waiting.isEmpty())
        return juce::Result::ok();

    const auto text = waiting.size() == 1
                        ? TRANS ("the sound SNDS is still being analysed. Render the piece again once its analysis has ended.")
                        : TRANS ("these sounds are still being analysed: SNDS. Render the piece again once their analysis has ended.");
    return juce::Result::fail (text.replace ("SNDS", waiting.joinIntoString (", ")));
}

juce::Result SoundsPlayer::renderToFile (const juce::File& file, float startSeconds)
{
    const auto fail = [&file] (const juce::String& reason)
    {
        return juce::Result::fail (TRANS ("Couldn't render the piece to FLNM").replace ("FLNM", file.getFullPathName())
                                   + ":\n" + reason);
    };

    const juce::SharedResourcePointer<QltAssetManager> audioFormats;
    auto* format = audioFormats->findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr)
        return fail (TRANS ("no audio format writes files ending in \"EXT\".").replace ("EXT", file.getFileExtension()));

    if (file.isDirectory())
        return fail (TRANS ("a folder of that name is in the way."));

    if (! file.getParentDirectory().isDirectory())
        return fail (TRANS ("the folder does not exist."));

    // Everything goes to a temporary file beside the target first.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 16384);

    if (stream->failedToOpen())
        return fail (stream->getStatus().getErrorMessage());

    const double rate = sampleRate.load();
    const int block = blockSize.load();
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, 2, 24, {}, 0));

    if (writer == nullptr)
        return fail (TRANS ("the format can not write 24-bit stereo at this rate."));

    stream.release();   // the writer owns it now

    double start = 0.0, end = 0.0;
    getStartAndEndTimes (start, end);

    playhead.store (toSamples (std::isfinite (startSeconds) ? (double) startSeconds : 0.0, rate));
    const double endSample = rate * end;
    juce::AudioBuffer<float> buffer (2, block);
    juce::int64 framesWritten = 0;

    while (endSample > (double) playhead.load())
    {
        renderRegion (juce::AudioSourceChannelInfo (&buffer, 0, block), exporting);

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, block))
            return fail (TRANS ("writing the file failed (is the disk full?)."));

        framesWritten += block;
    }

    // Closing the writer completes the file; reading it back shows whether
    // all of it reached the disk.
    writer.reset();

    std::unique_ptr<juce::AudioFormatReader> check (format->createReaderFor (temporary.getFile().createInputStream().release(), true));

    if (check == nullptr || check->lengthInSamples != framesWritten)
        return fail (TRANS ("writing the file failed (is the disk full?)."));

    check.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail (TRANS ("the file could not be replaced."));

    return juce::Result::ok();
}

//==============================================================================
void SoundsPlayer::restorePluginList()
{
    if (auto* properties = getApplicationProperties())
    {
        if (auto* settings = properties->getUserSettings())
            KnownPluginsSetting::restore (knownPluginList, *settings);
    }

    for (const auto& description : internalPluginDescriptions)
        knownPluginList.addType (description);
}

void SoundsPlayer::setPluginTypes (const juce::Array<juce::PluginDescription>& types)
{
    if (&types != &pluginTypes)
        pluginTypes = types;
}

//==============================================================================
void SoundsPlayer::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ playCommand, stopCommand, returnCommand, recordCommand, muteCommand });
}

void SoundsPlayer::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    switch (commandID)
    {
        case playCommand:
            result.setInfo (TRANS ("Play"), "Start playback", commandCategory, 0);
            result.addDefaultKeypress (juce::KeyPress::spaceKey, juce::ModifierKeys::noModifiers);
            break;

        case stopCommand:
            result.setInfo (TRANS ("Stop"), "Stop playback", commandCategory, 0);
            break;

        case returnCommand:
            result.setInfo ("Return", "Set playhead to start", commandCategory, 0);
            result.addDefaultKeypress (juce::KeyPress::returnKey, juce::ModifierKeys::noModifiers);
            break;

        case recordCommand:
            // The player cannot record by itself: the main window, which owns
            // the recorder, takes this command and makes it active. Asked
            // alone, the player offers it disabled.
            result.setInfo (TRANS ("Record"), "Start recording", commandCategory, juce::ApplicationCommandInfo::isDisabled);
            result.addDefaultKeypress ('r', juce::ModifierKeys::noModifiers);
            break;

        case muteCommand:
            result.setInfo ("'M' Key' pressed", "Mute Audio", commandCategory, 0);
            result.addDefaultKeypress ('m', juce::ModifierKeys::noModifiers);
            break;

        default:
            if (auto* application = juce::JUCEApplication::getInstance())
                application->getCommandInfo (commandID, result);
            break;
    }
}

bool SoundsPlayer::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case playCommand:
            if (info.invocationMethod == InvocationInfo::fromKeyPress && isPlaying())
                setState (stopped);
            else
                setState (playing);
            break;

        case stopCommand:
            setState (stopped);
            break;

        case returnCommand:
            playhead.store (0);
            break;

        case muteCommand:
            muted.store (! muted.load());
            sendChangeMessage();
            break;

        case recordCommand:
        default:
            break;
    }

    return true;
}
