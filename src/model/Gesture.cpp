/*
 * Keeps one gesture of the piece in step in four places: its value-tree node, the numbers and
 * envelopes mirrored in memory, the voice that plays it and the component on the canvas.
 * Construction fills the node and the mirrors first; setUp() then makes the voice, starts
 * listening to the node and takes what it needs from the sample. Later edits mostly write to the
 * node alone, and valueTreePropertyChanged() carries them to the mirrors, the voice and the
 * screen, so undo and redo take the same path. Dragging is the exception: it moves components
 * until the mouse is released, and the node is written then.
 */
#include "model/Gesture.h"

#include "app/AppServices.h"
#include "canvas/DisplayGestures.h"
#include "canvas/EnvelopeEditor.h"
#include "engine/GestureAudioSource.h"
#include "engine/SoundsPlayer.h"
#include "engine/analysis/AudioMosaic.h"
#include "model/AudioMediator.h"
#include "model/RegularFileInputStream.h"
#include "model/TimeLimits.h"

#include <cmath>
#include <limits>
#include <utility>

static_assert (AudioMosaic::narrowestPitchCurveRange == Gesture::minimumPitchRange,
               "a curve from a sample is never narrower than a drawn one");

const juce::String Gesture::basicOscillator ("BasicOscillator");
const juce::String Gesture::resynthFromSample ("ResynthFromSampleV2");

namespace
{
// The pitch range of projects from before "MinMidics" and "MaxMidics".
const juce::Identifier legacyRangeStart ("Start");
const juce::Identifier legacyRangeEnd ("End");

double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** Widens [low, high] to the narrowest allowed pitch range around its centre. */
void widenRange (double& low, double& high, double minimumWidth)
{
    // Keeps the centre and moves both ends: with a minimum width of 2, a level line at 60 becomes
    // 59 to 61. A range that is already wide enough is left alone.
    if (std::abs (high - low) < minimumWidth)
    {
        const double centre = (high + low) / 2.0;
        low = centre - minimumWidth / 2.0;
        high = centre + minimumWidth / 2.0;
    }
}

/** Normalises drawn (time, pitch) points into a pitch curve and its frame:
    times over the duration, pitches over the range widened to the minimum. A
    duration that is zero, negative or not a number becomes the minimum one,
    with the points spread evenly over it in drawing order. */
struct NormalisedStroke
{
    double start = 0.0, length = 0.0, low = 0.0, high = 0.0;
    juce::Array<juce::Point<float>> curve;

    // For a stroke (2 s, 60), (3 s, 66), (4 s, 63), start is 2, length 2 and the range 60 to 66,
    // if 6 is no less than the minimum range. The curve is then (0, 0), (0.5, 1), (1, 0.5).
    explicit NormalisedStroke (const juce::Array<juce::Point<float>>& drawn)
    {
        // One coordinate that is not finite would spoil the range and so the whole curve, so such
        // points are left out before anything is measured.
        juce::Array<juce::Point<float>> points;

        for (auto& p : drawn)
            if (std::isfinite (p.x) && std::isfinite (p.y))
                points.add (p);

        // Leaves the curve empty, which callers test with isEmpty() before they use the frame.
        if (points.isEmpty())
            return;

        // The frame in time runs from the first drawn point to the last, in drawing order; the
        // points are not sorted here.
        start = points.getFirst().x;
        length = (double) points.getLast().x - start;
        low = high = points.getFirst().y;

        for (auto& p : points)
        {
            low = std::min (low, (double) p.y);
            high = std::max (high, (double) p.y);
        }

        // Must come before the curve is computed: a level stroke has low equal to high, and the
        // division by (hi - lo) below needs a width above zero.
        widenRange (low, high, Gesture::minimumPitchRange);

        const bool usableLength = std::isfinite (length) && length > 0.0;
        const float x0 = (float) start, len = (float) length, lo = (float) low, hi = (float) high;

        for (int i = 0; i < points.size(); ++i)
        {
            const auto& p = points.getReference (i);
            // Without a usable length the x values come from the index: three points land at 0,
            // 0.5 and 1. A single point lands at 0, which also avoids dividing by zero.
            const float x = usableLength ? (p.x - x0) / len
                                         : (points.size() > 1 ? (float) i / (float) (points.size() - 1) : 0.0f);
            curve.add ({ x, (p.y - lo) / (hi - lo) });
        }

        if (! usableLength)
            length = Gesture::minimumDuration;
    }

    bool isEmpty() const noexcept { return curve.isEmpty(); }
};

} // namespace

//==============================================================================
Gesture::Gesture() = default;

// The tree handle shares the project's node, so what this gesture writes lands in the project
// itself. Loading comes before setUp(), which needs the sample and the name and then starts
// listening. The synthesis method passed as a path serves only to build a name when the node has
// none and there is no sample.
Gesture::Gesture (const juce::ValueTree& gestureNode) : Gesture()
{
    state = gestureNode;
    loadFromState();
    setUp (Kind::stored, synthMethod);
}

// The method is set before buildFromStroke(), which writes it into the new node. The file path
// reaches the node in setUp(), before the voice is made from it.
Gesture::Gesture (const juce::String& synthesisFilePath, const Stroke& stroke) : Gesture()
{
    state = juce::ValueTree (IDs::Gesture);
    synthMethod = basicOscillator;
    buildFromStroke (stroke);
    setUp (Kind::drawn, synthesisFilePath);
}

// Drawn curve, sampled sound: setUp() takes the path from the sample, and because the stroke has
// already filled the pitch envelope, the sample's own pitch curve is not used. An empty stroke
// leaves that envelope empty, and then it is.
Gesture::Gesture (AudioMosaicPtr sample, const Stroke& stroke) : Gesture()
{
    state = juce::ValueTree (IDs::Gesture);
    synthMethod = resynthFromSample;
    audioMosaic = sample;
    buildFromStroke (stroke);
    setUp (Kind::drawn, {});
}

// Only the start time is known here. Length, pitch range and curve come from the sample in
// buildPitchCurveFromSample(), either during setUp() or when the sample reports that its analysis
// is done.
Gesture::Gesture (AudioMosaicPtr sample, double startTime) : Gesture()
{
    state = juce::ValueTree (IDs::Gesture);
    audioMosaic = sample;
    cueTime = finiteOr (startTime, 0.0);
    state.setProperty (IDs::CueTime, cueTime.load(), undoManager());

    // A gesture placed from a sound plays that sound, now as after a reload
    // (which gives a node without a method the resynthesis method).
    if (sample != nullptr)
    {
        synthMethod = resynthFromSample;
        state.setProperty (IDs::GestureSynthMethod, synthMethod, undoManager());
    }

    setUp (Kind::sampleAtTime, "UnknownSynth");
}

// Takes the gesture out of everything that holds its address before its members go: the mediator,
// the lasso selection, the player, the sample, the editing parts and the node. A callback arriving
// later would reach a destroyed object.
Gesture::~Gesture()
{
    if (auto* mediator = getAudioMediator())
        mediator->gestureDestroyed (*this);

    // A gesture that goes leaves the canvas's lasso selection, which would
    // otherwise hold a dangling pointer.
    if (auto* canvas = lassoSelected ? getCanvas() : nullptr)
        canvas->getLassoSelection().deselect (this);

    // The voice was built with this gesture's address, so it leaves the player while the envelopes
    // and numbers it can ask for still exist.
    if (auto* player = getSoundsPlayer())
        player->removeVoice (voice.get());

    // Holds a voice only when no player took it over in setUp(); otherwise this does nothing.
    voiceWithoutPlayer.reset();

    stopListeningToSample();

    if (pitchEditor != nullptr)
        pitchEditor->removeChangeListener (this);

    if (amplitudeEditor != nullptr)
        amplitudeEditor->removeChangeListener (this);

    if (border != nullptr)
    {
        border->removeChangeListener (this);
        border->removeMouseListener (&hoverWatcher);
    }

    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
        if (editor != nullptr)
            editor->removeMouseListener (&hoverWatcher);

    masterReference.clear();
    state.removeListener (this);
}

