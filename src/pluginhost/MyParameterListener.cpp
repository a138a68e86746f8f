/*
 * Brings a parameter's changes to its control by polling a flag.
 */
#include "pluginhost/MyParameterListener.h"

MyParameterListener::MyParameterListener (juce::AudioProcessor& p, juce::AudioProcessorParameter& param)
    : processor (p), parameter (param)
{
    parameter.addListener (this);
    startTimer (firstInterval);
}

MyParameterListener::~MyParameterListener()
{
    parameter.removeListener (this);
}

void MyParameterListener::poll()
{
    int expected = 1;

    // The flag is cleared before the control is updated, so a change arriving meanwhile is kept
    // for the next tick.
    if (changed.compare_exchange_strong (expected, 0))
    {
        updateControlFromParameter();
        startTimer (busyInterval);
    }
    else
    {
        // Fifteen quiet ticks lead from 100 to 250 ms.
        startTimer (juce::jmin (slowestInterval, getTimerInterval() + slowingStep));
    }
}
