#include "model/AudioMediator.h"

#include "app/AppServices.h"
#include "automata/AutomataSettingsView.h"
#include "canvas/DisplayArea.h"
#include "canvas/DisplayGestures.h"
#include "canvas/DisplayPluginParam.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "model/CurveInterpolation.h"
#include "engine/SoundsPlayer.h"
#include "engine/analysis/AudioMosaic.h"
#include "model/PlayerTrackChains.h"
#include "model/ProjectFile.h"
#include "trackgraph/AudioTrackGraph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>


namespace
{
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

/** The first child of that type whose number property spells the number. */
juce::ValueTree findNumbered (const juce::ValueTree& parent, const juce::Identifier& type,
                              const juce::Identifier& property, int number)
{
    for (const auto& child : parent)
        if (child.hasType (type) && child.hasProperty (property) && (int) child[property] == number)
            return child;

    return {};
}

/** A curve flag as stored: 2 for yes, 1 for no. */
int curveFlag (bool yes) noexcept
{
    return yes ? 2 : 1;
}
} // namespace

//==============================================================================
AudioMediator::AudioMediator()
    : threadPool (juce::SystemStats::getNumCpus()),
      playerTracks (std::make_unique<PlayerTrackChains> (*this))
{
    showMessage = [] (const juce::String& title, const juce::String& message)
    {
        if (hasDisplay())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
        else
            std::cerr << title << ": " << message << std::endl;
    };

    projectTree.addListener (this);
    startTimer (500);
}

AudioMediator::~AudioMediator()
{
    stopTimer();
    projectTree.removeListener (this);
    clearParamEnvelopeEditors();

    // Gestures go before the pool and the pool before the samples: a job still
    // queued or running is taken off the pool (and waited for) before the
    // sample it fills can go.
    selectedGesture = nullptr;
    deleteAllGestures();

    // A sample kept by someone else must not report to a mediator that is gone.
    for (juce::HashMap<juce::String, AudioMosaicPtr>::Iterator i (sampleCache); i.next();)
        i.getValue()->removeChangeListener (&sampleProblems);
}

//==============================================================================
juce::ValueTree AudioMediator::getGesturesTree()
{
    auto gesturesTree = projectTree.getChildWithName (gesturesType);

    if (! gesturesTree.isValid())
    {
        gesturesTree = juce::ValueTree (gesturesType);
        projectTree.appendChild (gesturesTree, &undoManager);
    }

    return gesturesTree;
}

juce::ValueTree AudioMediator::getSettingsChild (const juce::Identifier& type)
{
    auto settings = projectTree.getOrCreateChildWithName (projectSettingsType, nullptr);
    return settings.getOrCreateChildWithName (type, nullptr);
}

juce::ValueTree AudioMediator::getDisplaySettingsTree()  { return getSettingsChild (displaySettingsType); }
juce::ValueTree AudioMediator::getAutomataSettingsTree() { return getSettingsChild (automataSettingsType); }
juce::ValueTree AudioMediator::getTracksTree()           { return getSettingsChild (IDs::Tracks); }

void AudioMediator::setDisplaySetting (const juce::String& name, const juce::var& value)
{
    if (name.isNotEmpty())
        getDisplaySettingsTree().setProperty (name, value, nullptr);
}

void AudioMediator::setAutomataSetting (const juce::String& name, const juce::var& value)
{
    if (name.isNotEmpty())
        getAutomataSettingsTree().setProperty (name, value, nullptr);
}

//==============================================================================
Gesture* AudioMediator::createGestureFromDrawing (const AssetReference& sound, const juce::Array<juce::Point<float>>& points)
{
    if (! QltAssetManager::assetExists (sound))
        return nullptr;

    // A stroke without a single usable point has no time or pitch to give.
    const bool hasPoint = std::any_of (points.begin(), points.end(), [] (auto p)
                                       { return std::isfinite (p.x) && std::isfinite (p.y); });

    if (! hasPoint || ! confirmSoundCanBeUsed (sound))
        return nullptr;

    if (auto* player = getSoundsPlayer())
        player->stopTone();

    Gesture* gesture = nullptr;

    if (sound.location == QltAssetManager::SynthesisLib)
        gesture = new Gesture (sound.path, points);
    else
        gesture = new Gesture (getAudioMosaic (QltAssetManager::makeAssetPath (sound)), points);

    appendGesture (gesture);
    sendChangeMessage();
    return gesture;
}

