#pragma once

#include "model/AssetReference.h"
#include "model/Envelope.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class AudioMediator;
class AudioMosaic;
class DisplayGestures;
class EnvelopeEditor;
class GestureAudioSource;

/**
    One drawn gesture: the mirror of one "Gesture" node of the project tree and
    the component that shows it on the gesture canvas.

    Model side: start time, duration and pitch range (atomics, read by the
    player on the audio thread), the pitch envelope (x 0..1 over the duration,
    y 0..1 over [MinMidics, MaxMidics]) and the amplitude envelope (x 0..1, y a
    gain 0..1), the sound (an analysed sample for resynthesis gestures, a
    synthesis-library file for oscillator gestures), the synthesis method, the
    track, the group and the display name. Every edit of the node goes through
    the project's undo manager.

    Each gesture owns two envelope editors and a resize border (its children),
    holds a shared reference to its analysed sample, and creates its voice,
    which it hands to the player; the player owns the voice from then on. The
    editing children are made the first time the gesture is pointed at,
    selected or asked for them: until then the gesture draws its pitch curve
    itself, as the read-only editor would, so that a project of thousands of
    gestures does not build (and, when deleted, undone or redone, destroy)
    thousands of components that nobody has touched.

    The node is shared with the project tree, never copied. The mediator
    creates and deletes gestures as their nodes come and go.
*/
class Gesture : public juce::Component,
                public juce::DragAndDropTarget,
                public juce::ChangeListener,
                public juce::ValueTree::Listener
{
public:
    using AudioMosaicPtr = juce::ReferenceCountedObjectPtr<AudioMosaic>;
    using Stroke = juce::Array<juce::Point<float>>;
    using EnvelopeType = Envelope<double, double>;

    /** Values of "GestureSynthMethod". */
    static const juce::String basicOscillator;     // "BasicOscillator"
    static const juce::String resynthFromSample;   // "ResynthFromSampleV2"

    /** The shortest duration a gesture may have, in seconds: a stroke drawn
        straight up or down still gets a playable length. */
    static constexpr double minimumDuration = 0.01;

    /** The narrowest pitch range a drawn gesture gets, in midics. */
    static constexpr double minimumPitchRange = 3.0;

    //==============================================================================
    /** A gesture for a stored node (a loaded project, undo or redo, a copy). */
    explicit Gesture (const juce::ValueTree& gestureNode);

    /** An oscillator gesture from a pen stroke: synthesisFilePath is relative to
        the synthesis library (for instance "Basic/Sine.txt"); the stroke's
        points are (time in seconds, pitch in midics), in drawing order. */
    Gesture (const juce::String& synthesisFilePath, const Stroke& stroke);

    /** A resynthesis gesture from a pen stroke over an analysed sample. */
    Gesture (AudioMosaicPtr sample, const Stroke& stroke);

    /** A gesture that plays a whole sample from a start time. */
    Gesture (AudioMosaicPtr sample, double cueTime);

    ~Gesture() override;

    //==============================================================================
    juce::ValueTree getState() const { return state; }
    const juce::ValueTree& getStateReference() const noexcept { return state; }
    juce::Uuid getUuid() const { return uuid; }

    juce::String getDisplayName() const;
    void setDisplayName (const juce::String& name);

    int getGroup() const;
    void setGroup (int group);

    juce::String getOriginalFile() const;
    juce::String getSynthMethod() const { return synthMethod; }

    /** Start time and duration in seconds (safe on the audio thread). */
    double getCueTime() const noexcept { return cueTime.load(); }
    double getCueLength() const noexcept { return cueLength.load(); }
    double getMinMidics() const noexcept { return minMidics.load(); }
    double getMaxMidics() const noexcept { return maxMidics.load(); }

    /** (CueTime, MinMidics, CueLength, MaxMidics − MinMidics): seconds × midics. */
    juce::Rectangle<float> getRealBounds() const;
    double getCentreMidics() const;

    /** Pitch in midics and gain at a time normalised over the duration (safe on
        the audio thread; no allocation). */
    double getPitchAt (double normalisedTime) const;
    double getAmplitudeAt (double normalisedTime) const;

    /** The audio thread's forms of getPitchAt() and getAmplitudeAt(): they never
        wait for an edit in progress; false means "not now", with the results
        left alone. */
    bool tryGetPitchAt (double normalisedTime, double& pitch) const;
    bool tryGetAmplitudeAt (double normalisedTime, double& amplitude) const;

    EnvelopeType& getPitchEnvelope() noexcept { return pitchEnvelope; }
    EnvelopeType& getAmplitudeEnvelope() noexcept { return amplitudeEnvelope; }
    /** The envelope editors, made on first demand. */
    EnvelopeEditor* getPitchEditor();
    EnvelopeEditor* getAmplitudeEditor();

    /** Whether the editors and the border have been made. */
    bool hasEditingParts() const noexcept { return border != nullptr; }

    AudioMosaicPtr getAudioMosaic() const;
    void setAudioMosaic (AudioMosaicPtr sample);

    /** The highest pitch of the analysed sample in midics; 0 without a sample. */
    float getSampleHighestMidics() const;

    /** The gesture's voice, owned by the player; null once it is gone. */
    GestureAudioSource* getVoice() const;

    int getAssignedTrack() const noexcept { return assignedTrack; }

    /** Sets the member only (the player calls it after moving the voice). */
    void setAssignedTrack (int track) noexcept { assignedTrack = track; }

    /** Moves the voices of the canvas's lasso selection (or of this gesture when
        that is empty) to the track and writes their "AssignedTrack". A track
        the player does not have is refused: nothing changes, false. */
    bool assignToTrack (int track);

    /** Moves this gesture's voice alone to the track and writes its "AssignedTrack". */
    void moveToTrack (int track);

    void select();
    void deselect();
    bool isSelected() const noexcept { return selected; }

    /** Moves the gesture in the tree (with undo). */
    void moveBy (double deltaSeconds, double deltaMidics);

    /** A deep copy of the node with a new "UUID" and a unique "DisplayName";
        "CueTime" = cueTime when cueTime >= 0; the pitch range centred on
        centreMidics (width kept) when centreMidics >= 0. */
    juce::ValueTree createDuplicateState (double cueTime, double centreMidics) const;

    /** The same for any gesture node (a copied one whose gesture may be gone);
        the name is made unique among the mediator's gestures when there is one. */
    static juce::ValueTree duplicateState (const juce::ValueTree& node, double cueTime, double centreMidics,
                                           AudioMediator* mediator);

    /** Rebuilds the pitch curve (and the duration and range) from the sample's
        analysis; requires a sample. */
    void buildPitchCurveFromSample();

    /** Builds the missing curves from the sample and places the component. */
    void refreshFromSample();

    /** Stops following the node and the sample: the mediator calls it as the
        gesture leaves the project, before it is deleted. */
    void detachFromNode();

    //==============================================================================
    // Component side: the gesture on the gesture canvas.

    /** Pixels around the time/pitch rectangle on every side. */
    static constexpr int margin = 10;

    /** Places the component over its time span and pitch range on the gesture
        canvas; without the canvas as parent it only repaints. */
    void updateBounds();

    /** The gesture canvas this gesture is shown on, or null. */
    DisplayGestures* getCanvas() const;

    void setLassoSelected();
    void clearLassoSelected();
    bool isLassoSelected() const noexcept { return lassoSelected; }
    bool isHovered() const noexcept { return hovered; }

    /** The gestures a drag of this one moves: the canvas's lasso selection when
        this gesture is in it, else its whole group, else itself. */
    juce::Array<Gesture*> getGesturesMovingWith() const;

    /** Moves those gestures in the tree (with undo) so that this one starts
        where its component now stands on the canvas, its lowest pitch where
        the component's bottom stands; the others by the same amounts. In
        time they stop together at the ends of the time axis. */
    void moveToComponentPosition();

    /** The items of the gesture's menu. */
    enum MenuItem
    {
        createGroupItem = 1,   // "Create Group with selected Gestures"
        breakGroupItem,        // "Break selected group"
        editItem,              // "Edit this gesture"
        assignToTrackItem      // "Assign to currently selected Track"
    };

    /** The menu of a right-button press (with the track item) or of a release
        after Ctrl (without it). */
    juce::PopupMenu createMenu (bool withTrackItem) const;

    /** What a menu item does; track is the track selected when the menu opened. */
    void performMenuItem (int item, int track);

    /** The lasso selection's ungrouped gestures into the first unused group
        (with undo); gestures already in a group stay there. */
    void createGroupWithLassoSelection();

    /** Every gesture of this gesture's group out of it (with undo). */
    void breakGroup();

    /** The duration a component width stands for: the width less its
        margins, in seconds of the canvas, never less than one pixel's worth
        nor reaching past the end of the time axis; the current duration
        without a canvas. */
    double getDurationForWidth (int width) const;

    /** The widest the component may be made on its canvas: the width at
        which the gesture ends at the end of the time axis. */
    int getWidestWidth() const;

    /** The library sound a drag describes: the full path of a regular audio
        file inside the factory, user or recorded sounds folder, as a
        reference relative to that folder. False for anything else. */
    static bool findLibrarySound (const juce::String& description, AssetReference& sound);

    /** Makes the gesture play a library sound (with undo): the sound's
        location and path, and the resynthesis method. */
    void setSound (const AssetReference& sound);

    //==============================================================================
    static bool isGestureState (const juce::ValueTree& node);
    static juce::String getUuidOf (const juce::ValueTree& node);

    /** The UUID a text names, read as juce::Uuid reads it (hex digits in pairs,
        anything else skipped, zeros for what is missing) but without
        allocating: every node of a large project is read this way. */
    static juce::Uuid uuidFromText (const juce::String& text);
    static int getGroupOf (const juce::ValueTree& node);
    static juce::String getDisplayNameOf (const juce::ValueTree& node);

    /** "OriginalLocation" of a stored node as an asset location ("Factory" 1,
        "User" 2, "Recorded" 3, anything else 0). */
    static QltAssetManager::Location getLocationOf (const juce::ValueTree& node);

    /** The display name a sound path suggests: its file name without extension. */
    static juce::String makeBaseName (const juce::String& relativePath);

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree& node) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void resized() override;

    /** Only sound files of the libraries may be dropped on a gesture. */
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** The resize handle on the right edge; its release reports a new
        duration. The gesture keeps at least one pixel between its margins. */
    class BroadcastingBorder : public juce::ResizableBorderComponent,
                               public juce::ChangeBroadcaster
    {
    public:
        explicit BroadcastingBorder (juce::Component* target);
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        /** The gesture's width when the border was pressed and released last. */
        int getWidthAtPress() const noexcept { return widthAtPress; }
        int getWidthAtRelease() const noexcept { return widthAtRelease; }

    private:
        juce::ComponentBoundsConstrainer constrainer;
        int widthAtPress = 0, widthAtRelease = 0;
    };

