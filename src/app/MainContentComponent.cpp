/*
 * Ties the drawing area, side bar, toolbar, settings windows, help page view, audio device and
 * sound player into the main window's content. Commands come in through perform(), which calls the
 * matching method here; those this component does not know go on to the player. The audio thread
 * calls getNextAudioBlock(), which passes the work to the player, while a recorder joins the
 * device as a separate callback for the length of a take. Showing or hiding the side bar,
 * recording thumbnail or help page does not resize this component, so such methods call resized()
 * themselves. Teardown keeps one order: sound stops, the recorder leaves the device, and then what
 * they used goes.
 */
#include "app/MainContentComponent.h"

#include "app/AppCommands.h"
#include "app/AudioRecorder.h"
#include "app/HelpPages.h"
#include "app/RecordedTake.h"
#include "app/RecordingThumbnail.h"
#include "app/SideBar.h"
#include "app/WindowToFront.h"
#include "app/QuilltoneApp.h"
#include "automata/AutomataLaunch.h"
#include "canvas/DisplayGestures.h"
#include "canvas/DisplayPluginParam.h"
#include "canvas/SettingsGUI.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/QltAssetManager.h"
#include "model/ProjectTracks.h"
#include "trackgraph/AudioTrackGraph.h"

#include <iostream>

// The order of construction matters. setSize() near the end calls resized(), which uses the
// toolbar, side bar, display area and settings panel without null checks, so all four must exist
// by then. A new child that resized() places has to be made before that point too.
MainContentComponent::MainContentComponent (juce::AudioDeviceManager& devices, juce::AudioPluginFormatManager& formats,
                                            AudioMediator& projectModel, SoundsPlayer& soundsPlayer)
    : juce::AudioAppComponent (devices),
      mediator (projectModel),
      player (soundsPlayer),
      formatManager (formats),
      automataWindow (TRANS ("Automaton Settings"), juce::Colours::grey, juce::DocumentWindow::closeButton, true),
      languageWindow ("Language Settings", juce::Colours::grey, juce::DocumentWindow::closeButton,
                      [] (const juce::String& name) {
                          // getApp() can return null, in which case picking a language does
                          // nothing.
                          if (auto* app = getApp())
                              app->setLanguage (name);
                      })
{
    setWantsKeyboardFocus (true);

    // The plug-in tracks window makes the project's two tracks and shows itself.
    mixTableWindow = new MixTableWindow (formats, deviceManager);
    mixTableWindow->setUsingNativeTitleBar (true);
    mixTableWindow->setSize (1400, 200);
    mixTableWindow->keepOnScreen();

    displayArea = std::make_unique<DisplayArea>();
    addAndMakeVisible (*displayArea);

    // Static, so the reference given to the side bar stays valid for the rest of the run when the
    // application has no display settings to offer.
    static const DisplaySettings defaultDisplaySettings;
    sideBar = std::make_unique<SideBar> (mediator, deviceManager,
                                         getDisplaySettings() != nullptr ? *getDisplaySettings() : defaultDisplaySettings);
    addAndMakeVisible (*sideBar);

    // Added hidden: showSettingsWindow() makes the panel visible and hands it to a window, and
    // from then on resized() no longer places it.
    settingsGUI = std::make_unique<SettingsGUI> (deviceManager);
    addChildComponent (*settingsGUI);

    // Opens the device and starts the calls to prepareToPlay() and getNextAudioBlock(), so the
    // player they pass on to must be ready before this line.
    chooseAndOpenAudio();

    toolbar = std::make_unique<QltcToolbar> (*this, &player);
    addAndMakeVisible (*toolbar);

    // Made before FileDialogs, which is constructed with a reference to it.
    dialogWindows = std::make_unique<FileDialogs::Windows> (*this, fileBrowserLookAndFeel);
    fileDialogs = std::make_unique<FileDialogs> (mediator, player, currentProjectFile, *dialogWindows);
    // Captures this and looks automataView up when it is called, so it does not matter that the
    // view is made a few lines further down.
    fileDialogs->writeAutomataSettings = [this] (const juce::File& file) { return automataView->saveSettings (file); };

    automataWindow.setAlwaysOnTop (true);
    automataView = std::make_unique<AutomataSettingsView>();
    automataView->getLaunchButton().onClick = [this] { launchAutomata(); };
    automataView->setSettings (automataDefaults);

    languageWindow.setAlwaysOnTop (true);
    languageWindow.centreWithSize (300, 200);

    // The main window takes this size with its menu bar above: together they
    // fill the free area of the main display.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        // userArea leaves out desktop panels. With an area of 1920 by 1040 and a menu bar 24 high,
        // the content becomes 1920 by 1016; the height does not go below 100, however small the
        // display.
        const auto area = display->userArea;
        setSize (area.getWidth(), juce::jmax (area.getHeight() - getLookAndFeel().getDefaultMenuBarHeight(), 100));
    }
    else
    {
        // Used when no primary display is reported.
        setSize (1200, 760);
    }

    soundTab = 0;
    showSideBarTab (0);

    // The mediator holds a plain pointer to the display area from here on, so the destructor has
    // to take it back before the area is destroyed.
    mediator.addChangeListener (displayArea.get());
}