Gesture* AudioMediator::createGestureFromSound (const AssetReference& sound, float startTime)
{
    if (! confirmSoundCanBeUsed (sound))
        return nullptr;

    auto* gesture = new Gesture (getAudioMosaic (QltAssetManager::makeAssetPath (sound)), (double) startTime);
    appendGesture (gesture);
    return gesture;
}

void AudioMediator::appendGesture (Gesture* gesture)
{
    gestures.add (gesture);
    getGesturesTree().appendChild (gesture->getState(), &undoManager);

    // Wherever a gesture comes from, it shows on the canvas at once.
    showOnCanvas (gesture);
}

AudioMediator::AudioMosaicPtr AudioMediator::getAudioMosaic (const juce::String& assetPath)
{
    if (sampleCache.contains (assetPath))
        return sampleCache[assetPath];

    const auto sound = QltAssetManager::parseAssetPath (assetPath);
    auto* reader = assetManager->createReaderFor (sound);

    // Without a running player the sample analyses at its own default rate.
    const double rate = getSoundsPlayer() != nullptr ? getSoundsPlayer()->getSampleRate() : 0.0;

    AudioMosaicPtr sample (new AudioMosaic (assetPath, reader, threadPool, rate));
    sampleProblems.watch (*sample);
    sampleCache.set (assetPath, sample);
    return sample;
}

juce::Result AudioMediator::checkSound (const AssetReference& sound)
{
    const auto file = QltAssetManager::getFileFor (sound);
    const auto name = file != juce::File() ? file.getFullPathName() : sound.path;

    if (file == juce::File())
        return juce::Result::fail (TRANS ("The sound FLNM could not be found.").replace ("FLNM", name));

    // Synthesis files are formulas the voice reads, not sounds.
    if (sound.location == QltAssetManager::SynthesisLib)
        return juce::Result::ok();

    const auto assetPath = QltAssetManager::makeAssetPath (sound);

    if (sampleCache.contains (assetPath))
    {
        if (auto& sample = sampleCache.getReference (assetPath); sample->hasFailed())
            return juce::Result::fail (sample->getReadProblem());

        return juce::Result::ok();
    }

    if (std::unique_ptr<juce::AudioFormatReader> (assetManager->createReaderFor (sound)) == nullptr)
        return juce::Result::fail (TRANS ("The sound FLNM could not be read: the file holds no sound this program can use.")
                                       .replace ("FLNM", name));

    return juce::Result::ok();
}

bool AudioMediator::confirmSoundCanBeUsed (const AssetReference& sound)
{
    const auto result = checkSound (sound);

    if (result.failed())
        showMessage (TRANS ("The sound could not be read"), result.getErrorMessage());

    return result.wasOk();
}

void AudioMediator::SampleProblemReporter::watch (AudioMosaic& sample)
{
    sample.addChangeListener (this);

    // An analysis that ended before anyone listened sent its message to no one.
    report (sample);
}

void AudioMediator::SampleProblemReporter::report (AudioMosaic& sample)
{
    if (! (sample.hasFailed() || sample.isPartlyRead()) || reported.contains (sample.getPath()))
        return;

    reported.add (sample.getPath());
    mediator.showMessage (sample.hasFailed() ? TRANS ("The sound could not be read") : TRANS ("The sound was read in part"),
                          sample.getReadProblem());
}

void AudioMediator::SampleProblemReporter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* sample = dynamic_cast<AudioMosaic*> (source))
        report (*sample);
}

