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
#include "model/TimeLimits.h"
#include "trackgraph/AudioTrackGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>


namespace
{
/** Stops the pool's threads and waits for them, however long a busy machine
    keeps them from a processor. The pool's own destructor gives each thread
    half a second and then kills it, and a thread killed so ends the whole
    program. Jobs still running are asked to stop and waited for, as the
    destructor does. */
void stopPoolThreads (juce::ThreadPool& pool)
{
    pool.removeAllJobs (true, -1);

    // A thread that has run one of these leaves its loop, so each takes one.
    const int count = pool.getNumThreads();
    std::mutex lock;
    std::vector<juce::Thread*> stopping;

    for (int i = 0; i < count; ++i)
        pool.addJob ([&lock, &stopping] {
            auto* thread = juce::Thread::getCurrentThread();
            thread->signalThreadShouldExit();
            const std::lock_guard<std::mutex> guard (lock);
            stopping.push_back (thread);
        });

    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);

            if ((int) stopping.size() == count)
                break;
        }

        juce::Thread::sleep (1);
    }

    for (auto* thread : stopping)
        thread->waitForThreadToExit (-1);
}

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

/** The UUID a "Gesture" node names, as a value (null when it names none). */
juce::Uuid uuidOfNode (const juce::ValueTree& node)
{
    const auto& text = node[IDs::UUID];
    return text.isVoid() ? juce::Uuid::null() : Gesture::uuidFromText (text.toString());
}
} // namespace

//==============================================================================
/** What waits for the next message: deleting gestures that left the project
    from inside their own tree callback, ending a replayed bulk change whose
    closing marker never came (a step cut in two), and counting again how
    many gestures sound at once after they were added, removed, moved or
    resized (once for all the changes that came together: a launch or a
    paste of thousands of gestures counts once). */
struct AudioMediator::LateWork : juce::AsyncUpdater
{
    explicit LateWork (AudioMediator& m) : mediator (m) {}
    ~LateWork() override { cancelPendingUpdate(); }

    void recountOverlapLater()
    {
        overlapCountStale = true;
        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        if (mediator.undoManager.isPerformingUndoRedo())
        {
            triggerAsyncUpdate();
            return;
        }

        while (mediator.replayDepth > 0)
        {
            --mediator.replayDepth;
            mediator.endBulkChange (false);
        }

        if (mediator.bulkDepth > 0)
        {
            triggerAsyncUpdate();
            return;
        }

        mediator.dropRetiredFromList();

        for (auto* gesture : std::exchange (mediator.retiredForLater, {}))
            mediator.deleteGesture (gesture);

        if (overlapCountStale)
            mediator.updateMaxOverlappingGestures();
    }

    AudioMediator& mediator;
    bool overlapCountStale = false;
};

/** Brackets the undo step of a bulk change, so that undoing or redoing it is
    a bulk change again: the step's actions are undone last to first, so the
    closing marker opens the bulk change and the opening marker ends it, and
    redone first to last the other way round. */
struct AudioMediator::UndoStepMarker : juce::UndoableAction
{
    UndoStepMarker (AudioMediator& m, bool opens) : mediator (m), opensStep (opens) {}

    bool perform() override
    {
        // The first call records the step as it happens: nothing to replay.
        if (std::exchange (recorded, true))
            replay (opensStep);

        return true;
    }

    bool undo() override
    {
        replay (! opensStep);
        return true;
    }

    int getSizeInUnits() override { return 1; }

    void replay (bool begin)
    {
        if (begin)
        {
            ++mediator.replayDepth;
            mediator.beginBulkChange (false);
            mediator.lateWork->triggerAsyncUpdate();   // in case the step was cut in two
        }
        else if (mediator.replayDepth > 0)
        {
            --mediator.replayDepth;
            mediator.endBulkChange (false);
        }
    }

    AudioMediator& mediator;
    const bool opensStep;
    bool recorded = false;
};

