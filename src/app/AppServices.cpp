/*
 * Gives the rest of the program free functions for reaching the application's services without
 * knowing the application class. An AppServices object registers itself in one atomic pointer on
 * construction and withdraws on destruction, and the functions below go through that pointer. With
 * no object registered they return null, 0 or false, or do nothing, so callers must be ready for
 * that.
 */
#include "app/AppServices.h"

#include "canvas/ParamEnvelopeEditor.h"
#include "model/AudioMediator.h"

#include <atomic>

namespace
{
// The application that offers the services registers itself while it
// exists: asking the framework's application object for this interface is a
// cross-cast that walks the class tree, and it is asked for many times for
// each gesture a large operation makes or deletes.
std::atomic<AppServices*> runningServices { nullptr };
} // namespace

AppServices::AppServices()
{
    // The object constructed last is the one that answers.
    runningServices = this;
}

AppServices::~AppServices()
{
    // The exchange needs a variable to compare with, and overwrites it on failure. The pointer is
    // cleared only if it still names this object, so destroying an older one leaves a newer
    // registration in place.
    auto* self = this;
    runningServices.compare_exchange_strong (self, nullptr);
}

AppServices* getAppServices()
{
    return runningServices.load();
}

namespace
{
// Result is named by the caller because nullptr gives nothing to deduce it from; Getter is deduced
// from the member function pointer.
template <typename Result, typename Getter>
Result* askServices (Getter getter)
{
    // The pointer is loaded once, so the test and the call use the same object.
    if (auto* services = getAppServices())
        return (services->*getter)();

    return nullptr;
}
} // namespace

AudioMediator* getAudioMediator()                       { return askServices<AudioMediator> (&AppServices::getAudioMediator); }
SoundsPlayer* getSoundsPlayer()                         { return askServices<SoundsPlayer> (&AppServices::getSoundsPlayer); }
juce::AudioDeviceManager* getAudioDeviceManager()       { return askServices<juce::AudioDeviceManager> (&AppServices::getAudioDeviceManager); }
juce::AudioPluginFormatManager* getPluginFormatManager() { return askServices<juce::AudioPluginFormatManager> (&AppServices::getPluginFormatManager); }
juce::ApplicationProperties* getApplicationProperties() { return askServices<juce::ApplicationProperties> (&AppServices::getApplicationProperties); }
juce::ApplicationCommandManager* getCommandManager()    { return askServices<juce::ApplicationCommandManager> (&AppServices::getCommandManager); }
DisplayArea* getDisplayArea()                           { return askServices<DisplayArea> (&AppServices::getDisplayArea); }
SettingsGUI* getSettingsGUI()                           { return askServices<SettingsGUI> (&AppServices::getSettingsGUI); }
AutomataSettingsView* getAutomataSettingsView()         { return askServices<AutomataSettingsView> (&AppServices::getAutomataSettingsView); }
MixTableWindow* getMixTableWindow()                     { return askServices<MixTableWindow> (&AppServices::getMixTableWindow); }

// Two steps can end in null here: no application registered, or an application that has no
// mediator. The list stays the mediator's; callers only borrow its address.
juce::OwnedArray<Gesture>* getGestures()
{
    if (auto* mediator = getAudioMediator())
        return &mediator->getGestures();

    return nullptr;
}

const RealtimeList<ParamEnvelopeEditor>* getParamEnvelopeEditors()
{
    if (auto* mediator = getAudioMediator())
        return &mediator->getParamEnvelopeEditors();

    return nullptr;
}

// Without an application the mode reads as 0, which a caller cannot tell from a real mode 0.
int getToolMode()
{
    if (auto* services = getAppServices())
        return services->getToolMode();

    return 0;
}

// Without an application the mode is dropped, not kept for later.
void setToolMode (int mode)
{
    if (auto* services = getAppServices())
        services->setToolMode (mode);
}

bool isTouchScreen()
{
    if (auto* services = getAppServices())
        return services->isTouchScreen();

    return false;
}
