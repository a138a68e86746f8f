#pragma once

#include "model/QltAssetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AudioMediator;
struct DisplaySettings;

/**
    One sound library of the side bar: the folder of an asset location shown as
    a tree of folders and files. Selecting or clicking an entry makes it the
    project's selected sound (the pen draws with it, the preview plays it),
    and an entry dragged out of the tree carries its full path, for the
    canvases to drop.

    Threads: the folder is scanned on the tree's own "audio file preview"
    thread; everything else, selection included, runs on the message thread.
*/
class SoundLibsFileTreeView : public juce::Component,
                              public juce::DragAndDropContainer,
                              public juce::FileBrowserListener,
                              private juce::ChangeListener,
                              private juce::Timer
{
public:
    /** The drag description of a tree in which nothing was selected yet. */
    static inline const juce::String initialDragDescription { "Dragged from FileTreeView" };

    SoundLibsFileTreeView (QltAssetManager::Location location, AudioMediator& mediator, const DisplaySettings& colours);
    ~SoundLibsFileTreeView() override;

    /** The folder a location's library shows: the factory sounds, the synthesis
        library, or the user's recorded or own sounds; none for other locations. */
    static juce::File getRootFolder (QltAssetManager::Location location);

    /** The asset an entry of a library stands for: its path relative to the
        library's folder, with "/" between folders. */
    static AssetReference makeAssetReference (QltAssetManager::Location location, const juce::File& entry);

    QltAssetManager::Location getLocation() const noexcept { return location; }
    juce::File getRootFolder() const { return rootFolder; }
    juce::FileTreeComponent& getFileTree() noexcept { return fileTree; }
    juce::DirectoryContentsList& getDirectoryList() noexcept { return directoryList; }

    /** Scans the folder again (after a recording was added, say). */
    void refresh();

    /** Selects an entry of the tree, as a click does (opening the folders above
        it); false when the tree does not list it (yet). */
    bool selectEntry (const juce::File& entry);

    /** What a click on an entry does, also on the one already highlighted: it
        becomes the project's selected sound (the pen's and the automata's)
        and what a drag out of the tree carries. Each library keeps its own
        highlight, so a click on the highlighted entry of one tab must take
        the pen back from the sound chosen meanwhile in another. */
    void chooseEntry (const juce::File& entry);

    /** Opens the folder on the tree's first row as soon as the scan has listed
        it (the folder is scanned on another thread); gives up after 10 s. */
    void openFirstRowWhenListed();

    //==============================================================================
    void selectionChanged() override;
    void fileClicked (const juce::File& entry, const juce::MouseEvent&) override { chooseEntry (entry); }
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** What an empty library says in its place, or nothing while it lists something. */
    juce::String getEmptyText() const;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    QltAssetManager::Location location;
    AudioMediator& mediator;
    juce::Colour frameColour;
    juce::TimeSliceThread previewThread { "audio file preview" };
    juce::DirectoryContentsList directoryList { nullptr, previewThread };
    juce::FileTreeComponent fileTree { directoryList };
    juce::File rootFolder;
    int firstRowAttemptsLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundLibsFileTreeView)
};
