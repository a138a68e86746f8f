/*
 * Records a plug-in's parameter callbacks as text lines in a list box. The callbacks go through
 * push() into the event queue, and every 30 ms the timer has takeEvents() turn what has arrived
 * into lines of the log, which the list draws row by row. The queue, the drop counter and the
 * writing flag are what the reporting threads touch; the log and the list belong to the message
 * thread.
 */
#include "pluginhost/PluginDebugWindow.h"

#include "trackgraph/InternalPlugin.h"

PluginDebugWindow::PluginDebugWindow (juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (500, 200);
    addAndMakeVisible (list);

    for (auto* parameter : InternalPlugin::parametersOf (processor))
        parameter->addListener (this);

    log.add (TRANS ("Parameter debug log started"));
    list.updateContent();
    startTimer (30);
}

PluginDebugWindow::~PluginDebugWindow()
{
    // Callbacks may arrive on other threads, so the listening ends here, before the queue they
    // write into is destroyed with the members.
    for (auto* parameter : InternalPlugin::parametersOf (processor))
        parameter->removeListener (this);
}

void PluginDebugWindow::resized()
{
    list.setBounds (getLocalBounds());
}

void PluginDebugWindow::parameterValueChanged (int index, float value)
{
    push ({ index, value, EventKind::change });
}

void PluginDebugWindow::parameterGestureChanged (int index, bool starting)
{
    push ({ index, 0.0f, starting ? EventKind::gestureStart : EventKind::gestureEnd });
}

void PluginDebugWindow::push (const Event& event) noexcept
{
    // Several threads may report at once: one writer at a time, and a writer
    // that finds another one busy drops its event rather than waiting.
    if (writing.test_and_set (std::memory_order_acquire))
    {
        dropped.fetch_add (1);
        return;
    }

    // A single slot never wraps round the ring, so only the first block needs looking at; its size
    // is 0 when the queue is full.
    const auto scope = fifo.write (1);

    if (scope.blockSize1 > 0)
        events[(size_t) scope.startIndex1] = event;
    else
        dropped.fetch_add (1);

    writing.clear (std::memory_order_release);
}

void PluginDebugWindow::addLogLine (const juce::String& action, const juce::AudioProcessorParameter& parameter,
                                    const juce::String& valueText)
{
    log.add (action + " \"" + parameter.getName (30) + "\" [" + juce::String (parameter.getParameterIndex()) + "]: " + valueText);
}

void PluginDebugWindow::takeEvents()
{
    const int ready = fifo.getNumReady();
    // Reading and zeroing in one step means that a drop counted meanwhile is reported by the next
    // call and none is reported twice.
    const int lost = dropped.exchange (0);

    if (ready == 0 && lost == 0)
        return;

    // Trimming comes before the new lines are added: with 401 lines the oldest 101 go and 300
    // stay. A large batch can therefore take the log past the limit until the next events arrive.
    if (log.size() > maxLines)
        log.removeRange (0, log.size() - linesKeptWhenFull);

    const auto& parameters = InternalPlugin::parametersOf (processor);
    const auto scope = fifo.read (ready);

    const auto write = [&] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& e = events[(size_t) i];
            auto* parameter = parameters[e.index];

            if (parameter == nullptr)
                continue;

            // The text comes from the value kept in the event, not from the parameter's present
            // one, so several changes within one tick each show their own value; 0.5 is written as
            // 0.5000.
            if (e.kind == EventKind::change)
                addLogLine (TRANS ("parameter change"), *parameter,
                            "\"" + parameter->getText (e.value, 1024) + "\" (" + juce::String (e.value, 4) + ")");
            else
                addLogLine (TRANS ("gesture"), *parameter, e.kind == EventKind::gestureStart ? TRANS ("start") : TRANS ("end"));
        }
    };

    // The events may wrap round the end of the array: ten of them from slot 4090 are slots 4090 to
    // 4095, then 0 to 3.
    write (scope.startIndex1, scope.blockSize1);
    write (scope.startIndex2, scope.blockSize2);

    if (lost > 0)
        log.add (TRANS ("(NNN events not shown)").replace ("NNN", juce::String (lost)));

    list.updateContent();
    list.scrollToEnsureRowIsOnscreen (log.size() - 1);
    list.repaint();
}

void PluginDebugWindow::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    g.setColour (getLookAndFeel().findColour (juce::TextEditor::textColourId));

    if (juce::isPositiveAndBelow (row, log.size()))
        g.drawText (log[row], 0, 0, width, height, juce::Justification::centredLeft, true);
}
