#include "automata/AutomataLaunch.h"

#include "automata/AutomataEvents.h"
#include "automata/AutomataSettingsView.h"
#include "model/AudioMediator.h"
#include "model/QltAssetManager.h"

#include <algorithm>

juce::Result AutomataLaunch::run (AutomataSettingsView& panel, AudioMediator& mediator, juce::Component* gestureCanvas)
{
    const auto tellUser = [&mediator] (const juce::Result& failure) {
        if (mediator.showMessage != nullptr)
            mediator.showMessage (TRANS ("The automata were not launched"), failure.getErrorMessage());
        return failure;
    };

    const auto computed = panel.computeSuite();

    if (computed.failed())
        return tellUser (computed);

    const auto walk = AutomataEvents::generate (panel.getComputedSuite(), panel.getSettings());

    if (walk.failed())
        return tellUser (juce::Result::fail (TRANS (juce::String::fromUTF8 (walk.error.c_str()))));

    if (walk.events.empty())
        return juce::Result::ok();

    // Every event would be skipped: a launch that makes nothing says why.
    const auto sound = mediator.getSelectedSound();

    if (! QltAssetManager::assetExists (sound))
        return tellUser (juce::Result::fail (TRANS ("Please select a sound before launching the automata!")));

    // The sound is checked once, as a pen stroke's is: a sound that cannot be
    // read gives one message, not one for every event.
    if (const auto usable = mediator.checkSound (sound); usable.failed())
        return tellUser (usable);

    // No gesture reaches past the end of the time axis, where nothing plays:
    // the events that would are left out, and the user is told how many.
    const auto fits = [] (const AutomataEvents::Event& e) { return e.endTime() <= AutomataSettingsData::maxTime; };
    const auto numFitting = (size_t) std::count_if (walk.events.begin(), walk.events.end(), fits);
    const auto leftOutText = TRANS ("LEFTN of the ALLN events would have ended after 3600 seconds, the end of the time axis, and were left out.")
                                 .replace ("LEFTN", juce::String (walk.events.size() - numFitting))
                                 .replace ("ALLN", juce::String (walk.events.size()));

    if (numFitting == 0)
        return tellUser (juce::Result::fail (leftOutText));

    // One launch, one group and one step to undo; the voices reach the
    // player together, however many gestures the launch makes.
    const auto group = mediator.getFirstUnusedGroup();
    auto& undo = mediator.getUndoManager();
    undo.beginNewTransaction (TRANS ("launch automata"));

    {
        const AudioMediator::BulkChange launch (mediator);

        for (auto& event : walk.events)
        {
            if (! fits (event))
                continue;

            const juce::Array<juce::Point<float>> points { juce::Point<float> { event.time, event.pitch },
                                                           juce::Point<float> { event.endTime(), event.pitch } };

            auto* gesture = mediator.createGestureFromDrawing (sound, points);

            // A sound that stopped being usable during the launch has been
            // reported once; the remaining events would only report it again.
            if (gesture == nullptr)
                break;

            gesture->setGroup (group);

            if (gestureCanvas != nullptr)
                gestureCanvas->addAndMakeVisible (gesture);

            gesture->updateBounds();
        }
    }

    undo.beginNewTransaction();

    if (numFitting < walk.events.size() && mediator.showMessage != nullptr)
        mediator.showMessage (TRANS ("Some automata events were left out"), leftOutText);

    return juce::Result::ok();
}