//==============================================================================
AudioMediator::AudioMediator()
    : lateWork (std::make_unique<LateWork> (*this)),
      threadPool (juce::SystemStats::getNumCpus()),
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

    // A bulk change left open (it never should be) ends here, without a
    // player that may be gone by now.
    if (bulkPlayer != getSoundsPlayer())
        bulkPlayer = nullptr;

    while (bulkDepth > 0)
        endBulkChange (false);

    lateWork->cancelPendingUpdate();
    dropRetiredFromList();

    for (auto* gesture : std::exchange (retiredForLater, {}))
        deleteGesture (gesture);

    // Gestures go before the pool and the pool before the samples: a job still
    // queued or running is taken off the pool (and waited for) before the
    // sample it fills can go. They go as one bulk change, however many there
    // are: a player that still runs hands its voice list to the audio thread
    // once, not once per gesture, and the views let go of them in one pass.
    // The tree keeps their nodes: nothing is recorded for undo. The player is
    // asked only while it still owns voices of theirs: a player that has
    // gone took every voice with it.
    const bool voicesInPlayer = std::any_of (gestures.begin(), gestures.end(),
                                             [] (Gesture* gesture) { return gesture->getVoice() != nullptr; });
    beginBulkChange (false, voicesInPlayer);

    for (auto* gesture : juce::Array<Gesture*> (gestures.begin(), gestures.size()))
        retireGesture (gesture, false);

    selectedGesture = nullptr;
    endBulkChange (false);

    gestureIndex.clear();
    gesturesByUuid.clear();
    gesturesByGroup.clear();
    gesturesOutsideProject.clear();
    deleteAllGestures();

    // A sample kept by someone else must not report to a mediator that is gone.
    for (juce::HashMap<juce::String, AudioMosaicPtr>::Iterator i (sampleCache); i.next();)
        i.getValue()->removeChangeListener (&sampleProblems);

    stopPoolThreads (threadPool);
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
    beginBulkChange (false);
    registerGesture (gesture);
    getGesturesTree().appendChild (gesture->getState(), &undoManager);
    shownInBulk.add (gesture);   // wherever a gesture comes from, it shows on the canvas at once
    endBulkChange (false);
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
juce::OwnedArray<Gesture>& AudioMediator::getGestures()
{
    dropRetiredFromList();
    return gestures;
}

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
    for (auto* gesture : gesturesWithUuid (uuid))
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
    auto node = gesture->getState();

    // Its own node, else the first node naming its UUID.
    if (node.getParent() != gesturesTree)
        node = gesturesTree.getChildWithProperty (IDs::UUID, gesture->getUuid().toString());

    if (node.isValid())
        gesturesTree.removeChild (node, &undoManager);

    sendChangeMessage();
}

void AudioMediator::deleteGestures (const juce::Array<Gesture*>& toDelete)
{
    std::unordered_set<Gesture*> wanted;

    for (auto* gesture : toDelete)
        if (gestureIndex.count (gesture) > 0)
            wanted.insert (gesture);

    if (wanted.empty())
        return;

    const BulkChange operation (*this);

    // One pass over the container finds the nodes; removing them from the
    // last to the first keeps the indices of the others.
    auto gesturesTree = getGesturesTree();
    juce::Array<int> indices;

    for (int i = 0; i < gesturesTree.getNumChildren(); ++i)
    {
        const auto node = gesturesTree.getChild (i);

        if (auto* owner = findGestureOwning (node); owner != nullptr && wanted.erase (owner) > 0)
            indices.add (i);
    }

    for (int i = indices.size(); --i >= 0;)
        gesturesTree.removeChild (indices.getUnchecked (i), &undoManager);

    // Gestures whose node names no UUID of theirs, or lies elsewhere.
    for (auto* gesture : wanted)
    {
        auto node = gesture->getState();

        if (auto parent = node.getParent(); parent.isValid() && node.isAChildOf (projectTree))
            parent.removeChild (node, &undoManager);
    }
}

void AudioMediator::clearGestures()
{
    const BulkChange operation (*this);
    getGesturesTree().removeAllChildren (&undoManager);

    // Gestures whose nodes were never in the tree go as well.
    for (auto* gesture : juce::Array<Gesture*> (getGestures().begin(), getGestures().size()))
        retireGesture (gesture, false);

    selectedGesture = nullptr;

    if (auto* player = getSoundsPlayer())
        player->removeAllVoices();
}

Gesture* AudioMediator::findGestureByUuid (const juce::Uuid& uuid) const
{
    const auto range = gesturesByUuid.equal_range (uuid);
    Gesture* first = nullptr;

    // Normally one; the first in list order when a UUID is shared.
    for (auto it = range.first; it != range.second; ++it)
        if (first == nullptr || gestureIndex.at (it->second).order < gestureIndex.at (first).order)
            first = it->second;

    return first;
}