//==============================================================================
juce::UndoManager* Gesture::undoManager()
{
    // A null result is a valid answer for the callers: ValueTree then makes the change directly,
    // without an undo step. That happens with no mediator and while an undo or redo is running.
    if (auto* mediator = getAudioMediator())
    {
        auto& um = mediator->getUndoManager();

        // A gesture rebuilt by an undo or redo writes as part of that step;
        // the undo manager would drop the write.
        if (! um.isPerformingUndoRedo())
            return &um;
    }

    return nullptr;
}

// The returned handle refers to the child inside the node, so writing to it changes the gesture's
// node. Creating the child can be undone like any other write here.
juce::ValueTree Gesture::getOrCreateChild (const juce::Identifier& type)
{
    auto child = state.getChildWithName (type);

    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        state.appendChild (child, undoManager());
    }

    return child;
}

// The writes call this gesture's own tree listener, which tries to read the envelope back.
// Envelope refuses to read while it is writing, so the points are not reloaded halfway through and
// no refresh follows from them.
void Gesture::writeEnvelope (EnvelopeType& envelope, const juce::Identifier& childType)
{
    auto child = getOrCreateChild (childType);
    envelope.writeToValueTree (child, undoManager());
}

// The mirror and the voice get the new length before the node does, so the listener that runs
// inside setProperty() finds them up to date. A length of -5 or NaN is replaced by minimumDuration
// in all three places.
void Gesture::writeDuration (double seconds)
{
    // A zero or non-finite duration would make every position in the gesture
    // a division by zero.
    if (! (std::isfinite (seconds) && seconds > 0.0))
        seconds = minimumDuration;

    cueLength = seconds;
    handSpanToVoice();
    state.setProperty (IDs::CueLength, seconds, undoManager());
}

// Sets the numbers in memory only; the caller writes the node. The voice is told once, after both
// time values are in place, so it is not handed a new start with an old length.
void Gesture::setMirrors (double time, double length, double low, double high)
{
    cueTime = time;
    cueLength = length;
    minMidics = low;
    maxMidics = high;
    handSpanToVoice();
}

void Gesture::handSpanToVoice()
{
    // While a constructor is still loading or building there is no voice yet, and the call does
    // nothing.
    if (auto* v = getVoice())
        v->setTimeSpan (cueTime.load(), cueLength.load());
}

//==============================================================================
void Gesture::buildFromStroke (const Stroke& stroke)
{
    const NormalisedStroke normalised (stroke);

    // A stroke without a usable point writes nothing to the node and leaves the mirrors at their
    // defaults; refreshFromSample() later supplies a curve.
    if (normalised.isEmpty())
        return;

    for (auto& p : normalised.curve)
        pitchEnvelope.addPoint (p.x, p.y);

    setMirrors (normalised.start, normalised.length, normalised.low, normalised.high);

    // These writes bring no callbacks, because setUp() adds the listener only afterwards. That is
    // why the mirrors are set by hand above.
    auto* um = undoManager();
    state.setProperty (IDs::CueTime, cueTime.load(), um);
    state.setProperty (IDs::CueLength, cueLength.load(), um);
    state.setProperty (IDs::MinMidics, minMidics.load(), um);
    state.setProperty (IDs::MaxMidics, maxMidics.load(), um);
    state.setProperty (IDs::GestureSynthMethod, synthMethod, um);
    writeEnvelope (pitchEnvelope, IDs::Pitch);
}

// Reads the node into the mirrors and envelopes, keeping a member's default where a property is
// missing. Some values are repaired or converted in the node on the way. It runs before the
// gesture listens to the node, so none of these writes call back.
void Gesture::loadFromState()
{
    auto* um = undoManager();

    if (state.hasProperty (IDs::UUID))
    {
        const auto stored = uuidFromText (state[IDs::UUID].toString());

        // Text without a usable id gives a null Uuid; the gesture then keeps the id it already
        // has, since a null one could not tell it from others.
        if (! stored.isNull())
            uuid = stored;
    }

    const auto soundPath = state[IDs::OriginalFile].toString();
    const auto location = getLocationOf (state);

    if (state.hasProperty (IDs::AssignedTrack))
        assignedTrack = (int) state[IDs::AssignedTrack];

    const auto storedMethod = state[IDs::GestureSynthMethod].toString();

    if (storedMethod.isNotEmpty())
    {
        synthMethod = storedMethod;
    }
    else
    {
        synthMethod = resynthFromSample;
        state.setProperty (IDs::GestureSynthMethod, synthMethod, um);
    }

    // An oscillator gesture needs no sample and leaves audioMosaic null, which setUp() and
    // refreshFromSample() take as nothing to wait for.
    if (synthMethod == resynthFromSample)
        if (auto* mediator = getAudioMediator())
            audioMosaic = mediator->getAudioMosaic (QltAssetManager::makeAssetPath ({ soundPath, location }));

    if (auto amplitude = state.getChildWithName (IDs::Amplitude); amplitude.isValid())
        amplitudeEnvelope.readFromValueTree (amplitude);

    if (auto pitch = state.getChildWithName (IDs::Pitch); pitch.isValid())
        pitchEnvelope.readFromValueTree (pitch);

    if (state.hasProperty (IDs::DisplayName))
        displayName = state[IDs::DisplayName].toString();

    if (state.hasProperty (IDs::CueTime))
        cueTime = finiteOr ((double) state[IDs::CueTime], 0.0);

    const auto legacyRange = state.getChildWithName (IDs::DisplayedMidics);

    // The newer property wins when both are there. A value that is not finite becomes 0, which
    // buildPitchCurveFromSample() treats as not set and replaces by the sample's own limit.
    if (state.hasProperty (IDs::MinMidics))
        minMidics = finiteOr ((double) state[IDs::MinMidics], 0.0);
    else if (legacyRange.hasProperty (legacyRangeStart))
        minMidics = finiteOr ((double) legacyRange[legacyRangeStart], 0.0);

    if (state.hasProperty (IDs::MaxMidics))
        maxMidics = finiteOr ((double) state[IDs::MaxMidics], 0.0);
    else if (legacyRange.hasProperty (legacyRangeEnd))
        maxMidics = finiteOr ((double) legacyRange[legacyRangeEnd], 0.0);

    // Taken over once: the factor leaves the node here and is kept in memory until
    // buildPitchCurveFromSample() multiplies the sample's length by it. A factor of 1.5 on a sound
    // of 4 s gives 6 s.
    if (state.hasProperty (IDs::TimeStretch))
    {
        timeStretch = finiteOr ((double) state[IDs::TimeStretch], 1.0);
        state.removeProperty (IDs::TimeStretch, um);
    }

    if (state.hasProperty (IDs::CueLength))
    {
        const double stored = state[IDs::CueLength];

        // A good length is taken as it stands, without touching the node. Anything else goes
        // through writeDuration(), which also repairs the stored value.
        if (std::isfinite (stored) && stored > 0.0)
            cueLength = stored;
        else
            writeDuration (stored);
    }

    // Comes last because the drawn values, when usable, replace the curve, range and length read
    // above.
    if (state.getChildWithName (IDs::DrawnPitchValues).isValid())
        convertLegacyDrawnValues();
}

