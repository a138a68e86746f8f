/*
 * Joins each track's editor to its graph in the sound engine and decides what becomes of files
 * dropped on the window. The constructor registers the window with the mediator as the holder of
 * tracks, then adds tracks 0 and 1; trackEditors and the container's flex items grow and shrink
 * together, so that one index serves both. A change in a graph refreshes the title, a change in
 * the known-plug-in list is written to the user settings. A drop goes to the selected track: a
 * single graph file replaces its chain once settleChainChanges agrees, anything else passes
 * through the plug-in scan.
 */
#include "pluginhost/MixTableWindow.h"

#include "app/AppServices.h"
#include "app/FileDialogs.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "pluginhost/DroppedPluginScan.h"
#include "pluginhost/ParameterAudioProcessorEditor.h"
#include "trackgraph/InternalPluginFormat.h"
#include "trackgraph/KnownPluginsSetting.h"
#include "trackgraph/PluginCrashRecord.h"

namespace
{
// Names of values in the user settings: under a changed name, what users have already stored is no
// longer found.
const char* const windowStateKey = "mainWindowPos";
const char* const sortMethodKey = "pluginSortMethod";
const char* const deviceStateKey = "audioDeviceState";
const char* const chainExtension = ".filtergraph";

// The window binds the result to a reference and still uses it in its destructor, so the list
// returned has to outlive the window.
juce::KnownPluginList& knownPluginsOr (juce::KnownPluginList& fallback)
{
    if (auto* player = getSoundsPlayer())
        return player->getKnownPluginList();

    return fallback;
}

// Null when the program has no application properties; callers test for it and then go without
// stored values.
juce::PropertiesFile* userSettings()
{
    if (auto* properties = getApplicationProperties())
        return properties->getUserSettings();

    return nullptr;
}

std::vector<juce::PluginDescription> internalTypes()
{
    InternalPluginFormat format;
    return format.getAllTypes();
}

juce::KnownPluginList::SortMethod storedSortMethod()
{
    if (auto* settings = userSettings())
    {
        const int method = settings->getIntValue (sortMethodKey, juce::KnownPluginList::sortByFormat);

        // Checked before the cast, since the settings may hold any number: a stored 99 is outside
        // the range and gives sortByFormat, as a missing value does.
        if (method >= juce::KnownPluginList::defaultOrder && method <= juce::KnownPluginList::sortByInfoUpdateTime)
            return (juce::KnownPluginList::SortMethod) method;
    }

    return juce::KnownPluginList::sortByFormat;
}
} // namespace