juce::String AudioMediator::makeUniqueDisplayName (const juce::String& name) const
{
    auto base = name;
    const int dash = name.lastIndexOfChar ('-');

    if (dash > 0 && name.substring (dash + 1).getIntValue() > 0)
        base = name.substring (0, dash);

    if (nameUses.count (base) == 0)
        return base;

    // Every suffix below the remembered one is taken, so a project with
    // "Sine" up to "Sine-9999" finds "Sine-10000" at once.
    auto& firstFree = firstFreeSuffix.emplace (base, 1).first->second;

    for (int suffix = firstFree;; ++suffix)
    {
        auto candidate = base + "-" + juce::String (suffix);

        if (nameUses.count (candidate) == 0)
        {
            firstFree = suffix;
            return candidate;
        }
    }
}

int AudioMediator::getFirstUnusedGroup() const
{
    for (int group = 1; group <= 32; ++group)
        if (gesturesByGroup.count (group) == 0)
            return group;

    return 33;
}

std::map<int, std::vector<int>> AudioMediator::getGestureIndicesByGroup() const
{
    std::map<int, std::vector<int>> indices;
    int index = 0;

    for (auto* gesture : gestures)
        if (gestureIndex.count (gesture) > 0)
            indices[gesture->getGroup()].push_back (index++);

    return indices;
}

juce::Array<Gesture*> AudioMediator::getGesturesInGroup (int group) const
{
    juce::Array<Gesture*> members;

    if (auto found = gesturesByGroup.find (group); found != gesturesByGroup.end())
        for (auto& [order, gesture] : found->second)
            members.add (gesture);

    return members;
}