// Takes things down in the order of who uses whom: listener, sound, model contents, plug-in list
// window, audio device. The members themselves go after this body has run.
MainContentComponent::~MainContentComponent()
{
    mediator.removeChangeListener (displayArea.get());

    // Whatever sounds through the device goes quiet before anything it uses
    // is destroyed: a recorder is a device callback of its own.
    stopEverythingThatSounds();

    mediator.clearGestures();
    mediator.clearParamEnvelopeEditors();

    pluginListWindow = nullptr;
    // Has to happen here and not in the base class destructor: the audio callback calls this
    // class's virtual methods, which are gone once this destructor has finished.
    shutdownAudio();

    // The page's view goes with the views still closing (see ClosingPageViews).
    if (webBrowser != nullptr)
        closingPageViews.add (std::move (webBrowser));
}

void MainContentComponent::askForAudioDeviceIfNone()
{
    // Without a device nothing can sound, so the settings window opens straight away to let the
    // user choose one.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        showSettingsWindow (true);
}

//==============================================================================
MainContentComponent::Layout MainContentComponent::computeLayout (int width, int height, bool sideBarVisible,
                                                                  bool hasRecordingThumbnail)
{
    // Works from its arguments alone, so it can be checked without a window. For 1400 by 760 with
    // the side bar shown: toolbar 1400 by 69, side bar 320 by 691 below it, drawing area 1080 by
    // 691 at (320, 69).
    Layout layout;
    juce::Rectangle<int> area (0, 0, juce::jmax (width, 0), juce::jmax (height, 0));

    // Each removeFrom call cuts its strip off area, so the order decides who gets the corner: the
    // toolbar spans the full width and the side bar starts below it.
    layout.toolbar = area.removeFromTop (juce::jmin (area.getHeight() / 11, area.getHeight()));

    if (sideBarVisible)
        layout.sideBar = area.removeFromLeft (juce::jmin (320, area.getWidth()));

    layout.drawingArea = area;

    // Lies over the drawing area and takes no space from it. In the 1400 by 760 example it sits at
    // (420, 169) and is 880 wide; a drawing area narrower than 200 gives it width 0.
    if (hasRecordingThumbnail)
        layout.recordingThumbnail = { area.getX() + 100, area.getY() + 100, juce::jmax (area.getWidth() - 200, 0), 180 };

    // Measured on the whole component, over the toolbar and side bar strips. The top offset comes
    // from the width: 1400 by 760 gives a panel starting at 116 and 644 high.
    layout.settingsPanel = { 0, width / 12, width, height - width / 12 };
    return layout;
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::lightslategrey);
}

void MainContentComponent::resized()
{
    // Visibility and the presence of a thumbnail are inputs to the layout, which is why code that
    // changes either one calls resized() by hand.
    const auto layout = computeLayout (getWidth(), getHeight(), isSideBarVisible(), recordingThumbnail != nullptr);

    toolbar->setBounds (layout.toolbar);

    if (isSideBarVisible())
        sideBar->setBounds (layout.sideBar);

    displayArea->setBounds (layout.drawingArea);

    // The page gets the same rectangle as the drawing area and covers it; the canvas keeps its
    // bounds underneath and reappears when the page goes.
    if (webBrowser != nullptr)
        webBrowser->setBounds (layout.drawingArea);

    if (recordingThumbnail != nullptr)
        recordingThumbnail->setBounds (layout.recordingThumbnail);

    // Once the settings window shows the panel, the window lays it out.
    if (settingsGUI->getParentComponent() == this)
        settingsGUI->setBounds (layout.settingsPanel);
}