// Turns absolute drawn points into the form used now: a curve from 0 to 1 inside a pitch range and
// a duration. Points drawn from 60 to 66 with a transposition of 2 give the range 62 to 68, and
// the curve's own values do not change.
void Gesture::convertLegacyDrawnValues()
{
    auto* um = undoManager();
    auto drawn = state.getChildWithName (IDs::DrawnPitchValues);

    Stroke points;

    for (const auto& child : drawn)
        points.add ({ (float) (double) child[IDs::X], (float) (double) child[IDs::Y] });

    const NormalisedStroke normalised (points);

    if (! normalised.isEmpty())
    {
        // The transposition moves the range, and with it the whole curve.
        const double transposition = finiteOr ((double) state[IDs::Transposition], 0.0);

        // Drops a curve that may already have been read from the node's pitch child; without this
        // its points would be mixed with the converted ones.
        pitchEnvelope.clear();

        for (auto& p : normalised.curve)
            pitchEnvelope.addPoint (p.x, p.y);

        auto pitchChild = state.getChildWithName (IDs::Pitch);

        if (! pitchChild.isValid())
        {
            pitchChild = juce::ValueTree (IDs::Pitch);
            state.appendChild (pitchChild, nullptr);
        }

        pitchEnvelope.writeToValueTree (pitchChild, nullptr);

        minMidics = normalised.low + transposition;
        maxMidics = normalised.high + transposition;
        state.setProperty (IDs::MinMidics, minMidics.load(), um);
        state.setProperty (IDs::MaxMidics, maxMidics.load(), um);
        writeDuration (normalised.length);
        // The converted length is final, so a stretch factor read earlier must not be applied to
        // it.
        timeStretch = 1.0;
    }

    // Both go even when no drawn point was usable, so the next load finds nothing left to convert.
    state.removeChild (drawn, um);
    state.removeProperty (IDs::Transposition, um);
}

// The part of construction shared by the three kinds, run once after the node or stroke has been
// read. The order matters: the sound path must be in the node before createVoice() reads it, the
// listener comes after the name is settled, and the voice must exist before it is given the sample
// and handed to the player.
void Gesture::setUp (Kind kind, const juce::String& fallbackPath)
{
    auto* um = undoManager();
    const auto path = audioMosaic != nullptr ? audioMosaic->getPath() : fallbackPath;
    const auto sound = QltAssetManager::parseAssetPath (path);

    if (kind != Kind::stored)
    {
        state.setProperty (IDs::UUID, uuid.toString(), nullptr);
        state.setProperty (IDs::OriginalFile, sound.path, um);

        // A location without a case of its own writes no property, and getLocationOf() reads a
        // node without one as Absolute.
        switch (sound.location)
        {
            case QltAssetManager::FactorySounds:  state.setProperty (IDs::OriginalLocation, IDs::Factory.toString(), um); break;
            case QltAssetManager::UserSounds:     state.setProperty (IDs::OriginalLocation, IDs::User.toString(), um); break;
            case QltAssetManager::RecordedSounds: state.setProperty (IDs::OriginalLocation, IDs::Recorded.toString(), um); break;
            case QltAssetManager::SynthesisLib:   state.setProperty (IDs::OriginalLocation, IDs::Synth.toString(), um); break;
            case QltAssetManager::Absolute:
            case QltAssetManager::ProjectFiles:
            case QltAssetManager::Documentation:
            default: break;
        }
    }

    // Must follow the writes above: setSynthesis() gets its file from the node through
    // getOriginalFile().
    createVoice();
    setComponentID (uuid.toString());

    if (displayName.isEmpty())
    {
        auto name = makeBaseName (sound.path);

        if (auto* mediator = getAudioMediator())
            name = mediator->makeUniqueDisplayName (name);

        displayName = name;
        state.setProperty (IDs::DisplayName, displayName, um);
    }

    // The writes above stay silent because the listener is added only here. Those that follow do
    // call back, and find mirrors that already hold the same values.
    state.addListener (this);

    // With no sample, or one already analysed, the gesture is completed at once. Otherwise it
    // waits for the sample's change message, and changeListenerCallback() does the same refresh
    // then.
    if (audioMosaic == nullptr || audioMosaic->isAnalysed())
        refreshFromSample();
    else
        startListeningToSample();

    if (auto* v = getVoice())
        v->setAudioMosaic (audioMosaic);

    if (auto* player = getSoundsPlayer())
    {
        auto& tracks = player->getTracks();
        // The player takes over ownership through release(), while the voice member still points
        // to the same object. Without a player the gesture goes on owning it.
        player->addVoice (voiceWithoutPlayer.release());
        // A stored track number that the player does not have gives a null track here; the number
        // itself is kept and written back below.
        player->moveVoiceToTrack (voice.get(), juce::isPositiveAndBelow (assignedTrack, tracks.size()) ? tracks[assignedTrack] : nullptr);
    }

    state.setProperty (IDs::AssignedTrack, assignedTrack, um);
}

// Made on demand, so a gesture the pointer never touches costs no editors; paint() draws its curve
// until then. The editors work directly on this gesture's envelopes and report through change
// messages, which changeListenerCallback() turns into writes to the node.
void Gesture::createEditingParts()
{
    // The border is made last, so its presence shows that the two editors exist as well. Repeated
    // calls end here.
    if (border != nullptr)
        return;

    pitchEditor = std::make_unique<EnvelopeEditor> (juce::Colour (pitchPointColour));
    pitchEditor->setEnvelope (&pitchEnvelope);
    pitchEditor->setLineColour (juce::Colour (pitchLineColour));
    pitchEditor->setReadOnly (! selected);
    pitchEditor->setBounds (getLocalBounds());
    addAndMakeVisible (*pitchEditor);
    pitchEditor->addChangeListener (this);

    amplitudeEditor = std::make_unique<EnvelopeEditor> (juce::Colour (173, 216, 230));
    amplitudeEditor->setEnvelope (&amplitudeEnvelope);
    amplitudeEditor->setLineColour (juce::Colour (0, 0, 255));
    amplitudeEditor->setReadOnly (! selected);
    amplitudeEditor->setBounds (getLocalBounds());
    amplitudeEditor->setVisible (hovered);
    addChildComponent (*amplitudeEditor);
    amplitudeEditor->addChangeListener (this);

    border = std::make_unique<BroadcastingBorder> (this);
    border->setBounds (getLocalBounds());
    border->setVisible (hovered);
    addChildComponent (*border);
    border->addChangeListener (this);

    // The three children lie over the gesture and can take the mouse events meant for it; through
    // the watcher their events are heard as well.
    border->addMouseListener (&hoverWatcher, false);
    pitchEditor->addMouseListener (&hoverWatcher, false);
    amplitudeEditor->addMouseListener (&hoverWatcher, false);
}

EnvelopeEditor* Gesture::getPitchEditor()
{
    createEditingParts();
    return pitchEditor.get();
}

EnvelopeEditor* Gesture::getAmplitudeEditor()
{
    createEditingParts();
    return amplitudeEditor.get();
}

// The unique pointer owns the new voice until setUp() passes it to a player; the other member just
// refers to it and is what the rest of the code uses.
void Gesture::createVoice()
{
    voiceWithoutPlayer = std::make_unique<GestureAudioSource> (this);
    voice = voiceWithoutPlayer.get();
    voiceWithoutPlayer->setSynthesis (synthMethod, getOriginalFile());
}

GestureAudioSource* Gesture::getVoice() const
{
    return voice.get();
}

//==============================================================================
juce::String Gesture::getDisplayName() const
{
    // Reads the node, not the mirrored name, so it is right even before the mirror has been
    // filled.
    return state.getProperty (IDs::DisplayName, "unnamed").toString();
}

void Gesture::setDisplayName (const juce::String& name)
{
    // Writes only the node; the listener then updates the mirrored name and tells the mediator.
    // setGroup() works in the same way.
    state.setProperty (IDs::DisplayName, name, undoManager());
}

int Gesture::getGroup() const
{
    return getGroupOf (state);
}

void Gesture::setGroup (int group)
{
    state.setProperty (IDs::Group, group, undoManager());
}

juce::String Gesture::getOriginalFile() const
{
    return state[IDs::OriginalFile].toString();
}

juce::Rectangle<float> Gesture::getRealBounds() const
{
    // In seconds and midics, with y growing upwards in pitch: getY() is the lowest pitch and
    // getBottom() the highest. updateBounds() turns this over for the screen.
    return { (float) getCueTime(), (float) getMinMidics(), (float) getCueLength(), (float) (getMaxMidics() - getMinMidics()) };
}

double Gesture::getCentreMidics() const
{
    return (getMinMidics() + getMaxMidics()) / 2.0;
}

double Gesture::getPitchAt (double normalisedTime) const
{
    const double low = minMidics.load();
    const double high = maxMidics.load();
    // The curve holds positions within the range: with 60 to 72 and a curve value of 0.25 the
    // pitch is 63. Moving a gesture in pitch therefore changes two numbers and no points.
    return low + (high - low) * pitchEnvelope.getValueAt (normalisedTime);
}

