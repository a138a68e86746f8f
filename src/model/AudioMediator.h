#pragma once

#include "model/AssetReference.h"
#include "model/Gesture.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <map>
#include <vector>

class AudioMosaic;

/**
    The project model's centre: the project tree and its undo history, the
    gestures with the selected one, the cache of analysed samples (one per sound
    file, shared by reference count) with the "Analysis" thread pool, the sound
    selected in the side bar and a click-suppression flag for the canvases.

    It listens to its own tree, so that "Gesture" nodes added or removed by undo,
    redo or other parts create or delete their Gesture objects, and cuts the
    undo history into transactions every 500 ms unless a mouse button is held.
    Every structural change ends with a change message.

    Tree shape: root "Quilltone" with "ProjectSettings" ("DisplaySettings",
    "AutomataSettings", "Tracks") and "Gestures". Gesture nodes and gesture edits
    go through the undo manager; settings, tracks and plug-in nodes do not and
    are never undone.

    Everything runs on the message thread.
*/
class AudioMediator : public juce::ChangeBroadcaster,
                      public juce::ValueTree::Listener,
                      public juce::Timer
{
public:
    using AudioMosaicPtr = juce::ReferenceCountedObjectPtr<AudioMosaic>;

    /** Names outside the data-model identifiers: the root and its containers. */
    static const juce::Identifier rootType;              // "Quilltone"
    static const juce::Identifier projectSettingsType;   // "ProjectSettings"
    static const juce::Identifier displaySettingsType;   // "DisplaySettings"
    static const juce::Identifier automataSettingsType;  // "AutomataSettings"
    static const juce::Identifier gesturesType;          // "Gestures"

    /** The pitch limits of the canvases, in midics: 50 Hz and 2000 Hz. */
    static constexpr float lowestMidics = 31.349958f;
    static constexpr float highestMidics = 95.213097f;

    static constexpr int undoUnits = 30000;
    static constexpr int undoTransactions = 30;

    AudioMediator();
    ~AudioMediator() override;

    //==============================================================================
    juce::ValueTree& getProjectTree() noexcept { return projectTree; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    /** The root's "Gestures" child, created through the undo manager when missing. */
    juce::ValueTree getGesturesTree();

    /** "ProjectSettings"/"DisplaySettings", each created (without undo) when missing. */
    juce::ValueTree getDisplaySettingsTree();
    void setDisplaySetting (const juce::String& name, const juce::var& value);

    /** "ProjectSettings"/"AutomataSettings", each created (without undo) when missing. */
    juce::ValueTree getAutomataSettingsTree();
    void setAutomataSetting (const juce::String& name, const juce::var& value);

    /** "ProjectSettings"/"Tracks", each created (without undo) when missing. */
    juce::ValueTree getTracksTree();

    juce::OwnedArray<Gesture>& getGestures() noexcept { return gestures; }
    juce::ThreadPool& getThreadPool() noexcept { return threadPool; }

    AssetReference getSelectedSound() const { return selectedSound; }
    void setSelectedSound (const AssetReference& sound) { selectedSound = sound; }

    bool shouldIgnoreNextClick() const noexcept { return ignoreNextClick; }
    void setIgnoreNextClick (bool shouldIgnore) noexcept { ignoreNextClick = shouldIgnore; }

    //==============================================================================
    /** A gesture from a pen stroke ((time in seconds, pitch in midics) points, in
        drawing order): an oscillator gesture for a synthesis-library sound, else
        a resynthesis gesture over the sound's shared analysed sample. Returns the
        new gesture (owned here), or null when the sound does not exist or the
        stroke has no point. The caller puts it on the canvas. */
    Gesture* createGestureFromDrawing (const AssetReference& sound, const juce::Array<juce::Point<float>>& points);

    /** A gesture that plays a whole sound from a start time. */
    Gesture* createGestureFromSound (const AssetReference& sound, float startTime);

    /** The shared analysed sample of a sound, created and analysed on first demand. */
    AudioMosaicPtr getAudioMosaic (const juce::String& assetPath);

    /** The number of analysed samples in the cache. */
    int getNumCachedSamples() const noexcept { return sampleCache.size(); }

    //==============================================================================
    void setSelectedGesture (Gesture* gesture);
    Gesture* getSelectedGesture() const { return selectedGesture.get(); }
    void selectGestureByUuid (const juce::Uuid& uuid);
    int getSelectedGestureGroup() const;

    /** Removes the selected gesture's node (undoably); its object goes with it. */
    void deleteSelectedGesture();

    /** Removes every gesture node (undoably), deletes every gesture and every voice. */
    void clearGestures();

    Gesture* findGestureByUuid (const juce::Uuid& uuid) const;

    /** The name itself, or with "-1", "-2"... so that no gesture carries it. */
    juce::String makeUniqueDisplayName (const juce::String& name) const;

    /** The smallest group number 1..32 that no gesture uses; 33 when all are used. */
    int getFirstUnusedGroup() const;

    /** Group number -> indices into getGestures(), in list order (0 = no group). */
    std::map<int, std::vector<int>> getGestureIndicesByGroup() const;
    juce::Array<Gesture*> getGesturesInGroup (int group) const;

    /** Copies a whole group into a new group so that its earliest member starts at
        the drop time and the pitches move by (drop pitch − that member's centre). */
    std::vector<Gesture*> duplicateGroupAt (int group, juce::Point<float> dropPoint);

    /** Recomputes the largest number of gestures that sound at one time (never
        below 1) and hands it to the player. */
    void updateMaxOverlappingGestures();
    int getMaxOverlappingGestures() const noexcept { return maxOverlappingGestures; }

    /** The earliest start time of any gesture, in seconds; 0 when there are none. */
    float getEarliestGestureTime() const;

    void addGesture (Gesture* gesture);
    void removeGesture (Gesture* gesture);

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    /** The undo-transaction tick: opens a new transaction unless a mouse button is held. */
    void timerCallback() override;

private:
    juce::ValueTree getSettingsChild (const juce::Identifier& type);
    void appendGesture (Gesture* gesture);
    void showOnCanvas (Gesture* gesture);
    void refreshCurveViews (const juce::ValueTree& parameterNode);

    juce::SharedResourcePointer<QltAssetManager> assetManager;
    juce::HashMap<juce::String, AudioMosaicPtr> sampleCache { 101 };
    juce::ThreadPool threadPool;
    juce::OwnedArray<Gesture> gestures;
    juce::WeakReference<Gesture> selectedGesture;
    juce::ValueTree projectTree { rootType };
    juce::UndoManager undoManager { undoUnits, undoTransactions };
    AssetReference selectedSound;
    bool ignoreNextClick = false;
    int maxOverlappingGestures = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMediator)
};

/** The colour of a gesture group: 16 fixed colours for groups 1 to 16, orange otherwise. */
juce::Colour getGroupColour (int group);
