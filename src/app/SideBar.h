#pragma once

#include "app/SoundLibsFileTreeView.h"
#include "app/SoundPreview.h"
#include "app/TranslatedTexts.h"
#include "canvas/GestureList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AudioMediator;
struct DisplaySettings;

/**
    The panel at the left of the main window from which the user chooses the
    sound to draw with: the tabs "Sounds" (factory sounds), "Synthesis" (the
    synthesis library), "Recordings" (the user's recordings) and "Gestures"
    (the project's gestures), a tab "X" that closes the panel, and below them
    a Play button with a volume slider that preview the chosen sound, or on
    the "Gestures" tab the selected gesture.

    Message thread only, except the preview, which the audio device runs
    (see SoundPreview).
*/
class SideBar : public juce::Component,
                public TranslatedTexts
{
public:
    enum Tab
    {
        soundsTab = 0,
        synthesisTab = 1,
        recordingsTab = 2,
        gesturesTab = 3,
        closeTab = 4
    };

    SideBar (AudioMediator& mediator, juce::AudioDeviceManager& deviceManager, const DisplaySettings& settings);
    ~SideBar() override;

    /** Sets the tab names again through the translation table (after the
        language changed); "X" stays as it is. */
    void updateTabNames();

    /** The tab names and the Play button's text, in the current language. */
    void updateTexts() override;

    /** What the Play button does once the click has flipped its state: stops
        the preview; when the button is now on, plays the selection of the
        current tab, or says that no existing sound is selected. The button
        ends on (reading "Pause") only when something plays, so that the next
        click stops it, and one click plays again after that. */
    void previewSelection();

    /** Stops the preview and lets go of its source; the button goes back to "Play". */
    void stopPreview();

    /** What the "X" tab does: stops the preview, hides the side bar and lays
        out its parent again. */
    void close();

    /** Scans the recordings folder again, so a new take is listed; when a take
        is given it is selected once listed, becoming the pen's sound. */
    void refreshRecordings (const juce::File& newTake = {});

    /** The tab whose library holds sounds of that location; for a location no
        tab shows (none chosen yet), the tab given. */
    static int getTabOfLocation (QltAssetManager::Location location, int otherwise);

    juce::TabbedComponent& getTabs() noexcept { return tabs; }
    SoundLibsFileTreeView& getTree (Tab tab);
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::Slider& getVolumeSlider() noexcept { return volumeSlider; }
    SoundPreview& getPreview() noexcept { return preview; }

    /** The list shown on the "Gestures" tab. */
    GestureList& getGestureList() noexcept { return *gestureList; }

    void resized() override;

private:
    void previewStateChanged (bool finished);
    void showPreviewState (bool playing);
    void selectTakeWhenListed (const juce::File& take, int attemptsLeft);

    AudioMediator& mediator;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    SoundLibsFileTreeView soundsTree, synthesisTree, recordingsTree;
    std::unique_ptr<GestureList> gestureList;
    juce::TextButton playButton;
    juce::Slider volumeSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    SoundPreview preview;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SideBar)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideBar)
};
