#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    What every row of the generic parameter editor shares: it learns that its
    parameter changed and brings its control up to date on the message thread.

    Threads: parameterValueChanged() may be called on any thread, the audio
    thread included, by the plug-in or the host; it only sets an atomic flag.
    The timer (message thread) takes the flag and updates the control. It
    polls every 20 ms right after a change and slows by 10 ms each quiet tick
    down to every 250 ms; a new row starts at 100 ms.
*/
class MyParameterListener : protected juce::AudioProcessorParameter::Listener,
                            protected juce::Timer
{
public:
    static constexpr int firstInterval = 100, busyInterval = 20, slowestInterval = 250, slowingStep = 10;

    MyParameterListener (juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter);
    ~MyParameterListener() override;

    /** One tick of the polling (what the timer runs); public for tests. */
    void poll();

    /** The polling interval now, in milliseconds. */
    int getPollingInterval() const noexcept { return getTimerInterval(); }

    /** Whether a change waits for the next tick. */
    bool hasPendingChange() const noexcept { return changed.load() != 0; }

protected:
    /** Shows the parameter's current value on the control (message thread). */
    virtual void updateControlFromParameter() = 0;

    juce::AudioProcessor& processor;
    juce::AudioProcessorParameter& parameter;

private:
    void parameterValueChanged (int, float) override { changed.exchange (1); }
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override { poll(); }

    std::atomic<int> changed { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyParameterListener)
};