std::vector<Gesture*> AudioMediator::duplicateGroupAt (int group, juce::Point<float> dropPoint)
{
    const int newGroup = getFirstUnusedGroup();
    const auto members = getGesturesInGroup (group);
    std::vector<Gesture*> copies;

    if (members.isEmpty())
        return copies;

    const BulkChange operation (*this);
    auto* earliest = members.getFirst();
    double latestEnd = earliest->getCueTime() + earliest->getCueLength();

    for (auto* member : members)
    {
        if (member->getCueTime() < earliest->getCueTime())
            earliest = member;

        latestEnd = std::max (latestEnd, member->getCueTime() + member->getCueLength());
    }

    // The copies stay on the time axis, the group's shape kept.
    const double timeOffset = TimeLimits::shiftWithinAxis ((double) dropPoint.x - earliest->getCueTime(),
                                                           earliest->getCueTime(), latestEnd);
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

std::vector<Gesture*> AudioMediator::pasteGestures (const std::vector<juce::ValueTree>& copied, double startSeconds)
{
    std::vector<Gesture*> copies;

    if (copied.empty() || ! std::isfinite (startSeconds))
        return copies;

    double earliest = std::numeric_limits<double>::max(), latestEnd = std::numeric_limits<double>::lowest();

    for (auto& node : copied)
    {
        const double start = node.getProperty (IDs::CueTime, 0.0);
        earliest = std::min (earliest, start);
        latestEnd = std::max (latestEnd, start + (double) node.getProperty (IDs::CueLength, 0.0));
    }

    // The copies stay on the time axis, together.
    const double offset = TimeLimits::shiftWithinAxis (juce::jmax (0.0, startSeconds) - earliest, earliest, latestEnd);
    std::map<int, int> newGroups;
    const BulkChange operation (*this);

    for (auto& node : copied)
    {
        if (! node.hasType (IDs::Gesture))
            continue;

        auto* copy = new Gesture (Gesture::duplicateState (node, (double) node.getProperty (IDs::CueTime, 0.0) + offset, -1.0, this));
        const int group = node.getProperty (IDs::Group, 0);

        if (group > 0)
        {
            if (newGroups.count (group) == 0)
                newGroups[group] = getFirstUnusedGroup();

            copy->setGroup (newGroups[group]);
        }

        appendGesture (copy);
        copies.push_back (copy);
    }

    if (! copies.empty())
        setSelectedGesture (copies.front());

    return copies;
}

void AudioMediator::updateMaxOverlappingGestures()
{
    // Measured in time, so the count does not change with the view's zoom.
    std::vector<std::pair<double, int>> events;
    events.reserve ((size_t) gestureIndex.size() * 2);

    for (auto& [gesture, entry] : gestureIndex)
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
    lateWork->overlapCountStale = false;

    if (auto* player = getSoundsPlayer())
        player->setMaxOverlappingGestures (maxOverlappingGestures);
}

float AudioMediator::getEarliestGestureTime() const
{
    if (gestureIndex.empty())
        return 0.0f;

    double earliest = gestureIndex.begin()->first->getCueTime();

    for (auto& [gesture, entry] : gestureIndex)
        earliest = std::min (earliest, gesture->getCueTime());

    return (float) std::max (0.0, earliest);
}

void AudioMediator::addGesture (Gesture* gesture)
{
    if (gesture == nullptr || gestureIndex.count (gesture) > 0)
        return;

    beginBulkChange (false);
    registerGesture (gesture);
    setSelectedGesture (gesture);
    endBulkChange (false);
}

void AudioMediator::removeGesture (Gesture* gesture)
{
    if (gesture == nullptr)
        return;

    beginBulkChange (false);
    auto gesturesTree = getGesturesTree();
    const auto uuidText = gesture->getUuid().toString();

    for (int i = gesturesTree.getNumChildren(); --i >= 0;)
        if (Gesture::getUuidOf (gesturesTree.getChild (i)) == uuidText)
            gesturesTree.removeChild (i, &undoManager);

    if (gestureIndex.count (gesture) > 0)
        retireGesture (gesture, false);

    endBulkChange (false);
}

void AudioMediator::deleteGesture (Gesture* gesture)
{
    deletionListeners.call ([gesture] (GestureDeletionListener& l) { l.gestureAboutToBeDeleted (*gesture); });
    delete gesture;
}

void AudioMediator::deleteAllGestures()
{
    for (auto* gesture : gestures)
        deletionListeners.call ([gesture] (GestureDeletionListener& l) { l.gestureAboutToBeDeleted (*gesture); });

    gestures.clear (true);
}

//==============================================================================
void AudioMediator::registerGesture (Gesture* gesture)
{
    gestures.add (gesture);

    IndexEntry entry;
    entry.order = nextOrder++;
    entry.uuid = gesture->getUuid();
    entry.name = gesture->getDisplayName();
    entry.group = gesture->getGroup();
    entry.inProject = gesture->getState().isAChildOf (projectTree);

    gesturesByUuid.emplace (entry.uuid, gesture);
    indexName (entry.name);
    indexGroup (gesture, entry);

    if (! entry.inProject)
        gesturesOutsideProject.push_back (gesture);

    gestureIndex.emplace (gesture, std::move (entry));
    lateWork->recountOverlapLater();

    if (bulkDepth > 0)
        addedInBulk.add (gesture);
}

void AudioMediator::unregisterGesture (Gesture* gesture)
{
    const auto found = gestureIndex.find (gesture);

    if (found == gestureIndex.end())
        return;

    const auto& entry = found->second;
    for (auto [it, end] = gesturesByUuid.equal_range (entry.uuid); it != end; ++it)
    {
        if (it->second == gesture)
        {
            gesturesByUuid.erase (it);
            break;
        }
    }
    unindexName (entry.name);
    unindexGroup (entry);

    if (! entry.inProject)
        gesturesOutsideProject.erase (std::remove (gesturesOutsideProject.begin(), gesturesOutsideProject.end(), gesture),
                                      gesturesOutsideProject.end());

    gestureIndex.erase (found);
    ++retiredInList;
    lateWork->recountOverlapLater();
}

void AudioMediator::indexName (const juce::String& name)
{
    ++nameUses[name];
}

void AudioMediator::unindexName (const juce::String& name)
{
    const auto found = nameUses.find (name);

    if (found == nameUses.end() || --found->second > 0)
        return;

    nameUses.erase (found);

    // A freed "base-n" makes n the first suffix worth trying for base again.
    // Only bases that makeUniqueDisplayName() remembered have anything to
    // update: without any, emptying a large project cuts no name apart.
    if (firstFreeSuffix.empty())
        return;

    const int dash = name.lastIndexOfChar ('-');
    const auto suffixText = name.substring (dash + 1);
    const int suffix = suffixText.getIntValue();

    if (dash > 0 && suffix > 0 && juce::String (suffix) == suffixText)
        if (auto remembered = firstFreeSuffix.find (name.substring (0, dash)); remembered != firstFreeSuffix.end())
            remembered->second = std::min (remembered->second, suffix);
}

void AudioMediator::indexGroup (Gesture* gesture, const IndexEntry& entry)
{
    gesturesByGroup[entry.group].emplace (entry.order, gesture);
}

void AudioMediator::unindexGroup (const IndexEntry& entry)
{
    const auto members = gesturesByGroup.find (entry.group);

    if (members == gesturesByGroup.end())
        return;

    members->second.erase (entry.order);

    if (members->second.empty())
        gesturesByGroup.erase (members);
}

void AudioMediator::gestureNameOrGroupChanged (Gesture& gesture)
{
    const auto found = gestureIndex.find (&gesture);

    if (found == gestureIndex.end())
        return;

    auto& entry = found->second;

    if (auto name = gesture.getDisplayName(); name != entry.name)
    {
        indexName (name);
        unindexName (std::exchange (entry.name, name));
    }

    if (const int group = gesture.getGroup(); group != entry.group)
    {
        unindexGroup (entry);
        entry.group = group;
        indexGroup (&gesture, entry);
    }
}

juce::Array<Gesture*> AudioMediator::gesturesWithUuid (const juce::Uuid& uuid) const
{
    juce::Array<Gesture*> matching;

    for (auto [it, end] = gesturesByUuid.equal_range (uuid); it != end; ++it)
        matching.add (it->second);

    std::sort (matching.begin(), matching.end(), [this] (Gesture* a, Gesture* b)
               { return gestureIndex.at (a).order < gestureIndex.at (b).order; });
    return matching;
}

bool AudioMediator::isKnownGestureNode (const juce::ValueTree& node) const
{
    if (const auto uuid = uuidOfNode (node); ! uuid.isNull() && gesturesByUuid.count (uuid) > 0)
        return true;

    return std::any_of (gesturesOutsideProject.begin(), gesturesOutsideProject.end(),
                        [&node] (Gesture* gesture) { return gesture->getStateReference() == node; });
}

Gesture* AudioMediator::findGestureOwning (const juce::ValueTree& node) const
{
    const auto uuid = uuidOfNode (node);

    if (uuid.isNull())
        return nullptr;

    for (auto [it, end] = gesturesByUuid.equal_range (uuid); it != end; ++it)
        if (it->second->getStateReference() == node)
            return it->second;

    return nullptr;
}

void AudioMediator::retireGesture (Gesture* gesture, bool fromItsOwnCallback)
{
    if (gestureIndex.count (gesture) == 0)
        return;

    // No bulk change around: this one ends inside the gesture's own callback,
    // where it cannot be deleted yet.
    const bool later = fromItsOwnCallback && bulkDepth == 0;

    beginBulkChange (false);
    gesture->detachFromNode();
    unregisterGesture (gesture);

    if (selectedGesture.get() == gesture)
        selectedGesture = nullptr;

    // The player of the bulk change just begun (asking the application for
    // it costs more than the rest of this, thousands of times over).
    if (bulkPlayer != nullptr)
        bulkPlayer->removeVoice (gesture->getVoice());

    if (later)
    {
        gesture->setVisible (false);
        retiredForLater.push_back (gesture);
        leftForLaterInBulk.add (gesture);
        lateWork->triggerAsyncUpdate();
    }
    else
    {
        retiredInBulk.push_back (gesture);
    }

    gesturesChanged = true;
    endBulkChange (false);
}

void AudioMediator::dropRetiredFromList()
{
    if (retiredInList == 0)
        return;

    // One pass, whatever the number that left: the list keeps its order.
    juce::OwnedArray<Gesture> kept;
    kept.ensureStorageAllocated (gestures.size() - retiredInList);

    for (auto* gesture : gestures)
        if (gestureIndex.count (gesture) > 0)
            kept.add (gesture);

    gestures.clear (false);
    gestures.swapWith (kept);
    retiredInList = 0;
}

void AudioMediator::gestureNodeMoved (Gesture& gesture)
{
    const auto found = gestureIndex.find (&gesture);

    if (found == gestureIndex.end())
        return;

    const bool inProject = gesture.getState().isAChildOf (projectTree);

    if (inProject == found->second.inProject)
        return;

    found->second.inProject = inProject;

    if (inProject)
    {
        gesturesOutsideProject.erase (std::remove (gesturesOutsideProject.begin(), gesturesOutsideProject.end(), &gesture),
                                      gesturesOutsideProject.end());
        return;
    }

    // Its node left the project without the removal callback finding it (a
    // node whose "UUID" does not name this gesture): it goes all the same.
    retireGesture (&gesture, true);
}

void AudioMediator::gestureDestroyed (Gesture& gesture)
{
    // Normally long gone from the indexes; not when deleted from outside.
    if (gestureIndex.count (&gesture) > 0)
    {
        unregisterGesture (&gesture);
        gestures.removeObject (&gesture, false);
        --retiredInList;
    }
}

//==============================================================================
void AudioMediator::beginBulkChange (bool isOperation, bool withPlayer)
{
    if (isOperation)
        ++operationDepth;

    if (bulkDepth++ > 0)
        return;

    bulkPlayer = withPlayer ? getSoundsPlayer() : nullptr;

    if (bulkPlayer != nullptr)
        bulkPlayer->beginBulkChange();
}

void AudioMediator::endBulkChange (bool isOperation)
{
    jassert (bulkDepth > 0);

    if (isOperation && --operationDepth == 0 && std::exchange (undoStepOpen, false))
    {
        // A step that recorded nothing after its opening marker is taken back
        // whole, rather than left as an undo step that does nothing.
        if (undoManager.getNumActionsInCurrentTransaction() == 1 && actionsAtStepStart == 1)
            undoManager.undoCurrentTransactionOnly();
        else
            undoManager.perform (new UndoStepMarker (*this, false));
    }

    if (--bulkDepth == 0)
        finishBulkChange();
}

void AudioMediator::markUndoStepStart()
{
    // Recorded from inside the first change's own recording, so it lands in
    // the same step, before that change.
    if (operationDepth > 0 && ! undoStepOpen && ! undoManager.isPerformingUndoRedo())
    {
        undoStepOpen = undoManager.perform (new UndoStepMarker (*this, true));
        actionsAtStepStart = undoManager.getNumActionsInCurrentTransaction();
    }
}

void AudioMediator::finishBulkChange()
{
    // Published first (waiting for the blocks that could still reach the
    // removed voices), so that no block can reach their gestures either.
    if (auto* player = std::exchange (bulkPlayer, nullptr))
        player->endBulkChange();

    dropRetiredFromList();

    const auto retired = std::exchange (retiredInBulk, {});
    const auto cameInBulk = std::exchange (addedInBulk, {});

    // Sorted copies, searched by halves: a hashed set of ten thousand
    // pointers costs as many allocations, and their frees, for one look each.
    const auto sortedCopy = [] (auto begin, auto end)
    {
        std::vector<const Gesture*> sorted (begin, end);
        std::sort (sorted.begin(), sorted.end());
        return sorted;
    };

    const auto gone = sortedCopy (retired.begin(), retired.end());
    const auto isGone = [&gone] (const Gesture* g) { return std::binary_search (gone.begin(), gone.end(), g); };
    juce::Array<Gesture*> added, removed;

    for (auto* gesture : cameInBulk)
        if (! isGone (gesture))
            added.add (gesture);

    for (auto* gesture : std::exchange (shownInBulk, {}))
        if (! isGone (gesture))
            showOnCanvas (gesture);

    const auto cameAndWent = sortedCopy (cameInBulk.begin(), cameInBulk.end());

    for (auto* gesture : retired)
        if (! std::binary_search (cameAndWent.begin(), cameAndWent.end(), gesture))
            removed.add (gesture);

    // Those deleted a moment later are gone from the list all the same.
    const auto leftForLater = std::exchange (leftForLaterInBulk, {});
    removed.addArray (leftForLater);

    if (! added.isEmpty() || ! removed.isEmpty())
        gestureListeners.call ([&] (GestureListener& l) { l.gesturesChanged (added, removed); });

    if (! retired.empty() || ! leftForLater.isEmpty())
    {
        juce::Array<Gesture*> leaving (retired.data(), (int) retired.size());
        leaving.addArray (leftForLater);
        takeOffCanvas (leaving);
    }

    for (auto* gesture : retired)
        deleteGesture (gesture);

    if (std::exchange (gesturesChanged, false))
        sendChangeMessage();
}

//==============================================================================
void AudioMediator::showOnCanvas (Gesture* gesture)
{
    // The gesture canvas of the drawing area shows it once the main window
    // exists; without one there is nothing to place it on.
    if (auto* area = getDisplayArea())
        area->getDisplayGestures()->showOnCanvas (gesture);
}

void AudioMediator::takeOffCanvas (const juce::Array<Gesture*>& leaving)
{
    if (auto* area = getDisplayArea())
        area->getDisplayGestures()->takeOffCanvas (leaving);
}

bool AudioMediator::isSavedWork (const juce::ValueTree& node, const juce::Identifier& property)
{
    // The gestures and the curves' points, at any depth.
    for (auto ancestor = node; ancestor.isValid(); ancestor = ancestor.getParent())
        if (ancestor.hasType (gesturesType) || ancestor.hasType (IDs::PluginParamCurvePoints))
            return true;

    if (property.isNull())
        return false;

    // The settings the user sets, and a parameter's curve settings (its
    // flags and interpolation). A track's other properties and the blocks'
    // mirror of their chain are the program's own bookkeeping; the chains
    // report their edits themselves.
    return node.hasType (displaySettingsType) || node.hasType (automataSettingsType)
        || (node.hasType (IDs::Track) && property == IDs::TrackOnOff)
        || node.hasType (IDs::PluginParameter);
}

bool AudioMediator::hasUnsavedChanges()
{
    if (unsavedChanges)
        return true;

    auto& tracks = getProjectTracks();

    for (int i = 0; i < tracks.getNumTrackEditors(); ++i)
        if (auto* graph = tracks.getTrackGraph (i); graph != nullptr && graph->hasEdits())
            return true;

    return false;
}

void AudioMediator::markAsSaved()
{
    unsavedChanges = false;
    auto& tracks = getProjectTracks();

    for (int i = 0; i < tracks.getNumTrackEditors(); ++i)
        if (auto* graph = tracks.getTrackGraph (i))
            graph->forgetEdits();
}

void AudioMediator::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (isSavedWork (child))
        unsavedChanges = true;

    const bool container = child.hasType (gesturesType) && parent == projectTree;

    if (! container && ! Gesture::isGestureState (child))
        return;

    beginBulkChange (false);

    // A whole "Gestures" container coming back (undo or redo) brings its gestures.
    if (container)
    {
        for (auto node : child)
            valueTreeChildAdded (child, node);
    }
    else
    {
        markUndoStepStart();

        if (! isKnownGestureNode (child))
        {
            auto* gesture = new Gesture (child);
            registerGesture (gesture);
            setSelectedGesture (gesture);
            shownInBulk.add (gesture);
            gesturesChanged = true;
        }
    }

    endBulkChange (false);
}

