/*
 * Puts three library trees and a gesture list on tabs and previews the selection through one
 * shared player. The trees hand the chosen sound to the model, and previewSelection reads it back
 * from there, the current tab deciding how it is played. The Play button's toggle state mirrors
 * the player: a click flips it first, then showPreviewState sets it to what really happened. When
 * a preview ends by itself, the player's callback resets the button the same way.
 */
#include "app/SideBar.h"

#include "model/AssetReference.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"

namespace
{
// In the order of the Tab enum, whose values serve as tab indices. NEEDS_TRANS only marks the
// texts; TRANS looks them up each time the names are set.
const char* const tabNames[] = { NEEDS_TRANS ("Sounds"), NEEDS_TRANS ("Synthesis"), NEEDS_TRANS ("Recordings"), NEEDS_TRANS ("Gestures") };
}

SideBar::SideBar (AudioMediator& projectModel, juce::AudioDeviceManager& deviceManager, const DisplaySettings& settings)
    : mediator (projectModel),
      soundsTree (QltAssetManager::FactorySounds, projectModel, settings),
      synthesisTree (QltAssetManager::SynthesisLib, projectModel, settings),
      recordingsTree (QltAssetManager::RecordedSounds, projectModel, settings),
      gestureList (std::make_unique<GestureList> (projectModel, settings)),
      playButton (TRANS ("Play")),
      preview (projectModel, deviceManager)
{
    // Without a parent yet, this is the application's default look-and-feel:
    // every text drawn with the default sans-serif font uses this face.
    tabs.getLookAndFeel().setDefaultSansSerifTypefaceName ("Liberation Sans");

    const auto background = settings.colour3;
    juce::Component* contents[] = { &soundsTree, &synthesisTree, &recordingsTree, gestureList.get() };

    // The false leaves the pages owned by this object's members, so the tab component never
    // deletes them.
    for (int i = 0; i < 4; ++i)
        tabs.addTab (TRANS (tabNames[i]), background, contents[i], false);

    tabs.addTab ("X", background, nullptr, false);
    tabs.getTabbedButtonBar().getTabButton (closeTab)->onClick = [this] { close(); };

    addAndMakeVisible (tabs);
    tabs.setColour (juce::TabbedComponent::backgroundColourId, background);
    tabs.setTabBackgroundColour (0, background);

    playButton.setClickingTogglesState (true);
    playButton.onClick = [this] { previewSelection(); };
    addAndMakeVisible (playButton);

    volumeSlider.setRange (0.0, 1.0);
    volumeSlider.onValueChange = [this] { preview.setGain ((float) volumeSlider.getValue()); };
    // The notification is asynchronous, so the preview's gain becomes 0.9 only once the message
    // loop delivers it, through the onValueChange set above.
    volumeSlider.setValue (0.9, juce::sendNotificationAsync);
    addAndMakeVisible (volumeSlider);

    preview.onStateChange = [this] (bool finished) { previewStateChanged (finished); };

    // The two libraries the pen draws from open their first folder once it is listed.
    soundsTree.openFirstRowWhenListed();
    synthesisTree.openFirstRowWhenListed();
}

SideBar::~SideBar()
{
    // The callback captures this, so it is cleared before the members it would reach are
    // destroyed.
    preview.onStateChange = nullptr;
    stopPreview();
}

SoundLibsFileTreeView& SideBar::getTree (Tab tab)
{
    switch (tab)
    {
        case synthesisTab:  return synthesisTree;
        case recordingsTab: return recordingsTree;
        case soundsTab:
        case gesturesTab:
        case closeTab:
        default:            return soundsTree;
    }
}

int SideBar::getTabOfLocation (QltAssetManager::Location location, int otherwise)
{
    switch (location)
    {
        case QltAssetManager::FactorySounds:  return soundsTab;
        case QltAssetManager::SynthesisLib:   return synthesisTab;
        case QltAssetManager::RecordedSounds: return recordingsTab;
        case QltAssetManager::Absolute:
        case QltAssetManager::UserSounds:
        case QltAssetManager::ProjectFiles:
        case QltAssetManager::Documentation:
        default:                              return otherwise;
    }
}

