#include "app/QuilltoneApp.h"

#include "app/AppCommands.h"
#include "app/KeyboardFocusReturn.h"
#include "app/MainContentComponent.h"
#include "app/QuitSignals.h"
#include "app/QuitWaker.h"
#include "app/TranslatedTexts.h"
#include "app/XEventQueueWaker.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/QltAssetManager.h"
#include "trackgraph/InternalPluginFormat.h"

QuilltoneApp* getApp()
{
    return dynamic_cast<QuilltoneApp*> (juce::JUCEApplicationBase::getInstance());
}

QuilltoneApp::QuilltoneApp() = default;
QuilltoneApp::~QuilltoneApp() = default;

const juce::String QuilltoneApp::getApplicationName()
{
    return "Quilltone";
}

const juce::String QuilltoneApp::getApplicationVersion()
{
    return "2.5";
}

//==============================================================================
void QuilltoneApp::initialise (const juce::String&)
{
    // Before any window: what closing a menu or a drag image tells the windows
    // beneath must reach them at once (see XEventQueueWaker).
    xEventQueueWaker = std::make_unique<XEventQueueWaker>();
    quitWaker = std::make_unique<QuitWaker>();

    // Ctrl+C in a terminal, the SIGTERM of a session's logout and the SIGHUP
    // of a closed terminal end the program as its own quit does (pages
    // closed, a take finished, settings written), without the unsaved-changes
    // question, which nobody may be there to answer. Made here, not earlier:
    // the framework sets its own SIGINT handler as its message manager starts.
    quitSignals = std::make_unique<QuitSignals> ([this] { closePagesAndQuit(); });

    {
        juce::SharedResourcePointer<QltAssetManager> assets;
        assets->createUserFolders();
    }

    juce::PropertiesFile::Options options;
    options.applicationName = "Juce Audio Plugin Host";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Preferences";
    properties = std::make_unique<juce::ApplicationProperties>();
    properties->setStorageParameters (options);

    // The main content picks the back end and opens the device again.
    deviceManager.initialise (1, 2, nullptr, true);

    formatManager.addDefaultFormats();
    formatManager.addFormat (new InternalPluginFormat());

    displaySettings = std::make_unique<DisplaySettings>();
    mediator = std::make_unique<AudioMediator>();
    player = std::make_unique<SoundsPlayer> (deviceManager, formatManager);

    // Playback and renderings divide the voices' gain by the gestures'
    // overlap as it stands when they start, however fresh the last edit.
    player->onAboutToRender = [projectModel = mediator.get()] { projectModel->updateMaxOverlappingGestures(); };

    {
        const InternalPluginFormat internalFormat;
        const auto& types = internalFormat.getAllTypes();
        player->getInternalPluginDescriptions().assign (types.begin(), types.end());
    }

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), deviceManager, formatManager, *mediator, *player, commandManager);
    auto* content = mainWindow->getMainContent();

    commandManager.registerAllCommandsForTarget (content);
    commandManager.registerAllCommandsForTarget (player.get());

    content->addKeyListener (commandManager.getKeyMappings());
    content->grabKeyboardFocus();
    commandManager.setFirstCommandTarget (content);

    // The program starts on a new project: what setting itself up wrote
    // into it (tracks, default settings) is nothing the user changed.
    mediator->markAsSaved();
}

void QuilltoneApp::shutdown()
{
    if (mainWindow != nullptr)
        if (auto* content = mainWindow->getMainContent())
            content->removeKeyListener (commandManager.getKeyMappings());

    commandManager.setFirstCommandTarget (nullptr);
    mainWindow = nullptr;
    player = nullptr;
    mediator = nullptr;

    xEventQueueWaker = nullptr;
    quitWaker = nullptr;
}

void QuilltoneApp::systemRequestedQuit()
{
    // Asked again while quitting (the close button pressed twice, Ctrl+Q
    // pressed again while the pages close): the program is on its way out.
    if (quitting)
        return;

    if (mediator != nullptr && mainWindow != nullptr && mediator->hasUnsavedChanges())
        askBeforeQuitting();
    else
        closePagesAndQuit();
}

