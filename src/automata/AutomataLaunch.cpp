#include "automata/AutomataLaunch.h"

#include "automata/AutomataEvents.h"
#include "automata/AutomataSettingsView.h"
#include "model/AudioMediator.h"
#include "model/QltAssetManager.h"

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
    if (! QltAssetManager::assetExists (mediator.getSelectedSound()))
        return tellUser (juce::Result::fail (TRANS ("Please select a sound before launching the automata!")));

    // One launch, one group and one step to undo; the voices reach the
    // player together, however many gestures the launch makes.
    const auto group = mediator.getFirstUnusedGroup();
    auto& undo = mediator.getUndoManager();
    undo.beginNewTransaction (TRANS ("launch automata"));

    {
        const AudioMediator::BulkChange launch (mediator);

        for (auto& event : walk.events)
        {
            const juce::Array<juce::Point<float>> points { juce::Point<float> { event.time, event.pitch },
                                                           juce::Point<float> { event.endTime(), event.pitch } };

            if (auto* gesture = mediator.createGestureFromDrawing (mediator.getSelectedSound(), points))
            {
                gesture->setGroup (group);

                if (gestureCanvas != nullptr)
                    gestureCanvas->addAndMakeVisible (gesture);

                gesture->updateBounds();
            }
        }
    }

    undo.beginNewTransaction();
    return juce::Result::ok();
}