//==============================================================================
MainContentComponent::Backend MainContentComponent::chooseBackend (juce::AudioDeviceManager& devices)
{
    // JACK counts when it lists at least one output device, since its type can be present with no
    // server running. ALSA counts as soon as its type exists.
    bool jackListsADevice = false, alsaExists = false;

    for (auto* type : devices.getAvailableDeviceTypes())
    {
        // A device type must be scanned before its device names can be asked for.
        type->scanForDevices();

        if (type->getTypeName() == "JACK" && ! type->getDeviceNames (false).isEmpty())
            jackListsADevice = true;

        if (type->getTypeName() == "ALSA")
            alsaExists = true;
    }

    // Failing to open a device is not shown: the settings window lets the user pick one.
    devices.initialise (2, 2, nullptr, true);

    // JACK comes before ALSA. If JACK is present but lists no device and ALSA exists, the result
    // is alsa; with neither, it is none and the manager keeps whatever initialise() opened.
    const auto chosen = jackListsADevice ? Backend::jack : alsaExists ? Backend::alsa : Backend::none;

    if (chosen != Backend::none)
    {
        std::cout << describeBackend (chosen) << std::endl;
        // Comes after initialise(), which makes its own choice of type. The false says this is not
        // a choice by the user, so it is not recorded as one in the device settings.
        devices.setCurrentAudioDeviceType (chosen == Backend::jack ? "JACK" : "ALSA", false);
    }

    return chosen;
}

juce::String MainContentComponent::describeBackend (Backend chosen)
{
    switch (chosen)
    {
        case Backend::jack: return "JACK server available, starting up using Jack";
        case Backend::alsa: return "JACK server not found, starting up using ALSA - It is recommended to use JACK as your audio backend";
        // Leaves the switch for the empty text below; chooseBackend() prints nothing in this case.
        case Backend::none: break;
    }

    return {};
}

// Picks the backend first, then asks for the channels the opened device has active, so that
// setAudioChannels() requests what the device can give.
void MainContentComponent::chooseAndOpenAudio()
{
    backend = chooseBackend (deviceManager);

    // Both stay 0 when no device could be opened.
    int inputs = 0, outputs = 0;

    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        inputs = device->getActiveInputChannels().countNumberOfSetBits();
        outputs = device->getActiveOutputChannels().countNumberOfSetBits();
    }

    // Outputs stop at two while inputs are not limited: a device with 8 active inputs and 8 active
    // outputs is opened with 8 and 2. This call also makes the component the device's audio
    // source.
    setAudioChannels (inputs, juce::jmin (outputs, 2));
}

void MainContentComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    player.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void MainContentComponent::releaseResources()
{
    player.releaseResources();
}

// Runs on the audio thread, so it must not wait or touch components. The block has to be filled or
// cleared on each path, or leftover data in the buffer would be heard.
void MainContentComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    // While the piece is rendered to a file the device plays silence.
    if (player.isExporting())
        bufferToFill.clearActiveBufferRegion();
    else
        player.getNextAudioBlock (bufferToFill);
}

//==============================================================================
juce::Array<Gesture*> MainContentComponent::getChosenGestures() const
{
    // The lasso wins over the single selection. With three gestures in the lasso and a fourth one
    // selected, the result is the three; the selected gesture counts when the lasso is empty. With
    // neither, the array is empty.
    juce::Array<Gesture*> chosen;

    if (displayArea != nullptr)
        if (auto* canvas = displayArea->getDisplayGestures())
            for (auto* gesture : canvas->getLassoSelection())
                chosen.add (gesture);

    if (chosen.isEmpty() && mediator.getSelectedGesture() != nullptr)
        chosen.add (mediator.getSelectedGesture());

    return chosen;
}

void MainContentComponent::deleteChosenGestures()
{
    const auto chosen = getChosenGestures();

    // One gesture that is also the selected one, whether it came from the lasso or not, goes
    // through the mediator's own deletion of its selection.
    if (chosen.size() == 1 && chosen.getFirst() == mediator.getSelectedGesture())
    {
        mediator.deleteSelectedGesture();
        return;
    }

    // Starts a new transaction so that what deleteGestures() records is undone in one step, apart
    // from the edits before it.
    mediator.getUndoManager().beginNewTransaction();
    mediator.deleteGestures (chosen);
    mediator.sendChangeMessage();
}

// Returns how many gestures were copied. With nothing chosen it returns 0 and leaves the earlier
// copies in place, so they can still be pasted.
int MainContentComponent::copyChosenGestures()
{
    const auto chosen = getChosenGestures();

    if (chosen.isEmpty())
        return 0;

    copiedGestures.clear();

    // Stores detached copies of the state and not the gestures, so a paste still works after the
    // originals were edited or deleted.
    for (auto* gesture : chosen)
        copiedGestures.push_back (gesture->getState().createCopy());

    return (int) copiedGestures.size();
}

