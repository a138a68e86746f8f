#pragma once

#include "app/TranslatedTexts.h"
#include "model/ProjectTracks.h"
#include "pluginhost/AddPluginMenu.h"
#include "pluginhost/TrackEditor.h"

/**
    The "Plugin Tracks" window: one track editor per track, stacked from top to
    bottom, in which the user edits every track's plug-in chain. Adding a track
    editor creates the track in the sound engine and its "Track" node in the
    project; the window keeps the add-plug-in menu's lists, the known-plug-in
    list on disk ("pluginList"), the selected track's graph file in its title,
    and takes files dropped on it (one ".filtergraph" file, or plug-in files,
    scanned as the plug-in list window scans them: DroppedPluginScan). Which
    track is selected the project holds ("SelectedTrack"); the editors show it.

    While it exists it is the project's holder of tracks (ProjectTracks), so
    that a project's load and save reach the tracks through their editors.
    The main content creates it once and holds it by reference count; the user
    cannot close it. Message thread only.
*/
class MixTableWindow : public juce::ReferenceCountedObject,
                       public juce::DocumentWindow,
                       public juce::ChangeListener,
                       public juce::FileDragAndDropTarget,
                       public ProjectTracks,
                       public TranslatedTexts
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MixTableWindow>;

    MixTableWindow (juce::AudioPluginFormatManager& formatManager, juce::AudioDeviceManager& deviceManager);
    ~MixTableWindow() override;

    //==============================================================================
    /** Creates the track with that number in the sound engine, its editor and
        its "Track" node. Without a sound engine nothing is created. */
    void addTrackEditor (int trackNumber) override;

    /** Removes and deletes the editor at that index and its track; an index
        that names no editor does nothing. */
    void removeTrackEditor (int index) override;

    /** The editor at that index, or null when the index names none. */
    TrackEditor* getTrackEditor (int index) const noexcept { return trackEditors[index]; }
    int getNumTrackEditors() override { return trackEditors.size(); }

    AudioTrackGraph* getTrackGraph (int index) override;
    std::unique_ptr<juce::XmlElement> createMixerSettingsXml (int trackIndex) override;
    void deleteAllBlocks (int index) override;
    void refreshCurveToggles (int trackNumber, int nodeID) override;

    /** Moves and shrinks the window as little as needed to lie whole on the
        display it is nearest to (a stored place or a set size may not fit
        the screen it opens on). */
    void keepOnScreen();

    /** Makes the track of the editor at that index the project's selected
        track ("SelectedTrack"), which every editor's veil follows; an index
        that names no editor does nothing. */
    void setSelectedTrack (int index);

    /** The index of the editor of the project's selected track, -1 when no
        editor shows it (the project selects a track that has none). */
    int getSelectedTrack() const;

    /** The chain editors' add-plug-in menu and the plug-in of one of its items. */
    void fillAddPluginMenu (juce::PopupMenu& menu);
    juce::PluginDescription getDescriptionForMenuId (int menuId) const;

    //==============================================================================
    void resized() override;
    void closeButtonPressed() override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The title in the current language. */
    void updateTexts() override { refreshTitle(); }

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override {}
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The most plug-ins one drop of plug-in files adds. */
    static constexpr int maxPluginsPerDrop = 5;

    /** Shows a warning to the user (an asynchronous alert; tests replace it). */
    std::function<void (const juce::String& title, const juce::String& message)> showWarning;

    /** What keeping a chain's changes asks the user: modal windows, which
        tests replace. */
    struct ChainQuestions
    {
        enum class Answer { save, discard, cancel };

        /** Save the changes of the chain of that name, throw them away, or keep the chain? */
        std::function<Answer (const juce::String& chainName)> saveChanges;

        /** The save box, starting on the file suggested; an empty File when cancelled. */
        std::function<juce::File (const juce::File& suggested)> chooseFile;

        /** Replace that existing file? */
        std::function<bool (const juce::File& file)> confirmReplace;
    };

    ChainQuestions chainQuestions;

    /** Before a chain is replaced: when it has unsaved changes, asks whether
        to save them (to its file, or to one chosen in the save box), throw
        them away or keep the chain; false to keep it. A name typed in the
        box keeps every character and gets ".filtergraph" unless it already
        ends in it; the replace question is about that final name. */
    bool settleChainChanges (AudioTrackGraph& graph);

private:
    /** The window's content: the editors in a column, sharing the height. */
    class FlexBoxContainer : public juce::Component
    {
    public:
        FlexBoxContainer() { flexBox.flexDirection = juce::FlexBox::Direction::column; }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::lightcyan); }
        void resized() override { flexBox.performLayout (getLocalBounds()); }

        juce::FlexBox flexBox;
    };

    void refreshTitle();

    juce::KnownPluginList ownKnownPlugins;   // only while there is no sound engine
    juce::OwnedArray<TrackEditor> trackEditors;
    juce::KnownPluginList& knownPlugins;
    juce::AudioDeviceManager& deviceManager;
    juce::AudioPluginFormatManager& formatManager;
    AddPluginMenu addPluginMenu;
    FlexBoxContainer container;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixTableWindow)
};
