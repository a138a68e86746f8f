#include "model/AudioMediator.h"

#include "app/AppServices.h"
#include "engine/SoundsPlayer.h"
#include "engine/analysis/AudioMosaic.h"

#include <algorithm>
#include <set>

const juce::Identifier AudioMediator::rootType ("Quilltone");
const juce::Identifier AudioMediator::projectSettingsType ("ProjectSettings");
const juce::Identifier AudioMediator::displaySettingsType ("DisplaySettings");
const juce::Identifier AudioMediator::automataSettingsType ("AutomataSettings");
const juce::Identifier AudioMediator::gesturesType ("Gestures");

namespace
{
// Player operations that come with its transport; the model calls them as soon
// as the player offers them.
template <typename Player>
auto stopPlayerTone (Player& player, int) -> decltype (player.stopTone(), void())
{
    player.stopTone();
}

template <typename Player>
void stopPlayerTone (Player&, long)
{
}

template <typename Player>
auto setPlayerOverlap (Player& player, int count, int) -> decltype (player.setMaxOverlappingGestures (count), void())
{
    player.setMaxOverlappingGestures (count);
}

template <typename Player>
void setPlayerOverlap (Player&, int, long)
{
}
} // namespace

//==============================================================================
AudioMediator::AudioMediator()
    : threadPool (juce::SystemStats::getNumCpus())
{
    projectTree.addListener (this);
    startTimer (500);
}

AudioMediator::~AudioMediator()
{
    stopTimer();
    projectTree.removeListener (this);

    // Gestures go before the pool and the pool before the samples: a job still
    // queued or running is taken off the pool (and waited for) before the
    // sample it fills can go.
    selectedGesture = nullptr;
    gestures.clear (true);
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

    if (! hasPoint)
        return nullptr;

    if (auto* player = getSoundsPlayer())
        stopPlayerTone (*player, 0);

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
    auto* gesture = new Gesture (getAudioMosaic (QltAssetManager::makeAssetPath (sound)), (double) startTime);
    appendGesture (gesture);
    return gesture;
}

void AudioMediator::appendGesture (Gesture* gesture)
{
    gestures.add (gesture);
    getGesturesTree().appendChild (gesture->getState(), &undoManager);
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
    sampleCache.set (assetPath, sample);
    return sample;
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
    gestures.clear (true);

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

    std::set<juce::String> used;

    for (auto* gesture : gestures)
        used.insert (gesture->getDisplayName());

    if (used.count (base) == 0)
        return base;

    for (int suffix = 1;; ++suffix)
    {
        const auto candidate = base + "-" + juce::String (suffix);

        if (used.count (candidate) == 0)
            return candidate;
    }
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
    const double pitchOffset = (double) dropPoint.y - earliest->getCentreMidics();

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
        setPlayerOverlap (*player, maxOverlappingGestures, 0);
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
        gestures.removeObject (gesture, true);
}

//==============================================================================
void AudioMediator::showOnCanvas (Gesture* gesture)
{
    // The gesture canvas of the drawing area shows it once the main window
    // exists; without one there is nothing to place it on.
    if (getDisplayArea() != nullptr)
        gesture->updateBounds();
}

void AudioMediator::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A whole "Gestures" container coming back (undo or redo) brings its gestures.
    if (child.hasType (gesturesType) && parent == projectTree)
    {
        for (auto node : child)
            valueTreeChildAdded (child, node);

        return;
    }

    if (! Gesture::isGestureState (child))
        return;

    const auto uuidText = Gesture::getUuidOf (child);

    for (auto* gesture : gestures)
        if (gesture->getState() == child || gesture->getUuid().toString() == uuidText)
            return;

    auto* gesture = new Gesture (child);
    gestures.add (gesture);
    setSelectedGesture (gesture);
    showOnCanvas (gesture);
    sendChangeMessage();
}

void AudioMediator::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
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

    gestures.removeObject (found, true);
    sendChangeMessage();
}

void AudioMediator::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // A curve flag of a plug-in parameter changed: the parameter chooser of the
    // parameter canvas and the open generic window of that plug-in follow it.
    // Both are views of the main window; without it nothing shows the flags.
    if ((property == IDs::PluginParamIsEditableByCurve || property == IDs::PluginParamCurveIsVisible)
        && node.hasType (IDs::PluginParameter))
        refreshCurveViews (node);
}

void AudioMediator::refreshCurveViews (const juce::ValueTree&)
{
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
