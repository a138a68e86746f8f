/*
 * Lists one library folder in a tree, scanned in the background, and turns the user's choice into
 * the project's selected sound. Clicks and selection changes both end in chooseEntry, which
 * updates the drag description and the model. Because the scan finishes at an unknown moment,
 * opening the first row is retried on a timer, and selectEntry reports whether the entry could be
 * selected so that its caller can try again. The list's change messages repaint the component,
 * which keeps the note for an empty library up to date.
 */
#include "app/SoundLibsFileTreeView.h"

#include "canvas/EmptyListNote.h"
#include "model/AssetReference.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"

SoundLibsFileTreeView::SoundLibsFileTreeView (QltAssetManager::Location where, AudioMediator& projectModel,
                                              const DisplaySettings& colours)
    : location (where), mediator (projectModel), frameColour (colours.colour7), rootFolder (getRootFolder (where))
{
    // Without the permission the folder is never set and the scanning thread never started, so the
    // tree stays empty.
    juce::RuntimePermissions::request (juce::RuntimePermissions::readExternalStorage, [this] (bool granted) {
        if (! granted)
            return;

        // A location without a folder shows nothing: an empty File would list the
        // current working folder.
        if (rootFolder != juce::File())
        {
            directoryList.setDirectory (rootFolder, true, true);
            fileTree.refresh();
        }

        directoryList.setFileFilter (nullptr);
        // The scan requested by setDirectory runs on this thread and makes no progress until it is
        // started.
        previewThread.startThread (juce::Thread::Priority::low);
    });

    fileTree.setColour (juce::TreeView::backgroundColourId, colours.colour3);
    fileTree.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, colours.colour7.withAlpha (0.45f));
    fileTree.setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colours::white);
    addAndMakeVisible (fileTree);
    fileTree.addListener (this);
    fileTree.setDragAndDropDescription (initialDragDescription);
    directoryList.addChangeListener (this);
}

SoundLibsFileTreeView::~SoundLibsFileTreeView()
{
    // The timer and the listeners go first, so nothing calls back into this object while it waits
    // for the thread.
    stopTimer();
    directoryList.removeChangeListener (this);
    fileTree.removeListener (this);
    // Waited for however long a busy machine keeps it from a processor: the
    // framework kills a thread that outlives a time limit, and a thread
    // killed so ends the program.
    previewThread.stopThread (-1);
}

juce::File SoundLibsFileTreeView::getRootFolder (QltAssetManager::Location location)
{
    switch (location)
    {
        case QltAssetManager::FactorySounds:  return QltAssetManager::getFactorySoundsDirectory();
        case QltAssetManager::SynthesisLib:   return QltAssetManager::getSynthesisLibraryDirectory();
        case QltAssetManager::RecordedSounds: return QltAssetManager::getRecordedSoundsDirectory();
        case QltAssetManager::UserSounds:     return QltAssetManager::getUserSoundsDirectory();
        case QltAssetManager::Absolute:
        case QltAssetManager::ProjectFiles:
        case QltAssetManager::Documentation:
        default:                              return {};
    }
}

AssetReference SoundLibsFileTreeView::makeAssetReference (QltAssetManager::Location location, const juce::File& entry)
{
    // The entry Birds/a.wav below the root gives "Birds/a.wav" on every platform: where the
    // relative path comes with backslashes, they are replaced, so a stored reference does not
    // depend on the system.
    return { entry.getRelativePathFrom (getRootFolder (location)).replaceCharacter ('\\', '/'), location };
}

void SoundLibsFileTreeView::refresh()
{
    directoryList.refresh();
}

bool SoundLibsFileTreeView::selectEntry (const juce::File& entry)
{
    // The tree does not return whether it found the entry, so the selection is read back and
    // compared.
    fileTree.setSelectedFile (entry);
    return fileTree.getSelectedFile() == entry;
}

void SoundLibsFileTreeView::openFirstRowWhenListed()
{
    firstRowAttemptsLeft = 100;
    // Called directly, so a row that is already listed opens at once instead of after the first
    // 100 ms.
    timerCallback();
}

void SoundLibsFileTreeView::timerCallback()
{
    if (auto* item = fileTree.getItemOnRow (0))
    {
        item->setOpen (true);
        // The decrement below turns this 0 into -1, which takes the branch that stops the timer.
        firstRowAttemptsLeft = 0;
    }

    if (--firstRowAttemptsLeft > 0)
        startTimer (100);
    else
        stopTimer();
}

void SoundLibsFileTreeView::selectionChanged()
{
    chooseEntry (fileTree.getSelectedFile());
}

void SoundLibsFileTreeView::chooseEntry (const juce::File& entry)
{
    // A cleared selection arrives as an empty File; ignoring it keeps the sound chosen before, as
    // does an entry deleted since the scan.
    if (entry == juce::File() || ! entry.exists())
        return;

    fileTree.setDragAndDropDescription (entry.getFullPathName());
    mediator.setSelectedSound (makeAssetReference (location, entry));
}

void SoundLibsFileTreeView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (105, 105, 105).withAlpha (0.6f));
    g.setColour (frameColour);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 5.0f, 5.0f);
}

juce::String SoundLibsFileTreeView::getEmptyText() const
{
    // Silent during a scan, so a library that is still being read is not called empty. Folders
    // count as entries too.
    if (directoryList.getNumFiles() > 0 || directoryList.isStillLoading())
        return {};

    return location == QltAssetManager::RecordedSounds ? TRANS ("No recordings yet: press REC to record a sound.")
                                                       : TRANS ("This library is empty.");
}

void SoundLibsFileTreeView::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children because the tree fills its own background and would cover a note
    // drawn in paint().
    paintEmptyListNote (g, getLocalBounds(), getEmptyText());
}

void SoundLibsFileTreeView::resized()
{
    // The margin leaves the frame drawn in paint() visible around the tree.
    fileTree.setBounds (getLocalBounds().reduced (4));
}