private:
    enum class Kind { stored, drawn, sampleAtTime };

    Gesture();
    void buildFromStroke (const Stroke& stroke);
    void loadFromState();
    void convertLegacyDrawnValues();
    void setUp (Kind kind, const juce::String& fallbackPath);
    void createVoice();
    void writeEnvelope (EnvelopeType& envelope, const juce::Identifier& childType);
    void writeDuration (double seconds);
    void setMirrors (double time, double length, double low, double high);

    /** The voice keeps its own copy of the start time and duration. */
    void handSpanToVoice();
    void startListeningToSample();
    void stopListeningToSample();
    bool hasAnalysedSample() const;

    /** Re-reads the envelope whose child of the node the given node lies in (or is);
        false when it is in neither or the envelope is writing it. */
    bool readEnvelopeContaining (const juce::ValueTree& node);

    /** The project's undo manager, or null when there is no project model or it
        is undoing or redoing (writes made then are part of that step). */
    static juce::UndoManager* undoManager();

    juce::ValueTree getOrCreateChild (const juce::Identifier& type);

    juce::ValueTree state;
    juce::Uuid uuid;
    std::atomic<double> cueTime { 0.0 }, cueLength { 0.0 }, minMidics { 0.0 }, maxMidics { 0.0 };
    EnvelopeType pitchEnvelope { 1 }, amplitudeEnvelope { 1 };
    double timeStretch = 1.0;
    std::unique_ptr<EnvelopeEditor> pitchEditor, amplitudeEditor;
    AudioMosaicPtr audioMosaic;
    juce::String synthMethod;
    juce::WeakReference<GestureAudioSource> voice;
    std::unique_ptr<GestureAudioSource> voiceWithoutPlayer; // only when no player exists to own it
    juce::String displayName;
    int assignedTrack = 0;
    bool selected = false;
    bool refreshing = false;

    // Component side.

    /** Follows the mouse over the gesture's children (border, editors), which
        the gesture's own enter and exit do not. */
    struct HoverWatcher : juce::MouseListener
    {
        explicit HoverWatcher (Gesture& g) : owner (g) {}
        void mouseEnter (const juce::MouseEvent&) override { owner.updateHover(); }
        void mouseExit (const juce::MouseEvent&) override { owner.updateHover(); }
        Gesture& owner;
    };

    void updateHover();
    void setHovered (bool isHovered);
    void createEditingParts();
    void paintFrameAndName (juce::Graphics&);

    static constexpr juce::uint32 pitchLineColour = 0xffffffff;    // white
    static constexpr juce::uint32 pitchPointColour = 0xffdb7093;   // pale violet red

    void showMenu (bool withTrackItem);
    void moveComponentsBy (juce::Point<int> delta);

    /** The end of an Alt-drag that moved the gesture: a copy where the press
        found it. */
    void leaveCopyBehind();

    std::unique_ptr<BroadcastingBorder> border;
    HoverWatcher hoverWatcher { *this };
    bool hovered = false, lassoSelected = false, dragHovering = false;
    bool ctrlDown = false;
    bool duplicateOnDrag = false;   // Alt was held at the press: a release that moves the gesture leaves a copy
    juce::Point<int> mouseDownPosition, lastDragPosition;
    double minMidicsAtMouseDown = 0.0;
    std::unique_ptr<juce::GlyphArrangement> nameGlyphs;   // made at the first paint: it reserves 5 kB
    juce::String nameLaidOut;
    juce::Rectangle<float> nameArea;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Gesture)
    JUCE_DECLARE_NON_COPYABLE (Gesture)
};