void AudioMediator::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (isSavedWork (parent) || isSavedWork (child))
        unsavedChanges = true;

    const bool container = child.hasType (gesturesType) && parent == projectTree;

    if (! container && ! Gesture::isGestureState (child))
        return;

    beginBulkChange (false);

    if (container)
    {
        for (auto node : child)
            valueTreeChildRemoved (child, node, 0);
    }
    else
    {
        markUndoStepStart();

        // A gesture whose node names no UUID of its own notices by itself
        // (gestureNodeMoved).
        if (auto* gesture = findGestureOwning (child))
            retireGesture (gesture, false);
    }

    endBulkChange (false);
}

void AudioMediator::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (isSavedWork (node, property))
        unsavedChanges = true;

    // A gesture moved or resized (by hand, by undo or redo): the gestures
    // that sound together may have changed.
    if ((property == IDs::CueTime || property == IDs::CueLength) && Gesture::isGestureState (node))
        lateWork->recountOverlapLater();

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
        auto track = findNumbered (getTracksTree(), IDs::Track, IDs::TrackNumber, getSelectedTrack());

        if (track.isValid())
            track.setProperty (IDs::TrackOnOff, value, nullptr);
    }
    else if (name == IDs::TrackNumber.toString())
    {
        getTracksTree().setProperty (IDs::SelectedTrack, value, nullptr);
    }
}

int AudioMediator::getSelectedTrack() const
{
    return projectTree.getChildWithName (projectSettingsType).getChildWithName (IDs::Tracks).getProperty (IDs::SelectedTrack, 0);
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
