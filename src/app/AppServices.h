#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class AudioMediator;
class SoundsPlayer;
class DisplayArea;
class SettingsGUI;
class AutomataSettingsView;
class MixTableWindow;
class QuilltoneApp;
class Gesture;
class ParamEnvelopeEditor;
struct NoListIndex;
template <typename Item, typename Index> class RealtimeList;

/**
    The objects the running application owns for the whole run, as the rest of
    the program reaches them.

    The application object implements this; so does the small application that
    the tests run, which hands out the objects a test builds. Everything goes
    through the free accessor functions below, which ask the application that
    implements this interface (it registers itself for as long as it exists);
    they return null when no application (or no such object) exists.
*/
class AppServices
{
public:
    AppServices();
    virtual ~AppServices();

    virtual AudioMediator* getAudioMediator() { return nullptr; }
    virtual SoundsPlayer* getSoundsPlayer() { return nullptr; }
    virtual juce::AudioDeviceManager* getAudioDeviceManager() { return nullptr; }
    virtual juce::AudioPluginFormatManager* getPluginFormatManager() { return nullptr; }
    virtual juce::ApplicationProperties* getApplicationProperties() { return nullptr; }
    virtual juce::ApplicationCommandManager* getCommandManager() { return nullptr; }

    // Views: null until the main window exists.
    virtual DisplayArea* getDisplayArea() { return nullptr; }
    virtual SettingsGUI* getSettingsGUI() { return nullptr; }
    virtual AutomataSettingsView* getAutomataSettingsView() { return nullptr; }
    virtual MixTableWindow* getMixTableWindow() { return nullptr; }

    /** The current tool: 0 select, 1 navigate, 2 draw (pen). */
    int getToolMode() const noexcept { return toolMode; }
    void setToolMode (int newMode) noexcept { toolMode = newMode; }

    virtual bool isTouchScreen() const { return false; }

private:
    int toolMode = 0;
};

/** The running application's services, or null. */
AppServices* getAppServices();

/** The running Quilltone application object, or null (for instance in tests). */
QuilltoneApp* getApp();

AudioMediator* getAudioMediator();
SoundsPlayer* getSoundsPlayer();
juce::AudioDeviceManager* getAudioDeviceManager();
juce::AudioPluginFormatManager* getPluginFormatManager();
juce::ApplicationProperties* getApplicationProperties();
juce::ApplicationCommandManager* getCommandManager();
DisplayArea* getDisplayArea();
SettingsGUI* getSettingsGUI();
AutomataSettingsView* getAutomataSettingsView();
MixTableWindow* getMixTableWindow();
/** The project's gestures (the mediator's list); null without a mediator. */
juce::OwnedArray<Gesture>* getGestures();

/** The project's plug-in parameter curves (the mediator's list); null without a mediator. */
const RealtimeList<ParamEnvelopeEditor, NoListIndex>* getParamEnvelopeEditors();

int getToolMode();
void setToolMode (int mode);
bool isTouchScreen();