void MainContentComponent::pasteGestures()
{
    if (copiedGestures.empty())
        return;

    // Pasting happens at the playhead's start time, or at 0 without a display area. The new
    // transaction keeps the paste apart from earlier edits in the undo history.
    const double start = displayArea != nullptr ? (double) displayArea->getPlayheadStartTime() : 0.0;
    mediator.getUndoManager().beginNewTransaction();
    const auto copies = mediator.pasteGestures (copiedGestures, start);

    // Several copies are left in the lasso, ready to be moved together.
    if (copies.size() > 1 && displayArea != nullptr)
    {
        if (auto* canvas = displayArea->getDisplayGestures())
        {
            auto& lasso = canvas->getLassoSelection();
            // Without this the gestures chosen before, often the originals, would stay in the
            // lasso and move along with the copies.
            lasso.deselectAll();

            for (auto* copy : copies)
                lasso.addToSelection (copy);
        }
    }
}

//==============================================================================
juce::ApplicationCommandTarget* MainContentComponent::getNextCommandTarget()
{
    // Second in the command chain: a command this component does not handle is offered to the
    // player next.
    return &player;
}

void MainContentComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // A command added to the table is offered from here without further work, but it does nothing
    // until perform() has a case for it.
    for (auto& row : AppCommands::getTable())
        commands.add (row.id);

    // The Play menu's Record belongs to the player, which cannot record: the
    // main content, ahead of it in the chain, takes it.
    commands.add (SoundsPlayer::recordCommand);
}

// Looks in three places in turn: the command table, the Record command, then the application. The
// quitting check stands last so that it overrides whatever they set.
void MainContentComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (auto* row = AppCommands::find (commandID))
    {
        AppCommands::fillInfo (*row, result);

        // Greyed while there is nothing to copy or to paste.
        if (commandID == AppCommands::copyGesture)
            result.setActive (! getChosenGestures().isEmpty());
        else if (commandID == AppCommands::pasteGesture)
            result.setActive (hasCopiedGestures());
    }
    else if (commandID == SoundsPlayer::recordCommand)
    {
        player.getCommandInfo (commandID, result);
        // Overrides the state the player gave the command, since recording is done here.
        result.setActive (true);
    }
    else if (auto* application = juce::JUCEApplication::getInstance())
        application->getCommandInfo (commandID, result);

    // Once the program is on its way out, what is done is what gets saved
    // or not: nothing more can be done.
    if (quitting)
        result.setActive (false);
}

// Returns true for each command, unknown ones included, so one that gets here is not passed on to
// the player. Inactive commands do not get this far: the framework asks getCommandInfo() first,
// which is how the quitting flag blocks them.
bool MainContentComponent::perform (const InvocationInfo& info)
{
    // Whatever the command, a sound being previewed in the side bar stops first.
    stopSideBarPreview();

    switch (info.commandID)
    {
        case AppCommands::openProject:          loadProjectDialog(); break;
        case AppCommands::saveProject:          saveProject(); break;
        case AppCommands::saveProjectAs:        saveProjectDialog(); break;
        case AppCommands::newProject:           newProject(); break;
        case AppCommands::renderProject:        exportAudioDialog(); break;
        // Asks the application to quit instead of ending the program here, so its own closing
        // steps can run.
        case AppCommands::quit:                 juce::JUCEApplication::getInstance()->systemRequestedQuit(); break;
        case AppCommands::undo:                 mediator.getUndoManager().undo(); break;
        case AppCommands::redo:                 mediator.getUndoManager().redo(); break;
        case AppCommands::deleteGesture:        deleteChosenGestures(); break;
        case AppCommands::copyGesture:          copyChosenGestures(); break;
        case AppCommands::pasteGesture:         pasteGestures(); break;
        case AppCommands::showSoundsLibrary:    soundTab = 0; showSideBarTab (0); break;
        case AppCommands::showSynthesisLibrary: soundTab = 1; showSideBarTab (1); break;
        case AppCommands::showRecordings:       showSideBarTab (2); break;
        case AppCommands::showGesturesList:     showSideBarTab (3); break;
        case AppCommands::closeSideBar:         closeSideBar(); break;
        case AppCommands::showAbout:            showAbout(); break;
        case AppCommands::showHelp:             showHelp(); break;
        case AppCommands::showSettings:         showSettingsWindow (true); break;
        case AppCommands::showPluginTracks:     bringWindowToFront (*mixTableWindow); break;
        case AppCommands::showPluginList:       showPluginListWindow(); break;
        case AppCommands::showAutomataSettings: showAutomataSettings (true); break;
        case AppCommands::openAutomataSettings: openAutomataSettingsDialog(); break;
        case AppCommands::saveAutomataSettings: saveAutomataSettings(); break;
        case AppCommands::showLanguageSettings: showLanguageSettings (true); break;
        case SoundsPlayer::recordCommand:       startRecording(); break;
        default: break;
    }

    repaint();
    return true;
}

//==============================================================================
void MainContentComponent::setCurrentProjectFile (const juce::String& path)
{
    // Expects a full path: juce::File does not accept relative ones.
    currentProjectFile = juce::File (path);
}

