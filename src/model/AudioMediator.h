#pragma once

#include "engine/RealtimeList.h"
#include "model/AssetReference.h"
#include "model/DisplaySettings.h"
#include "model/Gesture.h"
#include "model/PitchLimits.h"
#include "model/PluginParamCurveID.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class AudioMosaic;
class ParamEnvelopeEditor;
class PlayerTrackChains;
class ProjectTracks;
class SoundsPlayer;

/**
    The project model's centre: the project tree and its undo history, the
    gestures with the selected one, the plug-in parameter curves with the
    selected one, the tracks' nodes, the cache of analysed samples (one per
    sound file, shared by reference count) with the "Analysis" thread pool, the
    sound selected in the side bar, a click-suppression flag for the canvases,
    and the project and automata-settings files.

    It listens to its own tree, so that "Gesture" nodes added or removed by undo,
    redo or other parts create or delete their Gesture objects, and cuts the
    undo history into transactions every 500 ms unless a mouse button is held.
    Every structural change ends with a change message.

    Tree shape: root "Quilltone" with "ProjectSettings" ("DisplaySettings",
    "AutomataSettings", "Tracks") and "Gestures". Gesture nodes and gesture edits
    go through the undo manager; settings, tracks and plug-in nodes do not and
    are never undone.

    Large projects. Every lookup of a gesture (by UUID, by name, by group, by
    node) goes through indexes kept in step with the list, so that none of
    them grows with the number of gestures. Operations on many gestures at once
    (a load, clearing, deleting or duplicating several, an automata launch,
    and the undo and redo of each) run as one bulk change (BulkChange): the
    player publishes its voice lists once, views hear of the change once
    (GestureListener), and the operation is one undo step whose undo and redo
    are again one bulk change.

    Everything runs on the message thread, except the player's walk over the
    curve list (getParamEnvelopeEditors) on the audio thread: see there.
*/
class AudioMediator : public juce::ChangeBroadcaster,
                      public juce::ValueTree::Listener,
                      public juce::Timer
{
public:
    using AudioMosaicPtr = juce::ReferenceCountedObjectPtr<AudioMosaic>;

    /** Names outside the data-model identifiers: the root and its containers. */
    static inline const juce::Identifier rootType { "Quilltone" };
    static inline const juce::Identifier projectSettingsType { "ProjectSettings" };
    static inline const juce::Identifier displaySettingsType { "DisplaySettings" };
    static inline const juce::Identifier automataSettingsType { "AutomataSettings" };
    static inline const juce::Identifier gesturesType { "Gestures" };

    /** The pitch limits of the canvases, in midics: 50 Hz and 2000 Hz. */
    static constexpr float lowestMidics = PitchLimits::lowestMidics;
    static constexpr float highestMidics = PitchLimits::highestMidics;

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

    /** The gestures, in creation order. */
    juce::OwnedArray<Gesture>& getGestures();
    juce::ThreadPool& getThreadPool() noexcept { return threadPool; }

    AssetReference getSelectedSound() const { return selectedSound; }
    void setSelectedSound (const AssetReference& sound) { selectedSound = sound; }

    bool shouldIgnoreNextClick() const noexcept { return ignoreNextClick; }
    void setIgnoreNextClick (bool shouldIgnore) noexcept { ignoreNextClick = shouldIgnore; }

    /** What a canvas's press asks first: true when the press is to be ignored,
        which uses up the flag. */
    bool takeIgnoredClick() noexcept { return std::exchange (ignoreNextClick, false); }

    //==============================================================================
    /** A gesture from a pen stroke ((time in seconds, pitch in midics) points, in
        drawing order): an oscillator gesture for a synthesis-library sound, else
        a resynthesis gesture over the sound's shared analysed sample. Returns the
        new gesture (owned here), or null when the sound does not exist, cannot
        be read (the user is told, see confirmSoundCanBeUsed()) or the stroke
        has no point. The caller puts it on the canvas. */
    Gesture* createGestureFromDrawing (const AssetReference& sound, const juce::Array<juce::Point<float>>& points);

    /** A gesture that plays a whole sound from a start time; null, with the
        user told, when the sound cannot be used (confirmSoundCanBeUsed()). */
    Gesture* createGestureFromSound (const AssetReference& sound, float startTime);

    /** The shared analysed sample of a sound, created and analysed on first
        demand. When its analysis ends failed, or with less than the file's
        header promised, the user is told (showMessage), naming the file. */
    AudioMosaicPtr getAudioMosaic (const juce::String& assetPath);

    /** Whether a sound can be used: it exists and, unless it is a file of the
        synthesis library, holds sound (neither a sample of it that failed nor
        a file that reads as nothing). A failure says why, naming the file. */
    juce::Result checkSound (const AssetReference& sound);

    /** checkSound(), telling the user (showMessage) when the sound cannot be
        used. The side bar's preview and the drops on gestures ask this before
        they use a sound; the gesture operations above ask it themselves. */
    bool confirmSoundCanBeUsed (const AssetReference& sound);

    /** The number of analysed samples in the cache. */
    int getNumCachedSamples() const noexcept { return sampleCache.size(); }

    //==============================================================================
    void setSelectedGesture (Gesture* gesture);
    Gesture* getSelectedGesture() const { return selectedGesture.get(); }
    void selectGestureByUuid (const juce::Uuid& uuid);
    int getSelectedGestureGroup() const;

    /** Removes the selected gesture's node (undoably); its object goes with it. */
    void deleteSelectedGesture();

    /** Removes the nodes of these gestures (a group, a lasso selection) as one
        undo step; their objects go with them. Gestures not in the list are
        skipped. */
    void deleteGestures (const juce::Array<Gesture*>& toDelete);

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
        the drop time and the pitches move by (drop pitch − that member's centre);
        a drop pitch below 0 keeps the pitches. Copies that would end past the
        end of the time axis start earlier, together. */
    std::vector<Gesture*> duplicateGroupAt (int group, juce::Point<float> dropPoint);

    /** Adds copies of copied gesture nodes (taken earlier, whether or not their
        gestures still exist) as one undo step, their times moved together so
        that the earliest starts at startSeconds (earlier when the last would
        end past the end of the time axis), their pitches kept. Copies of
        one group go into one new group; ungrouped ones stay ungrouped. The
        first copy becomes the selected gesture. Returns the copies. */
    std::vector<Gesture*> pasteGestures (const std::vector<juce::ValueTree>& copied, double startSeconds);

    /** Recomputes the largest number of gestures that sound at one time (never
        below 1) and hands it to the player. */
    void updateMaxOverlappingGestures();
    int getMaxOverlappingGestures() const noexcept { return maxOverlappingGestures; }

    /** The earliest start time of any gesture, in seconds; 0 when there are none. */
    float getEarliestGestureTime() const;

    void addGesture (Gesture* gesture);
    void removeGesture (Gesture* gesture);

    /** Told on the message thread just before a gesture object is deleted
        (removed, cleared, undone), so that whatever reads it from another
        thread, such as the side bar's preview, lets go of it first. */
    class GestureDeletionListener
    {
    public:
        virtual ~GestureDeletionListener() = default;
        virtual void gestureAboutToBeDeleted (Gesture& gesture) = 0;
    };

    void addGestureDeletionListener (GestureDeletionListener* listener) { deletionListeners.add (listener); }
    void removeGestureDeletionListener (GestureDeletionListener* listener) { deletionListeners.remove (listener); }

    //==============================================================================
    // Many gestures at once

    /** Makes every gesture change until it goes out of scope one operation,
        whoever makes the changes (the mediator, the automata launch, a view
        editing "Gestures" through the undo manager): the voices reach the
        player in one publication, gestures leaving the project are deleted
        when it ends, views get one GestureListener call and one change
        message, and the changes are one undo step whose undo and redo are
        again one operation. Scopes nest; the outermost one does the work. */
    class BulkChange
    {
    public:
        explicit BulkChange (AudioMediator& m) : mediator (m) { mediator.beginBulkChange (true); }
        ~BulkChange() { mediator.endBulkChange (true); }

    private:
        AudioMediator& mediator;
        JUCE_DECLARE_NON_COPYABLE (BulkChange)
    };

    /** True while a bulk change runs: a view can leave per-gesture work to
        its GestureListener call. */
    bool isInBulkChange() const noexcept { return bulkDepth > 0; }

    /** Views of the gestures (the gesture canvas, the gesture list) hear here,
        once per operation, which gestures entered the list and which left it. */
    struct GestureListener
    {
        virtual ~GestureListener() = default;

        /** added: gestures new in the list, in list order. removed: gestures
            that left it, still alive during the call and deleted right after
            it (or a moment later): a view takes them off screen here, all in
            one pass, rather than letting each deletion search its children.
            A gesture that came and went within the operation is in neither. */
        virtual void gesturesChanged (const juce::Array<Gesture*>& added, const juce::Array<Gesture*>& removed) = 0;
    };

    void addGestureListener (GestureListener* listener) { gestureListeners.add (listener); }
    void removeGestureListener (GestureListener* listener) { gestureListeners.remove (listener); }

    /** Called by a gesture when its node's "DisplayName" or "Group" changed,
        and when its node entered or left a parent. */
    void gestureNameOrGroupChanged (Gesture& gesture);
    void gestureNodeMoved (Gesture& gesture);

    /** Called by a gesture as it is destroyed. */
    void gestureDestroyed (Gesture& gesture);

    //==============================================================================
    // Plug-in parameter curves

    using CurveList = RealtimeList<ParamEnvelopeEditor>;

    /** The curves, in creation order.

        On the message thread, getItems() lists them. On the audio thread the
        player reads them through a CurveList::Reader, which takes no lock and
        never allocates, and keeps the reader for the whole block:

            const AudioMediator::CurveList::Reader curves (mediator->getParamEnvelopeEditors());
            for (auto* curve : curves)
                apply (curve->getCurveID(), curve->getValueAt (seconds));

        A reader sees the list either before or after a change, never half
        updated, and a curve is deleted only once no reader that could see it
        is left: removing and clearing curves wait for the blocks in progress. */
    const CurveList& getParamEnvelopeEditors() const noexcept { return curves; }

    /** The curve lock: held by the two add operations while a curve is built,
        placed and selected. */
    juce::CriticalSection& getCurveLock() noexcept { return curveLock; }

    /** Switches the parameter's curve on or off (editable), or shows or hides
        it (visible), writing the curve flags ("PluginParamIsEditableByCurve",
        "PluginParamCurveIsVisible": 2 yes, 1 no) without undo. A new curve is
        flat at value with the given interpolation (0 step, 1 linear, 2 cubic),
        which the parameter's node keeps ("Interpolation") for the next load. */
    void setParamCurveState (const PluginParamCurveID& id, bool editable, bool visible, int interpolation, float value);

    /** A new flat curve, appended, shown and selected. No change message. */
    ParamEnvelopeEditor* addParamEnvelopeEditor (const PluginParamCurveID& id, int interpolation, float value);

    /** A stored curve from its "PluginParamCurvePoints" node, with the
        parameter's interpolation (0 step, 1 linear, 2 cubic), appended, shown
        and selected. No change message. */
    ParamEnvelopeEditor* addParamEnvelopeEditorFromTree (const PluginParamCurveID& id, const juce::ValueTree& curvePoints,
                                                         int interpolation = 1);

    /** Deletes the first curve with that ID (its stored points stay in the
        tree); the selection is cleared when it was selected. No change message. */
    void removeParamEnvelopeEditor (const PluginParamCurveID& id);

    /** Deletes every curve, last first, and clears the selection. No change message. */
    void clearParamEnvelopeEditors();

    /** Makes the curve the selected one (null clears): the previous one becomes
        read-only, the new one editable, and a change message follows. */
    void setSelectedParamEnvelopeEditor (ParamEnvelopeEditor* curve);
    ParamEnvelopeEditor* getSelectedParamEnvelopeEditor() const noexcept { return selectedCurve; }

    /** The index of the first curve with that ID, or -1. */
    int indexOfParamEnvelopeEditor (const PluginParamCurveID& id) const;
    ParamEnvelopeEditor* findParamEnvelopeEditor (const PluginParamCurveID& id) const;

    /** The node a curve ID addresses: the "Track" (node -1), its "PluginBlock"
        (parameter -1) or that block's "PluginParameter"; invalid when missing.
        Creates nothing. */
    juce::ValueTree getTreeForCurveID (const PluginParamCurveID& id) const;

    /** Hangs a curve's "PluginParamCurvePoints" tree (name) first under its
        parameter's node, without undo; once there it stays. Other names: nothing. */
    void addPluginParamChild (const juce::String& name, const juce::ValueTree& child, const PluginParamCurveID& id);

    //==============================================================================
    // Tracks

    /** Registers a track: a "Track" node with that "TrackNumber", unless one exists. */
    void addTrackTree (int trackNumber);

    /** The "Track" node with that number, or an invalid tree. */
    juce::ValueTree getTrackTree (int trackNumber) const;

    /** "TrackOnOff": sets it on the selected track's node (track 0 while none
        is selected); "TrackNumber": selects the track ("SelectedTrack" of
        "Tracks"). Without undo; other names: nothing. */
    void setTrackSetting (const juce::String& name, const juce::var& value);

    /** The selected track ("SelectedTrack" of "Tracks"; 0 while none is
        selected): the one the tracks window shows unveiled and gestures are
        assigned to from their menu. Creates no node. */
    int getSelectedTrack() const;

    /** Switches a track's sound on or off: "TrackOnOff" on that track's own
        node (without undo), which the track's chain follows at once. A track
        without a node changes nothing. */
    void setTrackOnOff (int trackNumber, bool on);

    /** Whether the track's node says it sounds ("TrackOnOff"; on when absent). */
    bool isTrackOn (int trackNumber) const;

    /** Mutes every track whose node says "TrackOnOff" off and lets every other
        track sound. Runs whenever a "TrackOnOff" changes and after a load. */
    void applyTrackSwitches();

    /** Who holds the project's tracks: the plug-in tracks window registers
        itself while it exists (null unregisters); otherwise the player's tracks
        are used directly. */
    void setProjectTracks (ProjectTracks* tracks) noexcept { projectTracks = tracks; }
    ProjectTracks& getProjectTracks();

    //==============================================================================
    // Files

    /** Writes the project file (".qltxml"). The old file stays whole when this
        fails; a failure is shown to the user and returned. */
    juce::Result saveProject (const juce::File& file);

    /** Replaces the open project by the project file. The file is read,
        checked and repaired first: one that cannot be loaded leaves the open
        project as it was, and the failure is shown and returned. What had to
        be repaired is shown as a warning. */
    juce::Result loadProject (const juce::File& file);

    /** Reads an automata-settings file (".aqltxml") and hands its tree to the
        automata panel; the tree stays available through
        getLoadedAutomataSettings. A file that cannot be read changes nothing;
        the failure is shown and returned. */
    juce::Result loadAutomataSettings (const juce::File& file);

    /** The tree of the automata-settings file read last (invalid before). */
    juce::ValueTree getLoadedAutomataSettings() const { return loadedAutomataSettings; }

    /** The display settings of the project loaded last (the defaults before). */
    const DisplaySettings& getLoadedDisplaySettings() const noexcept { return loadedDisplaySettings; }
    void setLoadedDisplaySettings (const DisplaySettings& settings) { loadedDisplaySettings = settings; }

    /** True when anything the project file keeps was changed since the
        project was last opened, saved or emptied: a gesture, a parameter
        curve or a curve's settings, a track switched on or off, the display
        or automata settings (the tree's changes), or a track's plug-in chain
        (AudioTrackGraph::hasEdits). What the program writes as it builds a
        project (its tracks, the chains' "PluginBlock" mirrors, the selected
        track) does not count, nor does the project file's "Version". */
    bool hasUnsavedChanges();

    /** Takes the project as saved as it stands (after it was emptied, say). */
    void markAsSaved();

    /** Shows a message to the user: an asynchronous alert window, or standard
        error without a display. Tests and hosts may replace it. */
    std::function<void (const juce::String& title, const juce::String& message)> showMessage;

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
    ParamEnvelopeEditor* appendCurve (std::unique_ptr<ParamEnvelopeEditor> curve);
    void showCurveOnCanvas (ParamEnvelopeEditor* curve);
    void tellUserAboutFile (const juce::String& title, const juce::String& text, const juce::File& file,
                            const juce::String& details);
    void appendGesture (Gesture* gesture);
    void deleteGesture (Gesture* gesture);
    void deleteAllGestures();
    void showOnCanvas (Gesture* gesture);

    /** Takes gestures about to be deleted off the canvas in one pass. */
    void takeOffCanvas (const juce::Array<Gesture*>& leaving);

    void refreshCurveViews (const juce::ValueTree& parameterNode);

    /** Whether a change at that node (a child added or removed, or one of its
        properties set) changes what the project file keeps for the user. */
    static bool isSavedWork (const juce::ValueTree& node, const juce::Identifier& property = {});

    //==============================================================================
    // The indexes of the gesture list: one entry per gesture in the list.
    struct IndexEntry
    {
        juce::uint64 order = 0;     // increases along the list
        juce::Uuid uuid;
        juce::String name;          // as Gesture::getDisplayName() gives it
        int group = 0;
        bool inProject = false;     // its node lies in the project tree
    };

    void registerGesture (Gesture* gesture);
    void unregisterGesture (Gesture* gesture);
    void indexName (const juce::String& name);
    void unindexName (const juce::String& name);
    void indexGroup (Gesture* gesture, const IndexEntry& entry);
    void unindexGroup (const IndexEntry& entry);

    /** Gestures already in the list for a node being added: by its UUID, or
        as the gesture whose node it is. */
    bool isKnownGestureNode (const juce::ValueTree& node) const;

    /** The gestures with that UUID, in list order (normally one). */
    juce::Array<Gesture*> gesturesWithUuid (const juce::Uuid& uuid) const;

    /** The gesture whose own node this is, found through the node's "UUID". */
    Gesture* findGestureOwning (const juce::ValueTree& node) const;

    /** Takes a gesture out of the list, the indexes, the selection and the
        player; it is deleted when the bulk change ends (or, when it is taken
        out from inside its own tree callback with no bulk change around,
        a moment later). */
    void retireGesture (Gesture* gesture, bool fromItsOwnCallback);

    /** Closes up the list after gestures left it. */
    void dropRetiredFromList();

    /** Opens a bulk change; the outermost one holds the player's publishing,
        unless withPlayer is false (the player is not to be asked). */
    void beginBulkChange (bool isOperation, bool withPlayer = true);
    void endBulkChange (bool isOperation);
    void finishBulkChange();

    /** Opens the undo step of the current operation before its first gesture change. */
    void markUndoStepStart();

    struct UndoStepMarker;
    struct LateWork;

    std::unordered_map<const Gesture*, IndexEntry> gestureIndex;
    std::unordered_multimap<juce::Uuid, Gesture*> gesturesByUuid;
    std::map<int, std::map<juce::uint64, Gesture*>> gesturesByGroup;
    std::unordered_map<juce::String, int> nameUses;
    mutable std::unordered_map<juce::String, int> firstFreeSuffix;   // every suffix below it is in use
    std::vector<Gesture*> gesturesOutsideProject;
    juce::uint64 nextOrder = 0;
    int retiredInList = 0;

    int bulkDepth = 0, operationDepth = 0, replayDepth = 0, actionsAtStepStart = 0;
    bool undoStepOpen = false, gesturesChanged = false;
    SoundsPlayer* bulkPlayer = nullptr;
    juce::Array<Gesture*> addedInBulk, shownInBulk, leftForLaterInBulk;
    std::vector<Gesture*> retiredInBulk, retiredForLater;
    std::unique_ptr<LateWork> lateWork;
    juce::ListenerList<GestureListener> gestureListeners;

    juce::SharedResourcePointer<QltAssetManager> assetManager;
    juce::HashMap<juce::String, AudioMosaicPtr> sampleCache { 101 };

    /** Tells the user about a sample whose analysis ended failed or with part of its file. */
    struct SampleProblemReporter : juce::ChangeListener
    {
        explicit SampleProblemReporter (AudioMediator& m) : mediator (m) {}

        /** Starts watching a new sample (whose analysis may have ended already). */
        void watch (AudioMosaic& sample);

        /** Tells the user once per sample, when its analysis ended failed or in part. */
        void report (AudioMosaic& sample);

        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

        AudioMediator& mediator;
        juce::StringArray reported;
    };

    SampleProblemReporter sampleProblems { *this };
    juce::ThreadPool threadPool;
    juce::OwnedArray<Gesture> gestures;
    juce::ListenerList<GestureDeletionListener> deletionListeners;
    juce::WeakReference<Gesture> selectedGesture;
    juce::ValueTree projectTree { rootType };
    juce::UndoManager undoManager { undoUnits, undoTransactions };
    CurveList curves;
    ParamEnvelopeEditor* selectedCurve = nullptr;
    juce::CriticalSection curveLock;
    ProjectTracks* projectTracks = nullptr;
    std::unique_ptr<PlayerTrackChains> playerTracks;
    juce::ValueTree loadedAutomataSettings;
    DisplaySettings loadedDisplaySettings;
    AssetReference selectedSound;
    bool ignoreNextClick = false;
    bool unsavedChanges = false;
    int maxOverlappingGestures = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMediator)
};

/** The colour of a gesture group: 16 fixed colours for groups 1 to 16, orange otherwise. */
juce::Colour getGroupColour (int group);