//==============================================================================
void AudioMediator::setSelectedGesture (Gesture* gesture)
{
    if (gesture == selectedGesture.get())
        return;

    if (auto* previous = selectedGesture.get())
        previous->deselect();

    selectedGesture = gesture;

    if (gesture != nullptr)
        gesture->select();

    sendChangeMessage();
}

void AudioMediator::selectGestureByUuid (const juce::Uuid& uuid)
{
    for (auto* gesture : gestures)
        if (gesture->getUuid() == uuid)
            setSelectedGesture (gesture);
}

int AudioMediator::getSelectedGestureGroup() const
{
    if (auto* gesture = getSelectedGesture())
        return gesture->getGroup();

    return 0;
}

void AudioMediator::deleteSelectedGesture()
{
    auto* gesture = getSelectedGesture();

    if (gesture == nullptr)
        return;

    auto gesturesTree = getGesturesTree();
    auto node = gesturesTree.getChildWithProperty (IDs::UUID, gesture->getUuid().toString());

    // A gesture loaded without a "UUID" is still found by its own node.
    if (! node.isValid() && gesturesTree.indexOf (gesture->getState()) >= 0)
        node = gesture->getState();

    if (node.isValid())
        gesturesTree.removeChild (node, &undoManager);

    sendChangeMessage();
}

void AudioMediator::clearGestures()
{
    getGesturesTree().removeAllChildren (&undoManager);

    selectedGesture = nullptr;
    deleteAllGestures();

    if (auto* player = getSoundsPlayer())
        player->removeAllVoices();
}

Gesture* AudioMediator::findGestureByUuid (const juce::Uuid& uuid) const
{
    for (auto* gesture : gestures)
        if (gesture->getUuid() == uuid)
            return gesture;

    return nullptr;
}

juce::String AudioMediator::makeUniqueDisplayName (const juce::String& name) const
{
    auto base = name;
    const int dash = name.lastIndexOfChar ('-');

    if (dash > 0 && name.substring (dash + 1).getIntValue() > 0)
        base = name.substring (0, dash);

    // The names taken for this base are kept between calls and only the
    // gestures added since are read: an automaton launches thousands of
    // gestures, each named here. Any other change (another base, a rename,
    // a gesture gone from the list) reads them all again. Only the suffixes
    // up to the number of gestures can be the first free one.
    auto& index = nameIndex;
    const auto numGestures = gestures.size();
    const bool stillValid = index.base == base && index.version == namesVersion && index.scanned <= numGestures
                            && (index.scanned == 0 || gestures[index.scanned - 1] == index.lastScanned);

    if (! stillValid)
        index = { base, {}, 0, nullptr, namesVersion };

    index.taken.resize ((size_t) numGestures + 2, false);
    const auto prefix = base + "-";
    const auto prefixBytes = prefix.getNumBytesAsUTF8();

    for (int i = index.scanned; i < numGestures; ++i)
    {
        const auto& value = gestures.getUnchecked (i)->getStateReference().getProperty (IDs::DisplayName);

        if (! value.isString())
            continue;

        const auto other = value.toString();   // shares the text, copies nothing
        const auto* text = other.toRawUTF8();

        if (base == other)
        {
            index.taken[0] = true;
            continue;
        }

        if (std::strncmp (text, prefix.toRawUTF8(), prefixBytes) != 0)
            continue;

        // The exact form a suffix is written in: "-01" is not "-1".
        const auto* digits = text + prefixBytes;
        std::int64_t k = 0;
        int count = 0;

        for (; count < 10 && digits[count] >= '0' && digits[count] <= '9'; ++count)
            k = k * 10 + (digits[count] - '0');

        if (count > 0 && digits[count] == 0 && digits[0] != '0' && k < (std::int64_t) index.taken.size())
            index.taken[(size_t) k] = true;
    }

    index.scanned = numGestures;
    index.lastScanned = numGestures > 0 ? gestures.getLast() : nullptr;

    if (! index.taken[0])
        return base;

    size_t suffix = 1;
    while (index.taken[suffix])
        ++suffix;

    return prefix + juce::String ((int) suffix);
}