double Gesture::getAmplitudeAt (double normalisedTime) const
{
    return amplitudeEnvelope.getValueAt (normalisedTime);
}

bool Gesture::tryGetPitchAt (double normalisedTime, double& pitch) const
{
    // The envelope fills a local value, so a lookup that fails because an edit holds the lock
    // leaves the caller's pitch as it was. Otherwise the result is computed as in getPitchAt().
    double normalised = 0.0;

    if (! pitchEnvelope.tryGetValueAt (normalisedTime, normalised))
        return false;

    const double low = minMidics.load();
    const double high = maxMidics.load();
    pitch = low + (high - low) * normalised;
    return true;
}

bool Gesture::tryGetAmplitudeAt (double normalisedTime, double& amplitude) const
{
    return amplitudeEnvelope.tryGetValueAt (normalisedTime, amplitude);
}

Gesture::AudioMosaicPtr Gesture::getAudioMosaic() const
{
    return audioMosaic;
}

float Gesture::getSampleHighestMidics() const
{
    return audioMosaic != nullptr ? (float) audioMosaic->getMidiRange().getEnd() : 0.0f;
}

bool Gesture::hasAnalysedSample() const
{
    return audioMosaic != nullptr && audioMosaic->isAnalysed();
}

void Gesture::startListeningToSample()
{
    if (audioMosaic != nullptr)
        audioMosaic->addChangeListener (this);
}

void Gesture::stopListeningToSample()
{
    if (audioMosaic != nullptr)
        audioMosaic->removeChangeListener (this);
}

// Replaces the sample without touching the pitch curve or the length. The listener leaves the old
// sample while the pointer to it is still held, and joins the new one only if its analysis is
// still to come.
void Gesture::setAudioMosaic (AudioMosaicPtr sample)
{
    stopListeningToSample();
    audioMosaic = sample;

    if (audioMosaic != nullptr && ! audioMosaic->isAnalysed())
        startListeningToSample();

    if (auto* v = getVoice())
        v->setAudioMosaic (audioMosaic);
}

//==============================================================================
bool Gesture::assignToTrack (int track)
{
    auto* player = getSoundsPlayer();

    // Fails before anything is changed, so a bad track number leaves both voices and nodes alone.
    if (player == nullptr || ! juce::isPositiveAndBelow (track, player->getTracks().size()))
        return false;

    juce::Array<Gesture*> assigned;

    if (auto* canvas = getCanvas())
        assigned = canvas->getLassoSelection().getItemArray();

    // A lasso selection is assigned as a whole; this gesture goes alone when nothing is selected.
    if (assigned.isEmpty())
        assigned.add (this);

    for (auto* gesture : assigned)
        gesture->moveToTrack (track);

    return true;
}

void Gesture::moveToTrack (int track)
{
    auto* player = getSoundsPlayer();
    AudioTrackGraph* graph = nullptr;

    if (player != nullptr && juce::isPositiveAndBelow (track, player->getTracks().size()))
        graph = player->getTracks()[track];

    if (player != nullptr)
        player->moveVoiceToTrack (voice.get(), graph);

    // Set before the node is written: the listener compares the two numbers, finds them equal and
    // does not move the voice a second time.
    assignedTrack = track;
    state.setProperty (IDs::AssignedTrack, track, undoManager());
}

// Makes the curves editable. While selected, the gesture also keeps its hover look, because
// updateHover() changes nothing then.
void Gesture::select()
{
    selected = true;

    // Without editors yet, the gesture draws the editable curve itself; they
    // are made as soon as the pointer comes over it.
    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
        if (editor != nullptr)
            editor->setReadOnly (false);

    repaint();
}

void Gesture::deselect()
{
    if (selected)
        repaint();

    // Cleared before updateHover() below, which would otherwise return without asking where the
    // mouse is.
    selected = false;

    for (auto* editor : { pitchEditor.get(), amplitudeEditor.get() })
        if (editor != nullptr)
            editor->setReadOnly (true);

    // Held while selected; now the mouse decides again.
    updateHover();
}

// Writes the node only; the mirrors, the voice and the bounds follow through the listener. Both
// ends of the range move by the same amount, so the curve keeps its height and its points need no
// change. No limits are applied here; moveToComponentPosition() limits the time shift first.
void Gesture::moveBy (double deltaSeconds, double deltaMidics)
{
    auto* um = undoManager();
    state.setProperty (IDs::CueTime, getCueTime() + deltaSeconds, um);
    state.setProperty (IDs::MinMidics, getMinMidics() + deltaMidics, um);
    state.setProperty (IDs::MaxMidics, getMaxMidics() + deltaMidics, um);
}

juce::ValueTree Gesture::createDuplicateState (double newCueTime, double centreMidics) const
{
    return duplicateState (state, newCueTime, centreMidics, getAudioMediator());
}

// A negative time or centre means that the copied value stays. The copy belongs to no tree yet, so
// its changes need no undo steps; adding it to the project is the caller's step.
juce::ValueTree Gesture::duplicateState (const juce::ValueTree& node, double newCueTime, double centreMidics,
                                         AudioMediator* mediator)
{
    auto copy = node.createCopy();
    // Two nodes must not share an id, so the copy gets a new one before anybody sees it.
    copy.setProperty (IDs::UUID, juce::Uuid().toString(), nullptr);

    auto name = copy.getProperty (IDs::DisplayName, "unnamed").toString();

    if (mediator != nullptr)
        name = mediator->makeUniqueDisplayName (name);

    copy.setProperty (IDs::DisplayName, name, nullptr);

    if (newCueTime >= 0.0)
        copy.setProperty (IDs::CueTime, newCueTime, nullptr);

    if (centreMidics >= 0.0)
    {
        // The width is kept and only the centre moves: 60 to 66 centred on 72 becomes 69 to 75. A
        // node without a range counts as 50 to 53.
        const double low = copy.getProperty (IDs::MinMidics, 50.0);
        const double high = copy.getProperty (IDs::MaxMidics, low + 3.0);
        const double half = (high - low) / 2.0;
        copy.setProperty (IDs::MinMidics, centreMidics - half, nullptr);
        copy.setProperty (IDs::MaxMidics, centreMidics + half, nullptr);
    }

    return copy;
}

// Fills curve, range and length from the sample's analysis and then writes them to the node.
// refreshFromSample() calls it only while the pitch envelope is empty, so a drawn or stored curve
// is not overwritten.
void Gesture::buildPitchCurveFromSample()
{
    if (audioMosaic == nullptr)
        return;

    // Every gesture of a sound takes the one curve its sample made of the
    // analysis: a copy of a few points, not a pass over the whole analysis.
    const auto& sampleCurve = audioMosaic->takePitchCurve();

    if (sampleCurve.fromAnalysis)
    {
        pitchEnvelope = sampleCurve.points;
        // Assigning an Envelope replaces its points but sends no message, so its listeners are
        // told by hand.
        pitchEnvelope.sendChangeMessage();

        if (pitchEditor != nullptr)
            pitchEditor->setValueRange (0.0f, 1.0f);

        // Here 0 means that no limit has been set. Each end is tested by itself, so a stored limit
        // survives and only the missing one comes from the sample.
        if (minMidics.load() == 0.0)
            minMidics = sampleCurve.range.getStart();

        if (maxMidics.load() == 0.0)
            maxMidics = sampleCurve.range.getEnd();

        cueLength = audioMosaic->getLengthInSeconds() * timeStretch;
        // The factor is used up; a later rebuild from the sample must not stretch the length
        // again.
        timeStretch = 1.0;
    }

    auto* um = undoManager();
    // Done even when the analysis gave no curve: the node then gets the current numbers, with a
    // duration that cannot be zero. The range and the curve are written after it.
    writeDuration (cueLength.load());
    state.setProperty (IDs::MinMidics, minMidics.load(), um);
    state.setProperty (IDs::MaxMidics, maxMidics.load(), um);
    writeEnvelope (pitchEnvelope, IDs::Pitch);
}