void QuilltoneApp::closePagesAndQuit()
{
    if (quitting)
        return;

    quitting = true;

    // From here to the process's end a signal changes nothing, also after
    // the application object has let the signals go: the default handler,
    // put back then, would end the process with another exit code while it
    // still closes.
    if (quitSignals != nullptr)
        quitSignals->ignoreOnceGone();

    // A quit asked for after a modal loop (the save chooser of the quit
    // question) must not wait for the next pointer move: see QuitWaker.
    const auto quitNow = [this] {
        if (quitWaker != nullptr)
            quitWaker->quit();
        else
            quit();
    };

    // The window takes nothing more from the pointer (its commands are
    // greyed too, see MainContentComponent::closePageViews): an edit made
    // now would be lost without a question.
    if (mainWindow != nullptr)
        mainWindow->setEnabled (false);

    if (auto* content = getMainContent())
        content->closePageViews (quitNow);
    else
        quitNow();
}

void QuilltoneApp::askBeforeQuitting()
{
    // A second request while the question is up changes nothing.
    if (askingBeforeQuitting)
        return;

    askingBeforeQuitting = true;

    juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, TRANS ("Quit Quilltone"),
                                           TRANS ("The project has changes that were not saved. Save them before quitting?"),
                                           TRANS ("Save"), TRANS ("Discard"), TRANS ("Cancel"), nullptr,
                                           juce::ModalCallbackFunction::create ([this] (int result) {
                                               askingBeforeQuitting = false;

                                               if (mainWindow == nullptr)
                                                   return;

                                               if (result == 2)
                                                   closePagesAndQuit();
                                               else if (result == 1 && mainWindow->getMainContent()->saveProject())
                                                   closePagesAndQuit();
                                           }));
}

void QuilltoneApp::anotherInstanceStarted (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;

    // A file that cannot be loaded leaves the open project and its file as they
    // were, so that the next Save cannot write over the file that failed.
    const auto path = commandLine.unquoted().trim();

    if (mediator->loadProject (juce::File (path)).wasOk())
        mainWindow->getMainContent()->setCurrentProjectFile (path);
}

//==============================================================================
MainContentComponent* QuilltoneApp::getMainContent() const noexcept
{
    return mainWindow != nullptr ? mainWindow->getMainContent() : nullptr;
}

DisplayArea* QuilltoneApp::getDisplayArea()
{
    auto* content = getMainContent();
    return content != nullptr ? content->getDisplayArea() : nullptr;
}

SettingsGUI* QuilltoneApp::getSettingsGUI()
{
    auto* content = getMainContent();
    return content != nullptr ? content->getSettingsGUI() : nullptr;
}

AutomataSettingsView* QuilltoneApp::getAutomataSettingsView()
{
    auto* content = getMainContent();
    return content != nullptr ? content->getAutomataSettingsView() : nullptr;
}

MixTableWindow* QuilltoneApp::getMixTableWindow()
{
    auto* content = getMainContent();
    return content != nullptr ? content->getMixTableWindow() : nullptr;
}

bool QuilltoneApp::isTouchScreen() const
{
    // Worked out once: the answer stays the same for the whole run.
    if (! touchScreen.has_value())
        touchScreen = juce::Desktop::getInstance().getMainMouseSource().isTouch();

    return *touchScreen;
}

void QuilltoneApp::setWindowTitle (const juce::String& text)
{
    if (mainWindow != nullptr)
        mainWindow->setName ("Quilltone : " + text);
}

//==============================================================================
juce::File QuilltoneApp::getTranslationFile (const juce::String& name)
{
    if (name == "French")
        return QltAssetManager::getLanguagesDirectory().getChildFile ("fr.txt");

    if (name == "Greek")
        return QltAssetManager::getLanguagesDirectory().getChildFile ("gr.txt");

    return {};
}

void QuilltoneApp::setLanguage (const juce::String& name)
{
    language = name;

    if (name == "English")
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
    else
    {
        const auto file = getTranslationFile (name);

        if (file.existsAsFile())
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (file, true));
    }

    // Texts made once (window titles, tabs, buttons, tooltips) are set
    // again; menus are built anew each time they open.
    TranslatedTexts::updateAllWindows();

    if (mainWindow != nullptr)
        if (auto* menu = mainWindow->getMenuModel())
            menu->menuItemsChanged();
}

