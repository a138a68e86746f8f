#pragma once

#include "MessagePump.h"

#include <juce_events/juce_events.h>

#include <utility>

/** Counts the change messages a broadcaster delivers. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Delivers the messages posted so far and returns how many arrived since the last call. */
    int take()
    {
        MessagePump::deliverPosted();
        return std::exchange (count, 0);
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