// Makes sure that both envelopes hold points and that the component fits the numbers. It is called
// on setup, when a sample is ready and after edits; with both envelopes filled only the bounds are
// left to do.
void Gesture::refreshFromSample()
{
    // Writes made while refreshing report back through the tree; they must not
    // start another refresh.
    if (refreshing)
        return;

    const juce::ScopedValueSetter<bool> guard (refreshing, true);

    if (pitchEnvelope.size() == 0 && audioMosaic != nullptr)
        buildPitchCurveFromSample();

    // Without any pitch point (an empty stroke, a stored node without one, a
    // sample without pitch) the curve holds the middle of the range.
    if (pitchEnvelope.size() == 0)
    {
        // With a range of 60 to 72 this level line sounds at 66. The two points exist in memory
        // only; the node gets them when the curve is next written.
        pitchEnvelope.addPoint (0.0, 0.5);
        pitchEnvelope.addPoint (1.0, 0.5);
    }

    // An empty envelope would answer 20 for any x, so a gesture without an amplitude curve gets a
    // constant 1.
    if (amplitudeEnvelope.size() == 0)
    {
        amplitudeEnvelope.addPoint (0.0, 1.0);
        amplitudeEnvelope.addPoint (1.0, 1.0);
    }

    updateBounds();
}

void Gesture::detachFromNode()
{
    // From here on an undo or redo takes back what made the node, property by
    // property: none of that concerns a gesture on its way out, and answering
    // it (mirrors, bounds, a curve rebuilt from the sample and written back)
    // would cost as much as the gesture again and leave the node changed.
    state.removeListener (this);
    stopListeningToSample();
}

//==============================================================================
DisplayGestures* Gesture::getCanvas() const
{
    // Null while the gesture has no parent or a parent of another type, so callers must be ready
    // to work without a canvas.
    return dynamic_cast<DisplayGestures*> (getParentComponent());
}

void Gesture::updateBounds()
{
    auto* canvas = getCanvas();

    // Without a canvas there is no scale to place the gesture by, so the component keeps its
    // bounds.
    if (canvas == nullptr)
    {
        repaint();
        return;
    }

    const auto view = canvas->getView();
    const auto frame = getRealBounds();
    const int xStart = view.timeToX (frame.getX());
    const int xEnd = view.timeToX (frame.getRight());
    const int yLow = view.valueToY (frame.getY());
    const int yHigh = view.valueToY (frame.getBottom());

    // The component is larger than its frame by one margin on each side. Code that reads time or
    // pitch back from the component must take the margin off again, as moveToComponentPosition()
    // and getDurationForWidth() do.
    const juce::Rectangle<int> bounds (xStart - margin, yHigh - margin,
                                       std::max (xEnd - xStart + 2 * margin, 0),
                                       std::max (yLow - yHigh + 2 * margin, 0));

    if (bounds != getBounds())
    {
        setBounds (bounds);
        setVisible (true);
    }

    // Needed even when the bounds are the same, since the curve inside may have changed.
    repaint();
}

void Gesture::setLassoSelected()
{
    lassoSelected = true;
    repaint();
}

void Gesture::clearLassoSelected()
{
    lassoSelected = false;
    repaint();
}

juce::Array<Gesture*> Gesture::getGesturesMovingWith() const
{
    // The method changes nothing itself, but the list it returns is used for moving, so it needs a
    // pointer that is not const.
    auto* self = const_cast<Gesture*> (this);
    auto* canvas = getCanvas();

    // A gesture of the lasso selection moves the selection, also when it is in
    // a group: on the screen and in the tree alike.
    if (lassoSelected && canvas != nullptr && canvas->getLassoSelection().isSelected (self))
        return canvas->getLassoSelection().getItemArray();

    if (getGroup() > 0)
        if (auto* mediator = getAudioMediator())
            return mediator->getGesturesInGroup (getGroup());

    return { self };
}

// Moves components only, for the time of a drag. The node keeps the old position until
// moveToComponentPosition() runs at the release, and a drag that is too short is taken back by
// updateBounds().
void Gesture::moveComponentsBy (juce::Point<int> delta)
{
    const auto moving = getGesturesMovingWith();

    // On the screen as in the tree, the gestures stop at the ends of the time
    // axis, together: the pixels where 0 s and 3600 s stand bound their
    // leftmost start and their rightmost end.
    if (auto* canvas = getCanvas(); canvas != nullptr && ! moving.isEmpty())
    {
        const auto view = canvas->getView();
        int leftmost = std::numeric_limits<int>::max(), rightmost = std::numeric_limits<int>::min();

        for (auto* gesture : moving)
        {
            leftmost = std::min (leftmost, gesture->getX() + margin);
            rightmost = std::max (rightmost, gesture->getRight() - margin);
        }

        // With 0 s at pixel 10 and the leftmost start at pixel 40, the lower limit is -30 and a
        // step of -50 becomes -30. Including 0 in both limits keeps them in order and does not
        // force a gesture that already stands outside to jump. Vertical movement is not limited.
        const int lowest = std::min (view.timeToX (0.0f) - leftmost, 0);
        const int highest = std::max (view.timeToX ((float) TimeLimits::pieceSeconds) - rightmost, 0);
        delta.x = juce::jlimit (lowest, highest, delta.x);
    }

    for (auto* gesture : moving)
        gesture->setTopLeftPosition (gesture->getPosition() + delta);
}

// Turns the place where the drag left this component into one shift in time and pitch, and applies
// it to the gestures moving with it. Working from a shared shift, and not from each component's
// pixels, keeps their distances exact.
void Gesture::moveToComponentPosition()
{
    auto* canvas = getCanvas();

    if (canvas == nullptr)
        return;

    const auto view = canvas->getView();
    const double newStart = view.width < 1 ? 0.0 : (double) view.xToTime ((float) (getX() + margin));
    const double newLow = view.height < 1 ? 0.0 : (double) view.yToValue ((float) (getBottom() - margin));
    // Measured from the pitch at the press: if the lower edge started at 60 and now stands at 64,
    // the gestures rise by 4.
    const double deltaMidics = newLow - minMidicsAtMouseDown;
    const auto moving = getGesturesMovingWith();

    // Together they keep their shape and stay on the time axis.
    double earliest = getCueTime(), latest = getCueTime() + getCueLength();

    for (auto* gesture : moving)
    {
        earliest = std::min (earliest, gesture->getCueTime());
        latest = std::max (latest, gesture->getCueTime() + gesture->getCueLength());
    }

    // Computed once, before the loop, since moving this gesture changes its own start time. The
    // earliest start and latest end are those of the whole set, so one limit holds for them
    // together.
    const double deltaSeconds = TimeLimits::shiftWithinAxis (newStart - getCueTime(), earliest, latest);

    for (auto* gesture : moving)
    {
        gesture->moveBy (deltaSeconds, deltaMidics);
        // Puts the component exactly where the new numbers say, which can differ from where the
        // drag left it.
        gesture->updateBounds();
    }
}

double Gesture::getDurationForWidth (int width) const
{
    auto* canvas = getCanvas();

    if (canvas == nullptr || canvas->getWidth() < 1)
        return getCueLength();

    const auto view = canvas->getView();
    // The inverse of the width set in updateBounds(). If the margin is 10 and 600 pixels show 60
    // s, a width of 120 leaves 100 pixels, or 10 s.
    const double seconds = (double) (width - 2 * margin) * (double) view.getSpan() / (double) view.width;

    // Never shorter than one pixel of the canvas, never past the end of the
    // time axis.
    const double longest = std::max (TimeLimits::pieceSeconds - getCueTime(), minimumDuration);
    // The upper limit is applied last and so wins over the one-pixel minimum. It is itself at
    // least minimumDuration, so the result stays above zero near the end of the axis.
    return std::min (std::max (seconds, (double) view.getSpan() / (double) view.width), longest);
}