int AudioMediator::getFirstUnusedGroup() const
{
    std::set<int> used;

    for (auto* gesture : gestures)
        used.insert (gesture->getGroup());

    for (int group = 1; group <= 32; ++group)
        if (used.count (group) == 0)
            return group;

    return 33;
}

std::map<int, std::vector<int>> AudioMediator::getGestureIndicesByGroup() const
{
    std::map<int, std::vector<int>> indices;

    for (int i = 0; i < gestures.size(); ++i)
        indices[gestures.getUnchecked (i)->getGroup()].push_back (i);

    return indices;
}

juce::Array<Gesture*> AudioMediator::getGesturesInGroup (int group) const
{
    juce::Array<Gesture*> members;
    const auto indices = getGestureIndicesByGroup();

    if (auto found = indices.find (group); found != indices.end())
        for (int index : found->second)
            members.add (gestures.getUnchecked (index));

    return members;
}

std::vector<Gesture*> AudioMediator::duplicateGroupAt (int group, juce::Point<float> dropPoint)
{
    const int newGroup = getFirstUnusedGroup();
    const auto members = getGesturesInGroup (group);
    std::vector<Gesture*> copies;

    if (members.isEmpty())
        return copies;

    auto* earliest = members.getFirst();

    for (auto* member : members)
        if (member->getCueTime() < earliest->getCueTime())
            earliest = member;

    const double timeOffset = (double) dropPoint.x - earliest->getCueTime();
    // A drop that names no pitch (below 0, as from the parameter strip) keeps the pitches.
    const double pitchOffset = dropPoint.y >= 0.0f ? (double) dropPoint.y - earliest->getCentreMidics() : 0.0;

    for (auto* member : members)
    {
        auto node = member->createDuplicateState (member->getCueTime() + timeOffset, member->getCentreMidics() + pitchOffset);
        auto* copy = new Gesture (node);
        copy->setGroup (newGroup);
        appendGesture (copy);
        copies.push_back (copy);
    }

    return copies;
}

void AudioMediator::updateMaxOverlappingGestures()
{
    // Measured in time, so the count does not change with the view's zoom.
    std::vector<std::pair<double, int>> events;
    events.reserve ((size_t) gestures.size() * 2);

    for (auto* gesture : gestures)
    {
        events.emplace_back (gesture->getCueTime(), 1);
        events.emplace_back (gesture->getCueTime() + gesture->getCueLength(), -1);
    }

    // At one instant an end comes before a start: gestures that only touch do not overlap.
    std::sort (events.begin(), events.end());

    int running = 0, largest = 0;

    for (auto& event : events)
    {
        running += event.second;
        largest = std::max (largest, running);
    }

    // The player divides every voice's gain by this: never below 1.
    maxOverlappingGestures = std::max (1, largest);

    if (auto* player = getSoundsPlayer())
        player->setMaxOverlappingGestures (maxOverlappingGestures);
}

float AudioMediator::getEarliestGestureTime() const
{
    if (gestures.isEmpty())
        return 0.0f;

    double earliest = gestures.getFirst()->getCueTime();

    for (auto* gesture : gestures)
        earliest = std::min (earliest, gesture->getCueTime());

    return (float) std::max (0.0, earliest);
}

void AudioMediator::addGesture (Gesture* gesture)
{
    if (gesture == nullptr)
        return;

    gestures.add (gesture);
    setSelectedGesture (gesture);
}

void AudioMediator::removeGesture (Gesture* gesture)
{
    if (gesture == nullptr)
        return;

    auto gesturesTree = getGesturesTree();
    const auto uuidText = gesture->getUuid().toString();

    for (int i = gesturesTree.getNumChildren(); --i >= 0;)
        if (Gesture::getUuidOf (gesturesTree.getChild (i)) == uuidText)
            gesturesTree.removeChild (i, &undoManager);

    if (gestures.contains (gesture))
        deleteGesture (gesture);
}