// Returns at once; the project is cleared later, when the user answers the box.
void MainContentComponent::newProject()
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, TRANS ("Are you sure you want to delete all?"),
                                        {}, {}, {}, nullptr,
                                        juce::ModalCallbackFunction::create ([safeThis = juce::Component::SafePointer<MainContentComponent> (this)] (int result) {
                                            // 1 is the OK button. The component may have been
                                            // destroyed while the box was open, hence the safe
                                            // pointer.
                                            if (result == 1 && safeThis != nullptr)
                                                safeThis->clearProject();
                                        }));
}

void MainContentComponent::clearProject()
{
    mediator.clearGestures();
    mediator.clearParamEnvelopeEditors();
    // The null undo manager means this removal cannot be undone.
    mediator.getTracksTree().removeAllChildren (nullptr);

    auto& tracks = mediator.getProjectTracks();

    // Empties the blocks and the graph of each track while its editor still exists; the editors
    // are removed in a second pass.
    for (int i = 0; i < tracks.getNumTrackEditors(); ++i)
    {
        tracks.deleteAllBlocks (i);

        if (auto* graph = tracks.getTrackGraph (i))
            graph->clear();
    }

    // Counts down because a removal shifts the later indices: with two editors it removes 1, then
    // 0. Counting up would skip one.
    for (int i = tracks.getNumTrackEditors(); --i >= 0;)
        tracks.removeTrackEditor (i);

    // The mix table is cleared between removing the old tracks and adding the two empty ones a new
    // project starts with.
    player.clearMixTable();
    tracks.addTrackEditor (0);
    tracks.addTrackEditor (1);

    // The emptied project belongs to no file: the next Save asks for a name
    // instead of writing it over the last project.
    currentProjectFile = juce::File();

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName (juce::JUCEApplication::getInstance()->getApplicationName());

    // Comes last, so that the clearing above is not taken for unsaved work.
    mediator.markAsSaved();
}

bool MainContentComponent::saveProject()
{
    return fileDialogs->saveProject();
}

//==============================================================================
void MainContentComponent::showSideBarTab (int tab)
{
    // Remembers which of the two sound tabs was shown last. If that was tab 1 and the user then
    // opens tab 3, soundTab stays 1 and is there for a later call with -1.
    if (tab == 0 || tab == 1)
        soundTab = tab;

    // The pen's sound may have been chosen on a tab the user clicked, which
    // no command remembers: its library is the tab to come back to.
    if (tab == -1)
        tab = SideBar::getTabOfLocation (mediator.getSelectedSound().location, soundTab);

    // With false this opens no window; one that is already open comes to the front.
    showSettingsWindow (false);
    repaint();
    sideBar->setVisible (true);
    sideBar->getTabs().setCurrentTabIndex (tab, true);
    // Showing the side bar narrows the drawing area by up to 320 pixels, and setVisible() alone
    // would not lay anything out again.
    resized();
}

void MainContentComponent::closeSideBar()
{
    sideBar->setVisible (false);
    resized();
}

void MainContentComponent::updateSideBarTabNames()
{
    sideBar->updateTabNames();
}

void MainContentComponent::updateTexts()
{
    automataWindow.setName (TRANS ("Automaton Settings"));

    if (automataView != nullptr && automataView->getParentComponent() == nullptr)
        automataView->updateTexts();
}

bool MainContentComponent::isSideBarVisible() const
{
    return sideBar != nullptr && sideBar->isVisible();
}

//==============================================================================
void MainContentComponent::play()
{
    // A running take is finished and saved before playback begins, and its message box appears
    // without holding playback up.
    stopRecording();
    player.setPlayheadPosition (displayArea->getPlayheadStartTime());
    player.setState (SoundsPlayer::playing);
}

void MainContentComponent::stop()
{
    stopRecording();
    // The cast drops the fraction: a start time of 1250.7 is passed as 1250.
    player.stop ((int) displayArea->getPlayheadStartTime());
}

void MainContentComponent::startRecording()
{
    // Already recording: the take goes on and no second recorder is made. The change message lets
    // listeners read the state again.
    if (recorder != nullptr)
    {
        sendChangeMessage();
        return;
    }

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Do you want to record a sound?",
                                        "(Monophonic and clear sound is recommended)", {}, {}, nullptr,
                                        juce::ModalCallbackFunction::create ([safeThis = juce::Component::SafePointer<MainContentComponent> (this)] (int result) {
                                            // Checks the recorder again because the box does not
                                            // block: a recording may have begun between the
                                            // question and the answer.
                                            if (result != 1 || safeThis == nullptr || safeThis->recorder != nullptr)
                                                return;

                                            safeThis->beginRecording();
                                        }));
}