int Gesture::getWidestWidth() const
{
    auto* canvas = getCanvas();

    if (canvas == nullptr || canvas->getWidth() < 1)
        return std::numeric_limits<int>::max();

    // The gesture's right end stands a margin inside its right edge.
    const int end = canvas->getView().timeToX ((float) TimeLimits::pieceSeconds);
    // With the axis ending at pixel 1000, the component at 400 and a margin of 5, the widest is
    // 605. The lower limit equals the border's minimum width, so its maximum cannot fall below its
    // minimum.
    return std::max (end + margin - getX(), 2 * margin + 1);
}

//==============================================================================
juce::PopupMenu Gesture::createMenu (bool withTrackItem) const
{
    juce::PopupMenu menu;
    menu.addItem (createGroupItem, TRANS ("Create Group with selected Gestures"));
    menu.addItem (breakGroupItem, TRANS ("Break selected group"));
    menu.addItem (editItem, TRANS ("Edit this gesture"));

    if (withTrackItem)
        menu.addItem (assignToTrackItem, TRANS ("Assign to currently selected Track"));

    return menu;
}

void Gesture::performMenuItem (int item, int track)
{
    switch (item)
    {
        case createGroupItem:   createGroupWithLassoSelection(); break;
        case breakGroupItem:    breakGroup(); break;
        case editItem:          select(); break;
        case assignToTrackItem: assignToTrack (track); break;
        default: break;
    }
}

void Gesture::showMenu (bool withTrackItem)
{
    // Read before the menu opens and carried along, so the track is the one selected at the click,
    // even if the selection changes while the menu is up.
    int track = 0;

    if (auto* mediator = getAudioMediator())
        track = mediator->getSelectedTrack();

    // The menu answers later, and the gesture may be gone by then. It is checked again after the
    // action, which can itself remove the gesture.
    juce::Component::SafePointer<Gesture> safeThis (this);

    createMenu (withTrackItem).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                              [safeThis, track] (int item)
                                              {
                                                  if (safeThis == nullptr)
                                                      return;

                                                  safeThis->performMenuItem (item, track);

                                                  // While the menu was open the pointer's leaving
                                                  // went to the menu, not to the gesture.
                                                  if (safeThis != nullptr)
                                                      safeThis->updateHover();
                                              });
}

void Gesture::createGroupWithLassoSelection()
{
    auto* canvas = getCanvas();
    auto* mediator = getAudioMediator();

    if (canvas == nullptr || mediator == nullptr)
        return;

    // The number is fetched at the first gesture without a group and then shared. Gestures that
    // already have a group keep it, and if that is true of the whole selection no number is asked
    // for.
    int group = 0;

    for (auto* gesture : canvas->getLassoSelection().getItemArray())
    {
        if (gesture->getGroup() != 0)
            continue;

        if (group == 0)
            group = mediator->getFirstUnusedGroup();

        gesture->setGroup (group);
    }
}

void Gesture::breakGroup()
{
    // Kept in a local because the loop resets this gesture's own group as well; comparing with
    // getGroup() after that would miss the rest.
    const int group = getGroup();
    auto* mediator = getAudioMediator();

    if (group == 0 || mediator == nullptr)
        return;

    for (auto* gesture : mediator->getGestures())
        if (gesture->getGroup() == group)
            gesture->setGroup (0);
}

//==============================================================================
bool Gesture::findLibrarySound (const juce::String& description, AssetReference& sound)
{
    // A drag description can be some other text, so only an absolute path without steps to a
    // parent folder goes on. The result parameter is written only when the method returns true.
    if (! juce::File::isAbsolutePath (description) || description.contains ("/../") || description.endsWith ("/.."))
        return false;

    const juce::File file (description);

    // A regular file only: a pipe or a device would hang the reading of it.
    if (! RegularFileInputStream::isRegularFile (file))
        return false;

    const juce::SharedResourcePointer<QltAssetManager> formats;

    if (formats->findFormatForFileExtension (file.getFileExtension()) == nullptr)
        return false;

    const std::pair<QltAssetManager::Location, juce::File> libraries[] = {
        { QltAssetManager::FactorySounds, QltAssetManager::getFactorySoundsDirectory() },
        { QltAssetManager::UserSounds, QltAssetManager::getUserSoundsDirectory() },
        { QltAssetManager::RecordedSounds, QltAssetManager::getRecordedSoundsDirectory() },
    };

    for (auto& [location, folder] : libraries)
    {
        if (file.isAChildOf (folder))
        {
            // The sound is named relative to its library, with forward slashes on each platform: a
            // file Drums/kick.wav below a library folder becomes that text plus the library's
            // location.
            sound = { file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'), location };
            return true;
        }
    }

    return false;
}

// Changes only the node; the listener loads the sound. The path is written last, so that the
// location and the resynthesis method are in place when its change is handled and the sample is
// fetched.
void Gesture::setSound (const AssetReference& sound)
{
    auto* um = undoManager();
    juce::String location;

    switch (sound.location)
    {
        case QltAssetManager::FactorySounds:  location = IDs::Factory.toString(); break;
        case QltAssetManager::UserSounds:     location = IDs::User.toString(); break;
        case QltAssetManager::RecordedSounds: location = IDs::Recorded.toString(); break;
        default: break;
    }

    state.setProperty (IDs::OriginalLocation, location, um);
    state.setProperty (IDs::GestureSynthMethod, resynthFromSample, um);
    state.setProperty (IDs::OriginalFile, sound.path, um);
}

//==============================================================================
bool Gesture::isGestureState (const juce::ValueTree& node)
{
    return node.hasType (IDs::Gesture);
}

juce::String Gesture::getUuidOf (const juce::ValueTree& node)
{
    return node[IDs::UUID].toString();
}

// Collects 16 bytes from pairs of digits and skips other characters such as dashes and braces.
// Shorter text leaves the remaining bytes at 0, and text with no digits gives the null Uuid that
// loadFromState() ignores.
juce::Uuid Gesture::uuidFromText (const juce::String& text)
{
    juce::uint8 bytes[16] = {};
    size_t count = 0;
    int nibbles = 0;
    juce::juce_wchar value = 0;

    for (auto t = text.getCharPointer(); count < sizeof (bytes);)
    {
        const auto c = t.getAndAdvance();
        juce::juce_wchar digit = 0;

        if (c == 0)
            break;

        if (c >= '0' && c <= '9')      digit = c - '0';
        else if (c >= 'a' && c <= 'z') digit = c - ('a' - 10);
        else if (c >= 'A' && c <= 'Z') digit = c - ('A' - 10);
        else                           continue;

        // The first digit of a pair becomes the upper half: for "3f", 3 is shifted to 48 and 15 is
        // added, which gives 63.
        value = (value << 4) | digit;

        if (++nibbles == 2)
        {
            bytes[count++] = (juce::uint8) value;
            nibbles = 0;
            value = 0;
        }
    }

    return juce::Uuid (bytes);
}

int Gesture::getGroupOf (const juce::ValueTree& node)
{
    return node.getProperty (IDs::Group, 0);
}

juce::String Gesture::getDisplayNameOf (const juce::ValueTree& node)
{
    return node[IDs::DisplayName].toString();
}

QltAssetManager::Location Gesture::getLocationOf (const juce::ValueTree& node)
{
    const auto location = node[IDs::OriginalLocation].toString();

    if (location == IDs::Factory.toString())  return QltAssetManager::FactorySounds;
    if (location == IDs::Recorded.toString()) return QltAssetManager::RecordedSounds;
    if (location == IDs::User.toString())     return QltAssetManager::UserSounds;

    // A missing or unknown name ends here too, so the path is then taken as a full one.
    return QltAssetManager::Absolute;
}

juce::String Gesture::makeBaseName (const juce::String& relativePath)
{
    // Text without a slash is kept whole, and only the last extension goes: "Drums/kick.01.wav"
    // becomes "kick.01".
    auto name = relativePath.fromLastOccurrenceOf ("/", false, false);

    if (name.containsChar ('.'))
        name = name.upToLastOccurrenceOf (".", false, false);

    return name;
}

//==============================================================================
void Gesture::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // The one place where a change of the node reaches the mirrors, whoever made it: this gesture,
    // an undo step or other code. Numbers and curves only set a flag in their branches, and the
    // refresh they share follows at the end.
    bool numbersChanged = false, envelopeRead = false;

    if (node == state)
    {
        if (property == IDs::DisplayName || property == IDs::Group)
        {
            if (property == IDs::DisplayName)
                displayName = state[IDs::DisplayName].toString();

            // The project's index of names and groups follows.
            if (auto* mediator = getAudioMediator())
                mediator->gestureNameOrGroupChanged (*this);
        }
        else if (property == IDs::CueTime)
        {
            cueTime = finiteOr ((double) state[IDs::CueTime], 0.0);
            handSpanToVoice();
            numbersChanged = true;
        }
        else if (property == IDs::CueLength)
        {
            const double length = state[IDs::CueLength];
            // The same rule as in writeDuration(), but the node is left as it is: writing from
            // inside its own notification would add another change to the step being made.
            cueLength = std::isfinite (length) && length > 0.0 ? length : minimumDuration;
            handSpanToVoice();
            numbersChanged = true;
        }
        else if (property == IDs::MinMidics)
        {
            minMidics = finiteOr ((double) state[IDs::MinMidics], 0.0);
            numbersChanged = true;
        }
        else if (property == IDs::MaxMidics)
        {
            maxMidics = finiteOr ((double) state[IDs::MaxMidics], 0.0);
            numbersChanged = true;
        }
        else if (property == IDs::OriginalFile || property == IDs::OriginalLocation)
        {
            const AssetReference sound { getOriginalFile(), getLocationOf (state) };

            // Only a sound that exists replaces the current one, and an
            // oscillator only takes a waveform of the synthesis library: any
            // other file would silence it.
            if (QltAssetManager::assetExists (sound))
            {
                const bool playable = synthMethod != GestureAudioSource::basicOscillatorMethod
                                   || GestureAudioSource::waveformFromFile (getOriginalFile()) != GestureAudioSource::Waveform::none;

                if (auto* v = getVoice(); v != nullptr && playable)
                    v->setSynthesis (synthMethod, getOriginalFile());

                // The sample is replaced only when the mediator returns one; otherwise the gesture
                // keeps what it has.
                if (synthMethod == resynthFromSample)
                    if (auto* mediator = getAudioMediator())
                        if (auto sample = mediator->getAudioMosaic (QltAssetManager::makeAssetPath (sound)))
                            setAudioMosaic (sample);
            }
        }
        else if (property == IDs::AssignedTrack)
        {
            // An undone or redone assignment takes the voice along.
            const int track = state[IDs::AssignedTrack];

            if (track != assignedTrack)
                if (auto* player = getSoundsPlayer())
                    if (juce::isPositiveAndBelow (track, player->getTracks().size()))
                        player->moveVoiceToTrack (voice.get(), player->getTracks()[track]);
        }
        else if (property == IDs::GestureSynthMethod)
        {
            const auto method = state[IDs::GestureSynthMethod].toString();

            // A method that is already in use is skipped, so the voice is not set up again for
            // nothing.
            if (method.isNotEmpty() && method != synthMethod)
            {
                synthMethod = method;

                // An oscillator plays no sample; a resynthesis gesture gets
                // its sample with its sound path.
                if (synthMethod != resynthFromSample)
                    setAudioMosaic (nullptr);

                if (auto* v = getVoice())
                    v->setSynthesis (synthMethod, getOriginalFile());
            }
        }
    }
    else
    {
        // Not the gesture's own node, so perhaps a point or one of the two curve nodes. The result
        // is false when the change came from an envelope writing itself, and then no refresh is
        // needed.
        envelopeRead = readEnvelopeContaining (node);
    }

    if (envelopeRead || numbersChanged)
    {
        // With an analysed sample an envelope that has just become empty is filled again; without
        // one, just the place on the canvas is brought up to date.
        if (hasAnalysedSample())
            refreshFromSample();
        else
            updateBounds();
    }

    repaint();
}

