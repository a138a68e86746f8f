/*
 * Builds the strip's buttons from a table indexed by ButtonId, lays them out in cells and turns
 * their clicks into Host calls. A click reaches buttonClicked() first, which deals with the
 * settings window and the help page, and then the button's own onClick. The lit state of PLAY and
 * REC comes back through change messages, not from the clicks. The two pages overlap in six cells,
 * so visibility decides which page's buttons can be pressed.
 */
#include "app/QltcToolbar.h"

#include "app/AppServices.h"
#include "app/EmbeddedImages.h"
#include "engine/SoundsPlayer.h"
#include "model/DisplaySettings.h"

namespace
{
// Points into the embedded image data and owns nothing. A null normal picture marks a button
// without pictures.
struct Pictures
{
    const char* normal = nullptr;
    int normalSize = 0;
    const char* down = nullptr;
    int downSize = 0;
};

// Pastes the names together: ButtonPlay becomes EmbeddedImages::ButtonPlay_png and
// EmbeddedImages::ButtonPlay_pngSize.
#define QLT_PICTURES(normal, down) \
    Pictures { EmbeddedImages::normal##_png, EmbeddedImages::normal##_pngSize, EmbeddedImages::down##_png, EmbeddedImages::down##_pngSize }

// A row is found by its position alone: one left out or misplaced gives buttons the wrong names
// and pictures, and the compiler does not notice.
struct ButtonLook
{
    const char* identifier;
    Pictures pictures;
};

// In ButtonId order. The language cell shows nothing but still takes clicks.
const ButtonLook buttonLooks[QltcToolbar::numButtons] = {
    { "Language", {} },
    { "PLAY", QLT_PICTURES (ButtonPlay, ButtonPlayClicked) },
    { "STOP", QLT_PICTURES (ButtonStop, ButtonStopClicked) },
    { "REC", QLT_PICTURES (ButtonREC, ButtonRecClicked) },
    { "SWITCH", QLT_PICTURES (ButtonSwitch, ButtonSwitchClicked) },
    { "OPEN", QLT_PICTURES (ButtonOpen, ButtonOpenClicked) },
    { "SAVE", QLT_PICTURES (ButtonSave, ButtonSaveClicked) },
    { "SoundLIBS", QLT_PICTURES (ButtonSoundLibs, ButtonSoundLibsClicked) },
    { "EXPORT", QLT_PICTURES (ButtonExport, ButtonExportClicked) },
    { "SETTINGS", QLT_PICTURES (ButtonSettings, ButtonSettingsClicked) },
    { "ABOUT", QLT_PICTURES (ButtonAbout, ButtonAboutClicked) },
    { "Select", QLT_PICTURES (ButtonSelect, ButtonSelectClicked) },
    { "NAV", QLT_PICTURES (ButtonNav, ButtonNavClicked) },
    { "DRAW", QLT_PICTURES (ButtonDraw, ButtonDrawClicked) },
    { "CLEAR", QLT_PICTURES (ButtonClear, ButtonClearClicked) },
    { "UNDO", QLT_PICTURES (ButtonUndo, ButtonUndoClicked) },
    { "REDO", QLT_PICTURES (ButtonRedo, ButtonRedoClicked) },
    { "RESET", QLT_PICTURES (ButtonReset, ButtonResetClicked) },
    { "HELP", QLT_PICTURES (ButtonHelp, ButtonHelpClicked) },
};

#undef QLT_PICTURES

constexpr QltcToolbar::ButtonId filePageButtons[] = {
    QltcToolbar::openButton, QltcToolbar::saveButton, QltcToolbar::soundLibsButton,
    QltcToolbar::exportButton, QltcToolbar::settingsButton, QltcToolbar::aboutButton
};

// The first six pair by position with filePageButtons (Select lies on OPEN's cell, REDO on
// ABOUT's), so reordering either list moves buttons. The last three have cells of their own.
constexpr QltcToolbar::ButtonId drawingPageButtons[] = {
    QltcToolbar::selectButton, QltcToolbar::navButton, QltcToolbar::drawButton,
    QltcToolbar::clearButton, QltcToolbar::undoButton, QltcToolbar::redoButton,
    QltcToolbar::resetButton, QltcToolbar::helpButton, QltcToolbar::languageButton
};
} // namespace

QltcToolbar::QltcToolbar (Host& h, SoundsPlayer* p)
    : host (h), player (p)
{
    // Comes first: the calls below use the buttons without checking for null.
    makeButtons();
    showButtonPage (drawingPageShown);

    muteNote.setJustificationType (juce::Justification::centred);
    muteNote.setColour (juce::Label::textColourId, juce::Colours::orange);
    muteNote.setMinimumHorizontalScale (0.8f);
    muteNote.setInterceptsMouseClicks (false, false);
    // Added hidden; showMuteState() then reads the player's present state, since change messages
    // only tell of later changes.
    addChildComponent (muteNote);
    updateTexts();
    showMuteState();

    if (player != nullptr)
        player->addChangeListener (this);

    host.getRecordingBroadcaster().addChangeListener (this);
}

QltcToolbar::~QltcToolbar()
{
    // The host and the player must outlive the toolbar, as both are still used here. Unregistering
    // comes before the buttons go, because changeListenerCallback() uses them.
    host.getRecordingBroadcaster().removeChangeListener (this);

    if (player != nullptr)
        player->removeChangeListener (this);

    for (int i = numButtons; --i >= 0;)
        buttons[(size_t) i].reset();
}

const char* QltcToolbar::getIdentifier (ButtonId id)
{
    return buttonLooks[id].identifier;
}

void QltcToolbar::makeButtons()
{
    for (int i = 0; i < numButtons; ++i)
    {
        const auto& look = buttonLooks[i];
        auto& button = buttons[(size_t) i];
        button = std::make_unique<QltButton> (look.identifier);
        addAndMakeVisible (*button);

        // Opening a project leaves the settings window and the help page as they are.
        if (i != openButton)
            button->addListener (this);

        if (look.pictures.normal != nullptr)
            button->setPictures (juce::ImageCache::getFromMemory (look.pictures.normal, look.pictures.normalSize),
                                 juce::ImageCache::getFromMemory (look.pictures.down, look.pictures.downSize));
    }

    // The actions capture this, which is sound because the toolbar owns the buttons that hold
    // them.
    auto on = [this] (ButtonId id, std::function<void()> action) { buttons[(size_t) id]->onClick = std::move (action); };

    on (languageButton, [this] { host.showLanguageSettings (true); });
    on (playButton, [this] { host.play(); });
    on (stopButton, [this] { host.stop(); });
    on (recButton, [this] { host.startRecording(); });
    on (switchButton, [this] {
        host.closeSideBar();
        drawingPageShown = ! drawingPageShown;
        showButtonPage (drawingPageShown);
    });
    on (openButton, [this] { host.loadProjectDialog(); });
    on (saveButton, [this] { host.saveProjectDialog(); });
    // The sound libraries: the sound tab chosen last (sounds or synthesis).
    on (soundLibsButton, [this] { host.showSideBarTab (-1); });
    on (exportButton, [this] { host.exportAudioDialog(); });
    on (settingsButton, [this] { host.showSettingsWindow (true); });
    on (aboutButton, [this] { host.showAbout(); });
    // Selecting shows the list of gestures; drawing, the sound tab chosen last.
    on (selectButton, [this] { if (isChosenTool (selectButton)) { setToolMode (0); host.showSideBarTab (3); } });
    on (navButton, [this] { if (isChosenTool (navButton)) setToolMode (1); });
    on (drawButton, [this] { if (isChosenTool (drawButton)) { setToolMode (2); host.showSideBarTab (-1); } });
    on (clearButton, [this] { host.invokeCommand (deleteCommand); });
    on (undoButton, [this] { host.invokeCommand (undoCommand); });
    on (redoButton, [this] { host.invokeCommand (redoCommand); });
    on (resetButton, [this] { host.resetViews(); });
    on (helpButton, [this] { host.showHelp(); });

    // Together with its two clicks, a double-click calls host.stop() three times and
    // rewindToStart() once.
    buttons[stopButton]->onDoubleClick = [this] {
        host.stop();
        host.rewindToStart();
    };
    // Each click of the double-click deletes the selected gesture; the double-click asks to clear all.
    buttons[clearButton]->onDoubleClick = [this] { host.invokeCommand (newProjectCommand); };

    for (auto id : { selectButton, navButton, drawButton })
    {
        // In a radio group a click can only turn a tool on: clicking the chosen tool leaves it on
        // and runs its action again.
        buttons[(size_t) id]->setClickingTogglesState (true);
        buttons[(size_t) id]->setRadioGroupId (toolRadioGroup, juce::sendNotification);
    }

    // Without a notification, so that Select's action does not call the host while the toolbar is
    // still being built.
    buttons[selectButton]->setToggleState (true, juce::dontSendNotification);
}

void QltcToolbar::showButtonPage (bool drawingPage)
{
    for (auto id : filePageButtons)
        buttons[(size_t) id]->setVisible (! drawingPage);

    for (auto id : drawingPageButtons)
        buttons[(size_t) id]->setVisible (drawingPage);
}

// At 1000 x 60, STOP, PLAY and REC start at 940, 880 and 820, SWITCH at 0, the six shared cells at
// 60 to 360, and RESET, HELP and Language at 420, 480 and 540. The order of the calls is the order
// of priority: at 200 x 60 the transport takes 180, SWITCH the last 20, and the rest get zero
// width.
QltcToolbar::Layout QltcToolbar::computeLayout (int width, int height)
{
    Layout cells;
    int left = 0, right = juce::jmax (0, width);
    const int h = juce::jmax (0, height);

    // No cell takes more than what is left, so left never passes right.
    auto cellWidth = [&] { return juce::jlimit (0, h, right - left); };
    auto fromRight = [&] (ButtonId id) {
        const int w = cellWidth();
        // Moved before the cell is stored, because a rectangle is placed by its left edge.
        right -= w;
        cells[(size_t) id] = { right, 0, w, h };
    };
    auto fromLeft = [&] (ButtonId id) {
        const int w = cellWidth();
        cells[(size_t) id] = { left, 0, w, h };
        left += w;
    };

    for (auto id : { stopButton, playButton, recButton })
        fromRight (id);

    fromLeft (switchButton);

    // The drawing page's first six buttons take the file page's cells.
    for (size_t i = 0; i < std::size (filePageButtons); ++i)
    {
        fromLeft (filePageButtons[i]);
        cells[(size_t) drawingPageButtons[i]] = cells[(size_t) filePageButtons[i]];
    }

    for (auto id : { resetButton, helpButton, languageButton })
        fromLeft (id);

    return cells;
}

// At 1000 x 60 the note gets 600 to 820; at 200 x 60 both edges are 20 and the area is empty.
juce::Rectangle<int> QltcToolbar::computeNoteArea (int width, int height)
{
    const auto cells = computeLayout (width, height);
    const int left = cells[(size_t) languageButton].getRight();
    const int right = cells[(size_t) recButton].getX();
    return { left, 0, juce::jmax (0, right - left), juce::jmax (0, height) };
}

void QltcToolbar::resized()
{
    const auto cells = computeLayout (getWidth(), getHeight());

    // Hidden buttons are placed too, so flipping the page needs no new layout.
    for (size_t i = 0; i < cells.size(); ++i)
        buttons[i]->setBounds (cells[i]);

    const auto noteArea = computeNoteArea (getWidth(), getHeight());
    // Three tenths of the height, within limits: 60 gives 18, while 30 would give 9 and is raised
    // to 12.
    muteNote.setFont (juce::Font (juce::jlimit (12.0f, 20.0f, (float) noteArea.getHeight() * 0.3f), juce::Font::bold));
    // The margin is 8 a side, but at most a quarter of the width, so a narrow note keeps at least
    // half its area.
    muteNote.setBounds (noteArea.reduced (juce::jmin (8, noteArea.getWidth() / 4), 0));
}

void QltcToolbar::updateTexts()
{
    muteNote.setText (TRANS ("Sound muted: press M to unmute"), juce::dontSendNotification);
}

void QltcToolbar::showMuteState()
{
    muteNote.setVisible (player != nullptr && player->isMuted());
}

void QltcToolbar::paint (juce::Graphics& g)
{
    if (auto* settings = host.getDisplaySettings())
        g.fillAll (settings->colour3);
}

// With Select on, a click on DRAW also makes Select send a click; Select is off by then, so its
// action does nothing.
bool QltcToolbar::isChosenTool (ButtonId id) const
{
    // The radio group turns the other tools off with a click message of their
    // own: only the tool that ends up on acts.
    return buttons[(size_t) id]->getToggleState();
}

void QltcToolbar::buttonClicked (juce::Button* button)
{
    // A tool being turned off by its group was not pressed by the user, so it must not touch the
    // windows.
    if (button->getRadioGroupId() == toolRadioGroup && ! button->getToggleState())
        return;

    // Runs before the button's own action.
    if (button != buttons[settingsButton].get())
        host.showSettingsWindow (false);

    if (button != buttons[helpButton].get())
        host.closeWebBrowser();
}

void QltcToolbar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    if (player != nullptr && source == player)
    {
        // Without a notification: a toggle that sent one would count as a click and call
        // host.play() again.
        buttons[playButton]->setToggleState (player->isPlaying(), juce::dontSendNotification);
        showMuteState();
    }
    else if (source == &host.getRecordingBroadcaster())
        buttons[recButton]->setToggleState (host.isRecording(), juce::dontSendNotification);
}