//==============================================================================
MixTableWindow::MixTableWindow (juce::AudioPluginFormatManager& formats, juce::AudioDeviceManager& devices)
    : juce::DocumentWindow (TRANS ("Plugin Tracks"),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons),
      knownPlugins (knownPluginsOr (ownKnownPlugins)),
      deviceManager (devices),
      formatManager (formats),
      addPluginMenu (internalTypes(), storedSortMethod())
{
    showWarning = [] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    };

    // The framework's own wording for a document's changes, so that its
    // translations serve.
    chainQuestions.saveChanges = [] (const juce::String& chainName)
    {
        // The placeholder DCNM is part of the text looked up for translation, so the chain's name
        // is put in only afterwards. With no callback given, the box is modal and returns the
        // answer itself.
        const int answer = juce::AlertWindow::showYesNoCancelBox (
            juce::MessageBoxIconType::QuestionIcon, TRANS ("Closing document..."),
            TRANS ("Do you want to save the changes to \"DCNM\"?").replace ("DCNM", chainName),
            TRANS ("Save"), TRANS ("Discard changes"), TRANS ("Cancel"), nullptr, nullptr);
        // The box returns 1 for Save, 2 for Discard changes and 0 for Cancel; whatever is neither
        // 1 nor 2 keeps the chain.
        return answer == 1 ? ChainQuestions::Answer::save
                           : answer == 2 ? ChainQuestions::Answer::discard : ChainQuestions::Answer::cancel;
    };

    // The box's own replace question would be about the name as typed; the
    // one that counts comes once the name is fixed.
    chainQuestions.chooseFile = [] (const juce::File& suggested)
    {
        juce::FileChooser chooser (TRANS ("Save a graph"), suggested, "*.filtergraph");
        return chooser.browseForFileToSave (false) ? chooser.getResult() : juce::File();
    };

    chainQuestions.confirmReplace = [] (const juce::File& file) { return FileDialogs::askToReplace (file); };

    // The device the main content chose is kept: the stored state only opens
    // one when none is open yet.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        juce::RuntimePermissions::request (juce::RuntimePermissions::recordAudio, [this] (bool granted)
        {
            // Stays null without settings or a stored state, and the device manager then opens a
            // default device. The last argument lets it fall back to a default device too when the
            // stored one cannot be opened. Without the recording permission no input channels are
            // asked for.
            std::unique_ptr<juce::XmlElement> savedState;

            if (auto* settings = userSettings())
                savedState = settings->getXmlValue (deviceStateKey);

            deviceManager.initialise (granted ? 256 : 0, 256, savedState.get(), true);
        });
    }

    setResizable (true, false);
    setSize (1200, 400);
    setResizeLimits (400, 200, 1400, 700);
    centreWithSize (1200, 700);
    // The container is a member, so the window must not delete it; the destructor detaches it
    // again.
    setContentNonOwned (&container, false);

    if (auto* mediator = getAudioMediator())
        mediator->setProjectTracks (this);

    addTrackEditor (0);
    addTrackEditor (1);

    // A stored place replaces the centred 1200 by 700 set above. Without one the string is empty,
    // nothing is restored and that size stays. The screen check has to follow, because the stored
    // place may come from another display.
    if (auto* settings = userSettings())
        restoreWindowStateFromString (settings->getValue (windowStateKey));

    keepOnScreen();
    setVisible (true);

    if (auto* player = getSoundsPlayer())
        player->restorePluginList();

    knownPlugins.addChangeListener (this);

    // Lets the program's keyboard shortcuts work while this window has the focus.
    if (auto* commands = getCommandManager())
        addKeyListener (commands->getKeyMappings());

    // Applies to the whole process, not just to this window.
    juce::Process::setPriority (juce::Process::HighPriority);
}

MixTableWindow::~MixTableWindow()
{
    // Listeners go first, while the list and the graphs are still there, so that no change message
    // reaches a window already partly taken down.
    knownPlugins.removeChangeListener (this);

    for (auto* editor : trackEditors)
        editor->getGraph()->removeChangeListener (this);

    if (auto* settings = userSettings())
        settings->setValue (windowStateKey, getWindowStateAsString());

    // Another holder may have registered since; only this window's own registration is withdrawn.
    if (auto* mediator = getAudioMediator())
        if (&mediator->getProjectTracks() == this)
            mediator->setProjectTracks (nullptr);

    clearContentComponent();
    setMenuBar (nullptr);

    for (int i = trackEditors.size(); --i >= 0;)
    {
        // The window keeps a plain pointer to each mouse listener, so the editor is taken off
        // before it is deleted.
        removeMouseListener (trackEditors.getUnchecked (i));
        trackEditors.remove (i);
    }
}

//==============================================================================
void MixTableWindow::addTrackEditor (int trackNumber)
{
    auto* player = getSoundsPlayer();

    if (player == nullptr)
        return;

    auto* graph = player->addTrack (trackNumber);
    graph->setTrackNumber (trackNumber);

    // The track's node first: its editor finds it when it is built.
    auto* mediator = getAudioMediator();

    if (mediator != nullptr)
        mediator->addTrackTree (trackNumber);

    auto* editor = trackEditors.add (new TrackEditor (formatManager, deviceManager, knownPlugins, graph, trackNumber));

    // With true the editor also hears mouse events from the components nested in the window, not
    // only from the window itself.
    addMouseListener (editor, true);
    graph->addChangeListener (this);

    // A basis of 0 and equal growth give the editors equal heights: in a content 600 high, two get
    // 300 each. The item goes to the end, as the editor did in trackEditors, which keeps the
    // indexes of both in step.
    container.flexBox.items.add (juce::FlexItem (*editor).withFlex (0.5f, 1.0f, 0.0f));
    container.addAndMakeVisible (editor);
    // Adding a child does not lay the container out, so this is called by hand; otherwise the new
    // editor would have no size until the window is next resized.
    container.resized();

    if (mediator != nullptr)
        mediator->applyTrackSwitches();
}