// The thumbnail comes first because the recorder is built on its AudioThumbnail; dropRecorder()
// releases them in the opposite order.
void MainContentComponent::beginRecording()
{
    recordingThumbnail = std::make_unique<RecordingThumbnail>();
    recorder = std::make_unique<AudioRecorder> (recordingThumbnail->getAudioThumbnail());
    recordingThumbnail->setBounds (getWidth() / 2 - 100, 100, 200, 200);
    addAndMakeVisible (*recordingThumbnail);
    resized();

    const auto folder = QltAssetManager::getRecordedSoundsDirectory();
    folder.createDirectory();
    recordingFile = nextRecordingFile (folder);
    recordingThumbnail->repaint();

    // A take that stops reaching the disk stops at once, and the user is
    // told what was kept, rather than recording on into nothing.
    recorder->onWriteFailure = [safeThis = juce::Component::SafePointer<MainContentComponent> (this)] {
        // Moves the work to the message thread, where stopRecording() may touch components. By the
        // time it runs that take may be over and another one started, so it checks that the
        // present recorder has failed too.
        juce::MessageManager::callAsync ([safeThis] {
            if (safeThis != nullptr && safeThis->recorder != nullptr && safeThis->recorder->getWriteFailure().isNotEmpty())
                safeThis->stopRecording();
        });
    };

    // The device tells the recorder its rate and inputs as it is added.
    deviceManager.addAudioCallback (recorder.get());
    const auto started = recorder->startRecording (recordingFile);

    if (started.failed())
    {
        // Takes the recorder off the device and removes the thumbnail, so a failed start leaves
        // the component as it was before recording.
        dropRecorder();
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Recording"),
                                                started.getErrorMessage());
    }

    sendChangeMessage();
}

void MainContentComponent::stopRecording()
{
    endRecording (true);
}

// Closes a take in a fixed order: leave the device, write out the rest, read the counts, finish
// the file, drop the recorder, then tell listeners and the user. Without a recorder it sends just
// the change message, so play() and stop() can call it freely.
void MainContentComponent::endRecording (bool tellUser)
{
    if (recorder == nullptr)
    {
        sendChangeMessage();
        return;
    }

    // The rate goes with the device: read it before leaving the device.
    const double rate = recorder->getSampleRate();

    // Off the device first: once removeAudioCallback returns, the audio thread
    // no longer runs the recorder. Then the rest of the take reaches the file.
    deviceManager.removeAudioCallback (recorder.get());
    recorder->stop();
    // Read after stop(), when the counts are final, and copied out because the recorder is gone
    // before the message is put together.
    const auto lost = recorder->getSamplesLost();
    const auto recorded = recorder->getSamplesRecorded();
    const auto writeFailure = recorder->getWriteFailure();

    juce::SharedResourcePointer<QltAssetManager> formats;
    auto outcome = finishRecordedTake (recordingFile, *formats);
    mediator.updateMaxOverlappingGestures();

    // Nothing of a take that could not be written at all is worth a file.
    if (writeFailure.isNotEmpty() && outcome.foundLength <= 0 && outcome.kind != TakeOutcome::discarded)
    {
        recordingFile.deleteFile();
        outcome.kind = TakeOutcome::discarded;
    }

    dropRecorder();

    // A discarded take has nothing to show in the list of recordings.
    if (outcome.kind != TakeOutcome::discarded)
        sideBar->refreshRecordings (recordingFile);

    sendChangeMessage();

    // When the program is closing, all the saving above still takes place; just the message is
    // left out.
    if (! tellUser)
        return;

    auto message = outcome.message;

    // Said first, and in place of "nothing was recorded" when none of it
    // reached the disk: a take cut short is never passed off as whole.
    if (writeFailure.isNotEmpty())
        message = (describeUnwrittenTake (writeFailure, outcome.foundLength, recorded, rate) + "\n"
                   + (outcome.kind == TakeOutcome::discarded ? juce::String() : message)).trim();

    // Goes above whatever the message already says. 22050 samples lost at 44100 per second read as
    // 0.50 s; a rate of 0 gives 0.00 instead of a division by zero.
    if (lost > 0)
        message = (TRANS ("The disk could not keep up: parts of the recording were lost (DURATION s).")
                       .replace ("DURATION", juce::String (rate > 0.0 ? (double) lost / rate : 0.0, 2))
                   + "\n" + message).trim();

    // The information icon is left for one case: a take that was discarded with no write failure
    // and no lost samples.
    const bool isWarning = writeFailure.isNotEmpty() || lost > 0 || outcome.kind != TakeOutcome::discarded;

    if (message.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (isWarning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon,
                                                TRANS ("Recording"), message);
}

void MainContentComponent::dropRecorder()
{
    // endRecording() has already done this; a second removal does nothing. After a failed start it
    // is the first one, and the audio thread must have let go of the recorder before it is
    // deleted.
    if (recorder != nullptr)
        deviceManager.removeAudioCallback (recorder.get());

    // The recorder goes before the thumbnail it draws into.
    recorder = nullptr;
    recordingThumbnail = nullptr;
    resized();
}

void MainContentComponent::stopSideBarPreview()
{
    sideBar->stopPreview();
}

void MainContentComponent::stopEverythingThatSounds()
{
    // The take is kept (and trimmed); nobody is asked anything while the program closes.
    endRecording (false);
    stopSideBarPreview();
    // Sets the state directly instead of calling stop(), which would go through stopRecording()
    // and its message to the user.
    player.setState (SoundsPlayer::stopped);
}

//==============================================================================
void MainContentComponent::showSettingsWindow (bool create)
{
    // With create false, a window that is already open is brought forward and a missing one stays
    // missing.
    if (settingsWindow == nullptr && create)
    {
        const auto background = getDisplaySettings() != nullptr ? getDisplaySettings()->colour2 : juce::Colour (12, 12, 12);
        auto* properties = getApplicationProperties();
        // The panel was added hidden and has to be made visible for the window to show it. It is
        // passed by reference and stays owned here, so it outlives the window.
        settingsGUI->setVisible (true);

        // The window asks to be deleted from its own close button: it goes
        // once that call has returned.
        settingsWindow = std::make_unique<SettingsGUIWindow> (*settingsGUI, background,
                                                              properties != nullptr ? properties->getUserSettings() : nullptr,
                                                              [this] {
                                                                  juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MainContentComponent> (this)] {
                                                                      if (safeThis != nullptr)
                                                                          safeThis->settingsWindow = nullptr;
                                                                  });
                                                              });
    }

    if (settingsWindow != nullptr)
        settingsWindow->toFront (true);
}