void AudioMediator::deleteGesture (Gesture* gesture)
{
    deletionListeners.call ([gesture] (GestureDeletionListener& l) { l.gestureAboutToBeDeleted (*gesture); });
    gestures.removeObject (gesture, true);
}

void AudioMediator::deleteAllGestures()
{
    for (auto* gesture : gestures)
        deletionListeners.call ([gesture] (GestureDeletionListener& l) { l.gestureAboutToBeDeleted (*gesture); });

    gestures.clear (true);
}

//==============================================================================
void AudioMediator::showOnCanvas (Gesture* gesture)
{
    // The gesture canvas of the drawing area shows it once the main window
    // exists; without one there is nothing to place it on.
    if (auto* area = getDisplayArea())
        area->getDisplayGestures()->showOnCanvas (gesture);
}

void AudioMediator::noteChangeOf (const juce::ValueTree& node)
{
    for (auto ancestor = node; ancestor.isValid(); ancestor = ancestor.getParent())
        if (ancestor.hasType (gesturesType) || ancestor.hasType (IDs::PluginParamCurvePoints))
            unsavedChanges = true;
}

void AudioMediator::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    noteChangeOf (child);

    // A whole "Gestures" container coming back (undo or redo) brings its gestures.
    if (child.hasType (gesturesType) && parent == projectTree)
    {
        for (auto node : child)
            valueTreeChildAdded (child, node);

        return;
    }

    if (! Gesture::isGestureState (child))
        return;

    // Compared as numbers, not as texts: a launch of the automata adds
    // thousands of gestures, each one checked against all the others.
    const auto uuidText = Gesture::getUuidOf (child);
    const juce::Uuid uuid (uuidText);
    const bool comparable = uuid.toString() == uuidText;

    for (auto* gesture : gestures)
        if (gesture->getStateReference() == child || (comparable && gesture->getUuid() == uuid))
            return;

    auto* gesture = new Gesture (child);
    gestures.add (gesture);
    setSelectedGesture (gesture);
    showOnCanvas (gesture);
    sendChangeMessage();
}

void AudioMediator::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    noteChangeOf (parent);
    noteChangeOf (child);

    if (child.hasType (gesturesType) && parent == projectTree)
    {
        for (auto node : child)
            valueTreeChildRemoved (child, node, 0);

        return;
    }

    if (! Gesture::isGestureState (child))
        return;

    const auto uuidText = Gesture::getUuidOf (child);
    Gesture* found = nullptr;

    for (auto* gesture : gestures)
        if (gesture->getUuid().toString() == uuidText)
        {
            found = gesture;
            break;
        }

    // A gesture whose node carries no usable "UUID" goes with its own node.
    if (found == nullptr)
        for (auto* gesture : gestures)
            if (gesture->getState() == child)
            {
                found = gesture;
                break;
            }

    if (found == nullptr)
        return;

    deleteGesture (found);
    sendChangeMessage();
}

void AudioMediator::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    noteChangeOf (node);

    if (property == IDs::DisplayName)
        ++namesVersion;

    // A curve flag of a plug-in parameter changed: the parameter chooser of the
    // parameter canvas and the open generic window of that plug-in follow it.
    // Both are views of the main window; without it nothing shows the flags.
    if ((property == IDs::PluginParamIsEditableByCurve || property == IDs::PluginParamCurveIsVisible)
        && node.hasType (IDs::PluginParameter))
        refreshCurveViews (node);

    // A track switched on or off: its chain follows, whoever wrote the flag.
    if (property == IDs::TrackOnOff && node.hasType (IDs::Track))
        applyTrackSwitches();
}