void MixTableWindow::removeTrackEditor (int index)
{
    // The array gives null for an index out of range, -1 included. Other methods here rely on this
    // as well, passing getSelectedTrack() straight in.
    auto* editor = trackEditors[index];

    if (editor == nullptr)
        return;

    // Fetched before the editor is deleted, since the graph is still needed for the last step. The
    // editor goes before its track, so that it never shows a graph already removed from the
    // player.
    auto* graph = editor->getGraph();
    container.flexBox.items.remove (index);
    graph->removeChangeListener (this);
    removeMouseListener (editor);
    trackEditors.removeObject (editor);

    if (auto* player = getSoundsPlayer())
        player->removeTrack (graph);
}

AudioTrackGraph* MixTableWindow::getTrackGraph (int index)
{
    if (auto* editor = trackEditors[index])
        return editor->getGraph();

    return nullptr;
}

std::unique_ptr<juce::XmlElement> MixTableWindow::createMixerSettingsXml (int trackIndex)
{
    if (auto* graph = getTrackGraph (trackIndex))
        return graph->createXml (trackIndex);

    // A track without an editor still yields an element, an empty one, so the caller gets no null.
    return std::make_unique<juce::XmlElement> ("MixerSettingsForTrack");
}

void MixTableWindow::deleteAllBlocks (int index)
{
    if (auto* editor = trackEditors[index])
        editor->getChainEditor().deleteAllBlocks();
}

void MixTableWindow::refreshCurveToggles (int trackNumber, int nodeID)
{
    // The project may name a track that has no editor, or a node its chain lacks.
    for (auto* editor : trackEditors)
    {
        if (editor->getTrackNumber() != trackNumber)
            continue;

        // A Normal window shows the generic editor when the plug-in has none of its own.
        for (auto type : { PluginWindow::Generic, PluginWindow::Normal })
            if (auto* window = editor->getGraph()->findPluginWindow (juce::AudioProcessorGraph::NodeID ((juce::uint32) juce::jmax (0, nodeID)), type))
                if (auto* parameters = dynamic_cast<ParameterAudioProcessorEditor*> (window->getContentComponent()))
                    parameters->updateCurveToggles();
    }
}

void MixTableWindow::keepOnScreen()
{
    const auto onScreen = PluginWindow::keepOnDisplay (getBounds());

    if (onScreen != getBounds())
        setBounds (onScreen);
}

void MixTableWindow::setSelectedTrack (int index)
{
    if (auto* editor = trackEditors[index])
        editor->selectThisTrack();
}

// Gives a position in trackEditors, not a track number. The two can differ: with tracks 0 and 1,
// removing index 0 leaves track 1 at index 0.
int MixTableWindow::getSelectedTrack() const
{
    for (int i = 0; i < trackEditors.size(); ++i)
        if (trackEditors.getUnchecked (i)->isSelected())
            return i;

    return -1;
}

void MixTableWindow::fillAddPluginMenu (juce::PopupMenu& menu)
{
    addPluginMenu.fill (menu, knownPlugins, getSelectedTrack() >= 0);
}

juce::PluginDescription MixTableWindow::getDescriptionForMenuId (int menuId) const
{
    return addPluginMenu.getDescriptionForMenuId (menuId);
}

//==============================================================================
void MixTableWindow::resized()
{
    // With the native title bar (as the main content shows it) the content
    // takes the whole window.
    juce::DocumentWindow::resized();
}

void MixTableWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &knownPlugins)
    {
        if (auto xml = knownPlugins.createXml())
        {
            if (auto* settings = userSettings())
            {
                settings->setValue (KnownPluginsSetting::key, xml.get());
                // Written to disk at once, so that the list survives if the program ends abruptly.
                // The properties cannot be null here, because userSettings() got its result from
                // them.
                getApplicationProperties()->saveIfNeeded();
            }
        }

        return;
    }

    if (source != nullptr)
        refreshTitle();
}