void SideBar::updateTabNames()
{
    for (int i = 0; i < 4; ++i)
        tabs.setTabName (i, TRANS (tabNames[i]));

    tabs.setTabName (closeTab, "X");
}

void SideBar::updateTexts()
{
    updateTabNames();
    // The text follows the toggle state, so a language change during a preview keeps the button on
    // "Pause".
    playButton.setButtonText (playButton.getToggleState() ? TRANS ("Pause") : TRANS ("Play"));
}

void SideBar::previewSelection()
{
    // The click has flipped the button: on asks for the selection to play,
    // off for the preview to stop. Either way what played before stops.
    const bool asked = playButton.getToggleState();
    preview.stop();

    if (! asked)
    {
        showPreviewState (false);
        return;
    }

    const auto sound = mediator.getSelectedSound();

    if (! QltAssetManager::assetExists (sound))
    {
        showPreviewState (false);

        if (mediator.showMessage != nullptr)
            mediator.showMessage (TRANS ("No valid sound selected"), TRANS ("Please select a sound to play!"));

        return;
    }

    bool playing = false;

    switch (tabs.getCurrentTabIndex())
    {
        case soundsTab:
        case recordingsTab:
            // A file that holds no sound is refused, the model saying why.
            playing = mediator.confirmSoundCanBeUsed (sound) && preview.playSound (sound);
            break;

        case synthesisTab:
            // A synthesis-library file has no audio reader: nothing plays.
            playing = preview.playSound (sound);
            break;

        case gesturesTab:
            playing = preview.playGesture (mediator.getSelectedGesture());
            break;

        default:
            break;
    }

    // A start that failed, or a tab with nothing to play, turns the button off again, so the next
    // click asks anew.
    showPreviewState (playing);
}

void SideBar::stopPreview()
{
    preview.stop();
    showPreviewState (false);
}

void SideBar::close()
{
    stopPreview();
    // Hidden before the parent lays itself out, so that its resized() already finds the side bar
    // invisible.
    setVisible (false);

    if (auto* parent = getParentComponent())
        parent->resized();
}

void SideBar::refreshRecordings (const juce::File& newTake)
{
    recordingsTree.refresh();

    if (newTake != juce::File())
        selectTakeWhenListed (newTake, 50);
}

void SideBar::selectTakeWhenListed (const juce::File& take, int attemptsLeft)
{
    // One try is made at once, then up to 50 more at 100 ms intervals when called with 50, so the
    // search gives up silently after about five seconds. The weak reference lets the side bar be
    // deleted between two tries.
    if (recordingsTree.selectEntry (take) || attemptsLeft <= 0)
        return;

    // The folder is scanned on the tree's own thread: look again shortly.
    juce::Timer::callAfterDelay (100, [safeThis = juce::WeakReference<SideBar> (this), take, attemptsLeft] {
        if (auto* self = safeThis.get())
            self->selectTakeWhenListed (take, attemptsLeft - 1);
    });
}

void SideBar::previewStateChanged (bool finished)
{
    // Other transport changes are passed over: previewSelection and stopPreview set the button
    // themselves.
    if (finished)
        showPreviewState (false);
}

void SideBar::showPreviewState (bool playing)
{
    // Without dontSendNotification the change would count as a click and run previewSelection
    // again.
    playButton.setToggleState (playing, juce::dontSendNotification);
    playButton.setButtonText (playing ? TRANS ("Pause") : TRANS ("Play"));
}

void SideBar::resized()
{
    const int w = getWidth(), h = getHeight();
    // The bottom 24 pixels hold the button and the slider. At 200 by 500 the tabs are 476 high,
    // the button is 76 wide from x = 2 and the slider 116 wide from x = 82. At a width of 60 the
    // button takes the whole row and the slider's width is clamped to 0.
    const int d = juce::jmin (w, 80);

    tabs.setBounds (0, 0, w, juce::jmax (0, h - 24));
    playButton.setBounds (2, h - 22, juce::jmax (d - 4, 0), 20);
    volumeSlider.setBounds (d + 2, h - 22, juce::jmax (w - d - 4, 0), 20);
}