//==============================================================================
ParamEnvelopeEditor* AudioMediator::addParamEnvelopeEditor (const PluginParamCurveID& id, int interpolation, float value)
{
    const juce::ScopedLock sl (curveLock);
    auto* curve = appendCurve (std::make_unique<ParamEnvelopeEditor> (id, interpolation, value));

    // Stored at once (without undo, as the attaching always is): the flat curve
    // is part of the project even before its first edit.
    addPluginParamChild (IDs::PluginParamCurvePoints.toString(), curve->getCurvePointsTree(), id);
    return curve;
}

ParamEnvelopeEditor* AudioMediator::addParamEnvelopeEditorFromTree (const PluginParamCurveID& id, const juce::ValueTree& curvePoints,
                                                                    int interpolation)
{
    const juce::ScopedLock sl (curveLock);
    return appendCurve (std::make_unique<ParamEnvelopeEditor> (id, curvePoints, interpolation));
}

ParamEnvelopeEditor* AudioMediator::appendCurve (std::unique_ptr<ParamEnvelopeEditor> newCurve)
{
    // Built whole before it is published: the player sees it complete or not at all.
    auto* curve = newCurve.release();
    curve->setVisible (true);
    curves.add (curve);

    showCurveOnCanvas (curve);

    // The previous selection keeps its state: every new curve is editable.
    curve->select();
    selectedCurve = curve;
    return curve;
}

void AudioMediator::showCurveOnCanvas (ParamEnvelopeEditor* curve)
{
    // The parameter canvas of the drawing area shows the curve once the main
    // window exists: it adds the curve as a visible child, lays itself out
    // again, and the curve places itself (ParamEnvelopeEditor::updateBounds).
    if (auto* area = getDisplayArea())
    {
        area->getDisplayPluginParam()->addAndMakeVisible (curve);
        curve->updateBounds();
    }
}

void AudioMediator::removeParamEnvelopeEditor (const PluginParamCurveID& id)
{
    auto* curve = findParamEnvelopeEditor (id);

    if (curve == nullptr)
        return;

    if (selectedCurve == curve)
        selectedCurve = nullptr;

    // Returns once no block in progress can see the curve; only then does it go.
    curves.remove (curve);
    delete curve;
}

void AudioMediator::clearParamEnvelopeEditors()
{
    const auto owned = curves.getItems();
    selectedCurve = nullptr;
    curves.clear();

    for (int i = owned.size(); --i >= 0;)
        delete owned.getUnchecked (i);
}

void AudioMediator::setSelectedParamEnvelopeEditor (ParamEnvelopeEditor* curve)
{
    if (curve == selectedCurve)
        return;

    if (selectedCurve != nullptr)
        selectedCurve->deselect();

    selectedCurve = curve;

    if (curve != nullptr)
        curve->select();

    sendChangeMessage();
}

int AudioMediator::indexOfParamEnvelopeEditor (const PluginParamCurveID& id) const
{
    const auto& items = curves.getItems();

    for (int i = 0; i < items.size(); ++i)
        if (items.getUnchecked (i)->getCurveID().sameCurveAs (id))
            return i;

    return -1;
}

ParamEnvelopeEditor* AudioMediator::findParamEnvelopeEditor (const PluginParamCurveID& id) const
{
    const int index = indexOfParamEnvelopeEditor (id);
    return index >= 0 ? curves.getItems().getUnchecked (index) : nullptr;
}

void AudioMediator::setParamCurveState (const PluginParamCurveID& id, bool editable, bool visible,
                                        int interpolation, float value)
{
    auto* curve = findParamEnvelopeEditor (id);
    auto parameter = getTreeForCurveID (id);

    auto setFlag = [&parameter] (const juce::Identifier& flag, bool yes)
    {
        if (parameter.isValid())
            parameter.setProperty (flag, curveFlag (yes), nullptr);
    };

    if (! editable)
    {
        if (curve == nullptr)
        {
            setFlag (IDs::PluginParamCurveIsVisible, visible);
            return;
        }

        removeParamEnvelopeEditor (id);
        setFlag (IDs::PluginParamIsEditableByCurve, false);
        setFlag (IDs::PluginParamCurveIsVisible, false);
    }
    else if (curve == nullptr)
    {
        addParamEnvelopeEditor (id, interpolation, value);

        // The stored points come back through the same interpolation.
        if (parameter.isValid())
            parameter.setProperty (IDs::Interpolation, CurveInterpolation::toStored (interpolation), nullptr);

        setFlag (IDs::PluginParamIsEditableByCurve, true);
        setFlag (IDs::PluginParamCurveIsVisible, true);
    }
    else
    {
        if (curve->isVisible() == visible)
            return;

        curve->setVisible (visible);
        setFlag (IDs::PluginParamCurveIsVisible, visible);
    }

    sendChangeMessage();
}