// Accepts the curve's node or anything below it and reloads that whole curve, so one changed point
// costs a full read. The result tells whether points were really read.
bool Gesture::readEnvelopeContaining (const juce::ValueTree& node)
{
    const auto amplitude = state.getChildWithName (IDs::Amplitude);
    const auto pitch = state.getChildWithName (IDs::Pitch);

    if (amplitude.isValid() && (node == amplitude || node.isAChildOf (amplitude)))
        return amplitudeEnvelope.readFromValueTree (amplitude);

    if (pitch.isValid() && (node == pitch || node.isAChildOf (pitch)))
        return pitchEnvelope.readFromValueTree (pitch);

    return false;
}

void Gesture::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // Points that come back through undo or redo change the curve as well.
    if (readEnvelopeContaining (parent))
        repaint();
}

void Gesture::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (readEnvelopeContaining (parent))
        repaint();
}

void Gesture::valueTreeParentChanged (juce::ValueTree& node)
{
    // The node entered or left the project: a node that names no UUID of this
    // gesture's is known to the project only through the gesture itself.
    if (node == state)
        if (auto* mediator = getAudioMediator())
            mediator->gestureNodeMoved (*this);
}

// Receives the delayed messages of the border, the two editors and the sample, told apart by
// address. Editor changes are already in the envelope and only have to reach the node; a border
// change is still only a width on the screen and becomes a duration here.
void Gesture::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == border.get())
    {
        // The width at the release, whatever was placed since; a release that
        // changed no width changes nothing.
        if (border->getWidthAtRelease() != border->getWidthAtPress())
        {
            const double length = getDurationForWidth (border->getWidthAtRelease());

            // Writing only a real difference avoids repeating the work for a length that the
            // limits have brought back to the old one.
            if (length != getCueLength())
                writeDuration (length);
        }

        return;
    }

    if (source == amplitudeEditor.get())
        writeEnvelope (amplitudeEnvelope, IDs::Amplitude);
    else if (source == pitchEditor.get())
        writeEnvelope (pitchEnvelope, IDs::Pitch);
    else if (audioMosaic == nullptr || source != audioMosaic.get() || ! audioMosaic->isAnalysed())
        return;   // a sample that failed gives nothing to build from: the gesture stays as it is

    refreshFromSample();
}

//==============================================================================
void Gesture::resized()
{
    // The children cover the whole gesture, margin included, so they must follow each change of
    // size. The border's width then equals the gesture's, which its press and release widths rely
    // on.
    const auto area = getLocalBounds();

    if (border != nullptr)
        border->setBounds (area);

    if (pitchEditor != nullptr)
        pitchEditor->setBounds (area);

    if (amplitudeEditor != nullptr)
        amplitudeEditor->setBounds (area);
}

void Gesture::paint (juce::Graphics& g)
{
    paintFrameAndName (g);

    // The pitch editor draws the curve over the rest once it exists.
    if (pitchEditor == nullptr)
        EnvelopeEditor::defaultGeometry (pitchEnvelope, getWidth(), getHeight())
            .paint (g, juce::Colour (pitchLineColour), juce::Colour (pitchPointColour), selected);
}

void Gesture::paintFrameAndName (juce::Graphics& g)
{
    auto* canvas = getCanvas();

    if (canvas == nullptr || canvas->getDisplaySettings().onlyPitchCurvesAreDisplayed)
        return;

    const auto& settings = canvas->getDisplaySettings();
    const auto area = getLocalBounds().reduced (2).toFloat();
    const auto groupColour = getGroupColour (getGroup());
    auto* mediator = getAudioMediator();
    // The project's selected gesture is drawn stronger than one that is merely under the pointer.
    const bool isProjectSelection = mediator != nullptr && mediator->getSelectedGesture() == this;

    if (hovered)
    {
        g.setColour (groupColour.withAlpha (isProjectSelection ? 0.5f : 0.2f));
        g.fillRoundedRectangle (area, (float) margin);
        g.setColour (dragHovering ? juce::Colours::red : groupColour.withAlpha (isProjectSelection ? 1.0f : 0.5f));
        g.drawRoundedRectangle (area, (float) margin, 2.0f);
    }

    if (lassoSelected)
    {
        const float dashes[] = { 2.0f, 2.0f };
        g.setColour (settings.colour1);
        g.drawDashedLine ({ area.getX(), area.getY(), area.getX(), area.getBottom() }, dashes, 2, 2.0f);
    }

    // Laid out again only when the name or the size changes: a canvas full of
    // gestures repaints them all at every tick of the playhead.
    if (nameGlyphs == nullptr || displayName != nameLaidOut || area != nameArea)
    {
        if (nameGlyphs == nullptr)
            nameGlyphs = std::make_unique<juce::GlyphArrangement>();

        nameLaidOut = displayName;
        nameArea = area;
        nameGlyphs->clear();
        // Laid out at the origin first and cut to the available width; the next call moves the
        // line to the bottom centre of the area.
        nameGlyphs->addCurtailedLineOfText (juce::Font (14.0f), displayName, 0.0f, 0.0f, area.getWidth(), false);
        nameGlyphs->justifyGlyphs (0, nameGlyphs->getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                                   area.getHeight(), juce::Justification::centredBottom);
    }

    g.setColour (settings.colour5);
    nameGlyphs->draw (g);
}