void MainContentComponent::showPluginListWindow()
{
    // One window at a time: a second request brings the open one forward. Its close button resets
    // the pointer through the message queue, as with the settings window, and the next request
    // then builds a new one.
    if (pluginListWindow == nullptr)
    {
        auto* properties = getApplicationProperties();
        pluginListWindow = std::make_unique<AvailablePluginListWindow> (formatManager, player.getKnownPluginList(),
                                                                        properties != nullptr ? properties->getUserSettings() : nullptr,
                                                                        [this] {
                                                                            juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MainContentComponent> (this)] {
                                                                                if (safeThis != nullptr)
                                                                                    safeThis->pluginListWindow = nullptr;
                                                                            });
                                                                        });
    }

    pluginListWindow->toFront (true);
}

void MainContentComponent::hideSettingsPanelOutsideItsWindow()
{
    // Hiding the panel while the settings window shows it would leave that
    // window open and empty.
    if (settingsWindow == nullptr)
        settingsGUI->setVisible (false);
}

void MainContentComponent::showAutomataSettings (bool nativeTitleBar)
{
    hideSettingsPanelOutsideItsWindow();
    // A native title bar comes with a frame the user can resize by, so the corner resizer is added
    // just for the drawn title bar.
    automataWindow.setResizable (true, ! nativeTitleBar);
    automataWindow.setUsingNativeTitleBar (nativeTitleBar);
    automataView->setBounds (0, 0, 400, 400);
    // Non-owned: automataView stays with this component and survives the window being closed and
    // shown again.
    automataWindow.setContentNonOwned (automataView.get(), true);
    automataWindow.setContentComponentSize (400, 300);
    automataWindow.setVisible (true);
    automataWindow.toFront (true);
    // The last size set wins: the window ends up 400 by 400, whatever the content size above gave
    // it.
    automataWindow.centreWithSize (400, 400);
}

void MainContentComponent::showLanguageSettings (bool nativeTitleBar)
{
    hideSettingsPanelOutsideItsWindow();
    languageWindow.centreWithSize (300, 200);
    languageWindow.setResizable (true, ! nativeTitleBar);
    languageWindow.setUsingNativeTitleBar (nativeTitleBar);
    languageWindow.setVisible (true);
    languageWindow.toFront (true);
}

void MainContentComponent::showHelp()
{
    showPage (HelpPages::getAddress (HelpPages::Page::help));
}

void MainContentComponent::showAbout()
{
    showPage (HelpPages::getAddress (HelpPages::Page::about));
}