juce::ValueTree AudioMediator::getTreeForCurveID (const PluginParamCurveID& id) const
{
    const auto tracks = projectTree.getChildWithName (projectSettingsType).getChildWithName (IDs::Tracks);
    const auto track = findNumbered (tracks, IDs::Track, IDs::TrackNumber, id.track);

    if (id.node == -1 || ! track.isValid())
        return track;

    const auto block = findNumbered (track, IDs::PluginBlock, IDs::NodeUniqueID, id.node);

    if (id.parameter == -1 || ! block.isValid())
        return block;

    return findNumbered (block, IDs::PluginParameter, IDs::parameterID, id.parameter);
}

void AudioMediator::addPluginParamChild (const juce::String& name, const juce::ValueTree& child, const PluginParamCurveID& id)
{
    if (name != IDs::PluginParamCurvePoints.toString() || ! child.isValid() || id.node == -1 || id.parameter == -1)
        return;

    auto parameter = getTreeForCurveID (id);

    // Once there it stays where it is; a tree hanging elsewhere moves here.
    if (! parameter.isValid() || parameter.indexOf (child) >= 0 || parameter == child || parameter.isAChildOf (child))
        return;

    parameter.addChild (child, 0, nullptr);
}

//==============================================================================
void AudioMediator::addTrackTree (int trackNumber)
{
    auto tracks = getTracksTree();

    if (findNumbered (tracks, IDs::Track, IDs::TrackNumber, trackNumber).isValid())
        return;

    juce::ValueTree track (IDs::Track);
    track.setProperty (IDs::TrackNumber, trackNumber, nullptr);
    tracks.appendChild (track, nullptr);
}

juce::ValueTree AudioMediator::getTrackTree (int trackNumber) const
{
    const auto tracks = projectTree.getChildWithName (projectSettingsType).getChildWithName (IDs::Tracks);
    return findNumbered (tracks, IDs::Track, IDs::TrackNumber, trackNumber);
}

void AudioMediator::setTrackSetting (const juce::String& name, const juce::var& value)
{
    if (name == IDs::TrackOnOff.toString())
    {
        // A project where no track was ever selected has track 0 selected.
        auto tracks = getTracksTree();
        auto track = findNumbered (tracks, IDs::Track, IDs::TrackNumber, (int) tracks[IDs::SelectedTrack]);

        if (track.isValid())
            track.setProperty (IDs::TrackOnOff, value, nullptr);
    }
    else if (name == IDs::TrackNumber.toString())
    {
        getTracksTree().setProperty (IDs::SelectedTrack, value, nullptr);
    }
}

void AudioMediator::setTrackOnOff (int trackNumber, bool on)
{
    auto track = getTrackTree (trackNumber);

    if (track.isValid())
        track.setProperty (IDs::TrackOnOff, on, nullptr);
}

bool AudioMediator::isTrackOn (int trackNumber) const
{
    const auto track = getTrackTree (trackNumber);
    return ! track.hasProperty (IDs::TrackOnOff) || (bool) track[IDs::TrackOnOff];
}

void AudioMediator::applyTrackSwitches()
{
    auto& tracks = getProjectTracks();

    for (int i = 0; i < tracks.getNumTrackEditors(); ++i)
        if (auto* graph = tracks.getTrackGraph (i))
            graph->audioTrack.setMuted (! isTrackOn (graph->getTrackNumber()));
}