void MixTableWindow::refreshTitle()
{
    auto title = TRANS ("Plugin Tracks");

    // With no selected track the index is -1, the editor null and the plain title stays. A chain
    // stored as "Sonata.filtergraph" gives "Sonata.filtergraph - Plugin Tracks".
    if (auto* editor = trackEditors[getSelectedTrack()])
    {
        const auto file = editor->getGraph()->getFile();

        if (file.existsAsFile())
            title = file.getFileName() + " - " + title;
    }

    setName (title);
}

// True means the caller may replace the chain. A cancelled box or a failed save gives false, so
// unsaved work is not lost.
bool MixTableWindow::settleChainChanges (AudioTrackGraph& graph)
{
    if (! graph.hasChangedSinceSaved())
        return true;

    switch (chainQuestions.saveChanges (graph.getDocumentTitle()))
    {
        case ChainQuestions::Answer::discard: return true;
        case ChainQuestions::Answer::cancel:  return false;
        case ChainQuestions::Answer::save:
        default:                              break;
    }

    if (graph.getFile().existsAsFile())
        return graph.save (false, true) == juce::FileBasedDocument::savedOk;

    // Not through the framework's save-as: it keeps a name such as "Sonata 1.5"
    // without the chain's extension and asks about the name as typed.
    const auto lastFolder = graph.getLastDocumentOpened().getParentDirectory();
    // The documents folder serves when the last one is gone or was never set. The title may hold
    // characters a file name cannot, so these are removed, and a name already taken gets a number.
    const auto folder = lastFolder.isDirectory() ? lastFolder : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    auto suggested = FileDialogs::withExtension (folder.getChildFile (juce::File::createLegalFileName (graph.getDocumentTitle())),
                                                 chainExtension)
                         .getNonexistentSibling (true);

    for (;;)
    {
        const auto chosen = chainQuestions.chooseFile (suggested);

        if (chosen == juce::File())
            return false;

        const auto file = FileDialogs::withExtension (chosen, chainExtension);

        // The question is put after the extension is added: typing "Sonata" asks about an existing
        // "Sonata.filtergraph". saveAs is therefore told not to ask again.
        if (! file.exists() || chainQuestions.confirmReplace (file))
        {
            if (graph.saveAs (file, false, false, true) != juce::FileBasedDocument::savedOk)
                return false;

            graph.setLastDocumentOpened (file);
            return true;
        }

        // Not to be replaced: back to the box, on the name to change.
        suggested = file;
    }
}

void MixTableWindow::filesDropped (const juce::StringArray& files, int x, int y)
{
    // The selected track receives the drop, even when the mouse is over another one; with none
    // selected the drop is ignored.
    auto* editor = trackEditors[getSelectedTrack()];

    if (editor == nullptr)
        return;

    auto* graph = editor->getGraph();

    // Only a graph file dropped alone replaces the chain; among several files it goes to the scan
    // with the others.
    if (files.size() == 1 && juce::File (files[0]).hasFileExtension (chainExtension))
    {
        if (settleChainChanges (*graph))
            graph->loadFrom (juce::File (files[0]), true, true);

        return;
    }

    // Scanned as the plug-in list window scans: a plug-in that crashes the
    // program here is recorded, and skipped by every later scan.
    auto scan = DroppedPluginScan::scan (knownPlugins, formatManager, userSettings(), files);

    // The warnings do not block: what was found is still added while they are open.
    if (scan.unrecorded)
        showWarning (TRANS ("No scan"), PluginCrashRecord::describeRefusedScan (PluginCrashRecord::getFile (userSettings())));

    if (! scan.skipped.isEmpty())
        showWarning (TRANS ("Some plug-ins were left out"), AudioTrackGraph::crashedPluginsText (scan.skipped.joinIntoString ("\n")));

    // The drop position is relative to the window and the editor needs its own coordinates. Every
    // plug-in of the drop gets this same point.
    const auto point = editor->getLocalPoint (this, juce::Point<int> (x, y));
    int added = 0;

    for (auto* description : scan.found)
    {
        if (description == nullptr)
            continue;

        editor->addPluginAt (*description, point);

        // Empty entries are not counted. Of eight plug-ins found, the first five are added to the
        // chain.
        if (++added == maxPluginsPerDrop)
            break;
    }
}