//==============================================================================
QuilltoneApp::MainWindow::MainWindow (const juce::String& name, juce::AudioDeviceManager& devices,
                                      juce::AudioPluginFormatManager& formats, AudioMediator& mediator, SoundsPlayer& player,
                                      juce::ApplicationCommandManager& commands)
    : juce::DocumentWindow (name, juce::Colours::lightgrey, juce::DocumentWindow::allButtons, true),
      commandManager (commands)
{
    setUsingNativeTitleBar (true);

    content = std::make_unique<MainContentComponent> (devices, formats, mediator, player);
    setContentNonOwned (content.get(), true);

    // Whatever window took the keyboard (a dialog, an auxiliary window) gives
    // it back to the content when it goes.
    focusReturn = std::make_unique<KeyboardFocusReturn> (*content);
    setResizable (true, true);

    menuModel = std::make_unique<MainMMenu> (commands);
    setMenuBar (menuModel.get(), getLookAndFeel().getDefaultMenuBarHeight());

    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    content->askForAudioDeviceIfNone();
}

QuilltoneApp::MainWindow::~MainWindow()
{
    focusReturn = nullptr;
    setMenuBar (nullptr);
    clearContentComponent();
    content = nullptr;
    menuModel = nullptr;
}

void QuilltoneApp::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void QuilltoneApp::MainWindow::focusGained (FocusChangeType)
{
    // The desktop gives the focus to the window itself (when it is first
    // shown, or clicked where nothing takes the focus); the commands' keys
    // work from the content down.
    if (content != nullptr && content->isShowing())
        content->grabKeyboardFocus();
}

bool QuilltoneApp::MainWindow::keyPressed (const juce::KeyPress& key)
{
    // A key from a focused component in the window came up through the
    // content, whose key mappings have seen it already.
    if (content == nullptr || ! content->isShowing() || juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return false;

    content->grabKeyboardFocus();
    return commandManager.getKeyMappings()->keyPressed (key, content.get());
}

//==============================================================================
const juce::StringArray& QuilltoneApp::MainMMenu::getMenuNames()
{
    static const juce::StringArray names { NEEDS_TRANS ("File"), NEEDS_TRANS ("Edit"), NEEDS_TRANS ("Play"), NEEDS_TRANS ("View"),
                                           NEEDS_TRANS ("Help"), NEEDS_TRANS ("Settings"), NEEDS_TRANS ("Plugins"),
                                           NEEDS_TRANS ("Automata") };
    return names;
}

std::vector<juce::CommandID> QuilltoneApp::MainMMenu::getMenuCommands (int topLevelMenuIndex)
{
    constexpr juce::CommandID separator = 0;

    switch (topLevelMenuIndex)
    {
        case 0: return { 103, separator, 100, 101, 102, 104 };
        case 1: return { 200, 201, separator, 202, 203, 204 };
        case 2: return { 400, 401, 403 };
        case 3: return { 500, 501, 502, 503, 504 };
        case 4: return { 600, 601 };
        case 5: return { 700, 1000 };
        case 6: return { 800, 803 };
        case 7: return { 900, 901, 902 };
        default: return {};
    }
}

juce::StringArray QuilltoneApp::MainMMenu::getMenuBarNames()
{
    juce::StringArray names;

    for (auto& name : getMenuNames())
        names.add (TRANS (name));

    return names;
}

juce::PopupMenu QuilltoneApp::MainMMenu::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    for (auto id : getMenuCommands (topLevelMenuIndex))
    {
        if (id == 0)
            menu.addSeparator();
        else
            menu.addCommandItem (&commandManager, id);
    }

    // The framework would describe the keys in English.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (auto& item = it.getItem(); item.commandManager != nullptr)
            item.shortcutKeyDescription = AppCommands::describeKeys (commandManager.getKeyMappings()->getKeyPressesAssignedToCommand (item.itemID));

    return menu;
}