ProjectTracks& AudioMediator::getProjectTracks()
{
    if (projectTracks != nullptr)
        return *projectTracks;

    return *playerTracks;
}

//==============================================================================
void AudioMediator::tellUserAboutFile (const juce::String& title, const juce::String& text, const juce::File& file,
                                       const juce::String& details)
{
    showMessage (title, text.replace ("FLNM", file.getFullPathName()) + "\n\n" + details);
}

juce::Result AudioMediator::saveProject (const juce::File& file)
{
    // An automata setting may still be on its way through the panel's
    // asynchronous mirror into the project.
    if (auto* automata = getAutomataSettingsView())
        automata->flushSettings();

    const auto result = ProjectFile::save (*this, getProjectTracks(), file);

    if (result.failed())
        tellUserAboutFile (TRANS ("The project was not saved"), TRANS ("The project could not be saved to FLNM"),
                           file, result.getErrorMessage());
    else
        markAsSaved();

    return result;
}

juce::Result AudioMediator::loadProject (const juce::File& file)
{
    ProjectFile::Contents contents;
    const auto result = ProjectFile::read (file, contents);

    if (result.failed())
    {
        tellUserAboutFile (TRANS ("The project was not opened"), TRANS ("The project FLNM could not be opened."),
                           file, result.getErrorMessage());
        return result;
    }

    ProjectFile::install (*this, getProjectTracks(), contents, file);
    markAsSaved();

    if (! contents.repairs.isEmpty())
        tellUserAboutFile (TRANS ("The project was repaired"), TRANS ("Parts of the project FLNM were damaged:"),
                           file, contents.repairs.describe().joinIntoString ("\n"));

    return result;
}

juce::Result AudioMediator::loadAutomataSettings (const juce::File& file)
{
    juce::ValueTree settings;
    const auto result = ProjectFile::readAutomataSettings (file, settings);

    if (result.failed())
    {
        tellUserAboutFile (TRANS ("The automata settings were not opened"),
                           TRANS ("The automata settings FLNM could not be opened."), file, result.getErrorMessage());
        return result;
    }

    // The automata panel takes the tree as its settings tree; the tree is
    // also kept here for a panel created later. The project's own
    // "AutomataSettings" node is not changed by reading a file, only by the
    // panel's mirror of the settings that changed.
    loadedAutomataSettings = settings;

    if (auto* automata = getAutomataSettingsView())
        automata->loadSettings (settings);

    return result;
}

void AudioMediator::refreshCurveViews (const juce::ValueTree& parameterNode)
{
    const auto block = parameterNode.getParent();
    const auto track = block.getParent();

    if (block.hasType (IDs::PluginBlock) && track.hasType (IDs::Track))
        getProjectTracks().refreshCurveToggles ((int) track[IDs::TrackNumber], (int) block[IDs::NodeUniqueID]);
}

void AudioMediator::timerCallback()
{
    // While a button is held (a drag), every change joins the same transaction.
    if (! juce::ModifierKeys::getCurrentModifiers().isAnyMouseButtonDown())
        undoManager.beginNewTransaction();
}

//==============================================================================
juce::Colour getGroupColour (int group)
{
    static const juce::uint8 colours[16][3] = {
        { 0, 0, 255 },     { 0, 128, 0 },     { 255, 0, 0 },     { 255, 255, 0 },
        { 219, 112, 147 }, { 255, 192, 203 }, { 240, 230, 140 }, { 255, 218, 185 },
        { 173, 216, 230 }, { 255, 0, 255 },   { 0, 255, 255 },   { 165, 42, 42 },
        { 65, 105, 225 },  { 205, 133, 63 },  { 250, 128, 114 }, { 64, 224, 208 },
    };

    if (group >= 1 && group <= 16)
        return juce::Colour (colours[group - 1][0], colours[group - 1][1], colours[group - 1][2]);

    return juce::Colour (255, 165, 0);
}
