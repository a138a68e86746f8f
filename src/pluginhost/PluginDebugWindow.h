#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/**
    The parameter debug log of a plug-in: one line per change of a parameter
    and per start or end of a gesture, newest last, keeping the last 300 to
    400 lines.

    Threads: the parameter callbacks may come on any thread, the audio thread
    included. They only put the event (parameter index, kind, value) into a
    fixed-size lock-free queue: no allocation, no lock. A timer on the message
    thread takes the events, writes their lines and shows them. When the queue
    is full an event is dropped and counted, and the log says how many were.
*/
class PluginDebugWindow : public juce::AudioProcessorEditor,
                          private juce::AudioProcessorParameter::Listener,
                          private juce::ListBoxModel,
                          private juce::Timer
{
public:
    static constexpr int maxLines = 400, linesKeptWhenFull = 300;

    explicit PluginDebugWindow (juce::AudioProcessor& processor);
    ~PluginDebugWindow() override;

    void resized() override;

    /** Adds a line: action, the parameter's name in quotes, its index, the value text. */
    void addLogLine (const juce::String& action, const juce::AudioProcessorParameter& parameter, const juce::String& valueText);

    /** Writes the events that arrived into the log (the timer does it). */
    void takeEvents();

    const juce::StringArray& getLog() const noexcept { return log; }
    juce::ListBox& getListBox() noexcept { return list; }

private:
    enum class EventKind : juce::uint8 { change, gestureStart, gestureEnd };

    struct Event
    {
        int index;
        float value;
        EventKind kind;
    };

    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int index, bool starting) override;
    void push (const Event& event) noexcept;

    int getNumRows() override { return log.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void timerCallback() override { takeEvents(); }

    juce::AudioProcessor& processor;
    juce::ListBox list { "Log", this };
    juce::StringArray log;

    static constexpr int queueSize = 4096;
    juce::AbstractFifo fifo { queueSize };
    std::array<Event, queueSize> events;
    std::atomic<int> dropped { 0 };
    std::atomic_flag writing = ATOMIC_FLAG_INIT;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginDebugWindow)
};