void MainContentComponent::showPage (const juce::String& address)
{
    // Once the program is on its way out, no page opens: nothing would close it.
    if (quitting)
        return;

    // The embedded view cannot show under Wayland: the desktop's opener does.
    if (HelpPages::isWaylandSession())
    {
        HelpPages::openOutside (address);
        return;
    }

    // A view whose page process has ended shows nothing more: a new one does.
    if (webBrowser != nullptr && ! webBrowser->hasPageProcess())
        closeWebBrowser();

    if (webBrowser == nullptr)
    {
        auto view = PageView::make();

        if (view == nullptr || ! view->hasPageProcess())
        {
            // The failed view is handed over here too instead of being destroyed on the spot. The
            // pointer can be null, so add() has to accept that.
            closingPageViews.add (std::move (view));
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Oops!"),
                                                    TRANS ("The page could not be shown: the program could not start its page viewer. Closing other windows or programs may help."));
            return;
        }

        webBrowser = std::move (view);
        // The view reports the end of its own process through this. closeWebBrowser() passes the
        // view on to closingPageViews and does not delete it directly, which matters as the call
        // comes from the view itself.
        webBrowser->onPageProcessEnded = [this] { closeWebBrowser(); };
        addChildComponent (*webBrowser);
    }

    // Hiding the side bar before resized() gives the page the full width below the toolbar. The
    // view is placed while still hidden, then shown, and gets its address last.
    sideBar->setVisible (false);
    showSettingsWindow (false);
    resized();
    webBrowser->setVisible (true);
    webBrowser->toFront (true);
    webBrowser->showPage (address);
}

void MainContentComponent::closeWebBrowser()
{
    if (webBrowser != nullptr)
    {
        // Asked before the view is removed, because a component loses the keyboard focus when it
        // leaves the window. The true includes focus held by a child of the view.
        const bool keysWereOnThePage = webBrowser->hasKeyboardFocus (true);

        // Off the window at once: the page's own window goes off the screen
        // with it, and the canvas shows. The view goes once it can (see
        // ClosingPageViews); the next page comes in a new one.
        removeChildComponent (webBrowser.get());
        // Leaves webBrowser null, which resized() and the next showPage() rely on.
        closingPageViews.add (std::move (webBrowser));

        // The keys the page held come back to the main window's commands.
        if (keysWereOnThePage && isShowing())
            grabKeyboardFocus();
    }

    resized();
}

// The flag goes up first: from then on showPage() refuses and commands are inactive, so no new
// view can join those being waited for. whenGone also waits for views closed earlier that are
// still on their way out.
void MainContentComponent::closePageViews (std::function<void()> whenGone)
{
    quitting = true;
    closeWebBrowser();
    closingPageViews.callWhenEmpty (std::move (whenGone));
}

//==============================================================================
void MainContentComponent::invokeCommand (int commandID)
{
    // The false means the command runs before this returns. It takes the usual chain: an inactive
    // command is not performed, and one unknown here can reach the player.
    invoke (InvocationInfo (commandID), false);
}

void MainContentComponent::rewindToStart()
{
    if (auto* area = getDisplayArea())
    {
        // play() starts from this time, so rewinding also decides where the next playback begins.
        area->setPlayheadStartTime (0.0f);
        area->rewindView();
    }
}

void MainContentComponent::resetViews()
{
    if (auto* area = getDisplayArea())
    {
        // The two canvases are checked separately: either can be missing and the other is still
        // reset.
        if (auto* gestures = area->getDisplayGestures())
            gestures->resetView();

        if (auto* curves = area->getDisplayPluginParam())
            curves->resetView();
    }
}

// Can return null, so callers bring their own fallback: default settings for the side bar, a dark
// grey for the settings window.
const DisplaySettings* MainContentComponent::getDisplaySettings() const
{
    if (auto* app = getApp())
        return app->getDisplaySettings();

    return nullptr;
}

//==============================================================================
void MainContentComponent::launchAutomata()
{
    // Without a display area a null canvas is passed on, so AutomataLaunch::run() has to cope with
    // that.
    auto* area = getDisplayArea();
    AutomataLaunch::run (*automataView, mediator, area != nullptr ? area->getDisplayGestures() : nullptr);
}

//==============================================================================
void MainContentComponent::loadProjectDialog()          { fileDialogs->loadProjectDialog(); }
// Like its neighbours, it needs the FileDialogs object the constructor makes and must not be
// called before that.
void MainContentComponent::saveProjectDialog()          { fileDialogs->saveProjectDialog(); }
void MainContentComponent::exportAudioDialog()          { fileDialogs->exportAudioDialog(); }
void MainContentComponent::openAutomataSettingsDialog() { fileDialogs->openAutomataSettingsDialog(); }
void MainContentComponent::saveAutomataSettings()       { fileDialogs->saveAutomataSettingsDialog(); }