void Gesture::updateHover()
{
    // The gesture being edited keeps its look until it is let go.
    if (! selected)
        setHovered (isMouseOverOrDragging (true));
}

void Gesture::setHovered (bool isHovered)
{
    if (hovered == isHovered)
        return;

    // Set before the parts are made, because createEditingParts() gives them their visibility from
    // this flag.
    hovered = isHovered;

    if (hovered)
        createEditingParts();

    if (amplitudeEditor != nullptr)
        amplitudeEditor->setVisible (hovered);

    if (border != nullptr)
        border->setVisible (hovered);

    repaint();
}

void Gesture::mouseEnter (const juce::MouseEvent&)
{
    // Called apart from updateHover(), which does nothing for a selected gesture: one selected
    // before it had editors gets them here.
    createEditingParts();
    updateHover();
}

void Gesture::mouseMove (const juce::MouseEvent&)
{
    // Covers a pointer that is already inside and so brings no enter event. After the first time
    // this costs only a test.
    createEditingParts();
}

void Gesture::mouseExit (const juce::MouseEvent&)
{
    updateHover();
}

bool Gesture::hitTest (int x, int y)
{
    // Drawing and navigating reach the canvas through the gesture.
    return getToolMode() == 0 && juce::Component::hitTest (x, y);
}

void Gesture::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    // Remembered until the release, where mouseUp() opens the menu for a click with Ctrl held.
    ctrlDown = mods.isCtrlDown();
}

void Gesture::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        showMenu (true);
        // Keeps mouseUp() from opening a second menu for the same click. The first opens without
        // blocking, so the selection below is still made.
        ctrlDown = false;
    }

    if (getToolMode() != 0)
        return;

    auto* canvas = getCanvas();

    // A press on a member of the lasso selection leaves the selection alone, so that a drag can
    // move it whole. A press on another gesture ends the selection and makes that gesture the
    // project's selected one.
    if (! lassoSelected)
    {
        if (canvas != nullptr)
            canvas->getLassoSelection().deselectAll();

        if (auto* mediator = getAudioMediator())
            mediator->setSelectedGesture (this);
    }

    mouseDownPosition = e.getMouseDownPosition().toInt();
    // Taken in the canvas's coordinates, because the gesture moves under the pointer during a drag
    // and its own coordinates would move along with it.
    lastDragPosition = canvas != nullptr ? e.getEventRelativeTo (canvas).getPosition() : e.getPosition();
    // moveToComponentPosition() measures the change in pitch from this value, so it has to be
    // taken at each press.
    minMidicsAtMouseDown = getMinMidics();
    duplicateOnDrag = e.mods.isAltDown();
}

void Gesture::mouseDrag (const juce::MouseEvent& e)
{
    auto* canvas = getCanvas();

    if (getToolMode() != 0 || ! e.mouseWasDraggedSinceMouseDown())
        return;

    const auto pointer = canvas != nullptr ? e.getEventRelativeTo (canvas).getPosition() : e.getPosition();
    // The step since the last event, not since the press, because moveComponentsBy() adds it to
    // where the components stand now.
    const auto delta = pointer - lastDragPosition;
    lastDragPosition = pointer;
    moveComponentsBy (delta);
}

void Gesture::mouseUp (const juce::MouseEvent& e)
{
    if (ctrlDown)
    {
        showMenu (false);
        ctrlDown = false;
    }

    // Cleared before the early returns below, so an Alt press that ends in one of them cannot make
    // a copy on a later drag.
    const bool copyIfMoved = std::exchange (duplicateOnDrag, false);

    auto* canvas = getCanvas();

    if (getToolMode() != 0 || canvas == nullptr)
        return;

    // The distance is rounded first: 9.4 pixels counts as 9 and is taken back, 9.6 counts as 10
    // and is a move.
    if (juce::roundToInt (e.getDistanceFromDragStart()) < 10)
    {
        // Too short to be a move: everything goes back where the tree has it,
        // and an Alt press leaves no copy under the gesture.
        for (auto* gesture : getGesturesMovingWith())
            gesture->updateBounds();

        canvas->repaint();
        return;
    }

    if (copyIfMoved)
        leaveCopyBehind();

    moveToComponentPosition();
}

void Gesture::leaveCopyBehind()
{
    // The two values of -1 passed below tell duplicateState() to keep the copied time and pitch,
    // so the copy differs from this gesture only in its id and name.
    auto* mediator = getAudioMediator();

    if (mediator == nullptr)
        return;

    // The tree still has the gesture where the press found it: the copy
    // stands there, and this one moves on and stays the one selected. Both
    // fall into the move's undo step.
    mediator->getGesturesTree().appendChild (createDuplicateState (-1.0, -1.0), &mediator->getUndoManager());
    mediator->setSelectedGesture (this);
}

void Gesture::mouseDoubleClick (const juce::MouseEvent&)
{
    if (getToolMode() == 0 && ! lassoSelected)
        select();
}

bool Gesture::isInterestedInDragSource (const SourceDetails& details)
{
    // Asked only whether the drag can be taken, so the sound found is dropped; itemDropped() looks
    // it up again.
    AssetReference sound;
    return findLibrarySound (details.description.toString(), sound);
}

void Gesture::itemDragEnter (const SourceDetails&)
{
    dragHovering = true;
    repaint();
}

void Gesture::itemDragExit (const SourceDetails&)
{
    dragHovering = false;
    repaint();
}

void Gesture::itemDropped (const SourceDetails& details)
{
    dragHovering = false;
    AssetReference sound;
    auto* mediator = getAudioMediator();

    // A sound that cannot be read is refused, and the user told why.
    if (findLibrarySound (details.description.toString(), sound)
        && (mediator == nullptr || mediator->confirmSoundCanBeUsed (sound)))
        setSound (sound);

    repaint();
}

//==============================================================================
Gesture::BroadcastingBorder::BroadcastingBorder (juce::Component* target)
    : juce::ResizableBorderComponent (target, &constrainer)
{
    // Only the right side has a thickness, so only the end of the gesture can be dragged and its
    // start stays in place.
    setBorderThickness ({ 0, 0, 0, margin });
    // Two margins and one pixel: the smallest width that still leaves a part which stands for
    // time.
    constrainer.setMinimumWidth (2 * margin + 1);
}

void Gesture::BroadcastingBorder::mouseDown (const juce::MouseEvent& e)
{
    // Both widths start equal, so a press without a resize shows no difference to
    // changeListenerCallback().
    widthAtPress = widthAtRelease = getWidth();

    // The resize stops where the gesture would end past the time axis.
    if (auto* gesture = dynamic_cast<Gesture*> (getParentComponent()))
        constrainer.setMaximumWidth (gesture->getWidestWidth());

    juce::ResizableBorderComponent::mouseDown (e);
}

void Gesture::BroadcastingBorder::mouseUp (const juce::MouseEvent& e)
{
    juce::ResizableBorderComponent::mouseUp (e);
    // Recorded after the base class has finished the resize. The message arrives later, when the
    // component may have been placed again, so the gesture reads this value and not the current
    // width.
    widthAtRelease = getWidth();
    sendChangeMessage();
}
