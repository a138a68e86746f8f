#pragma once

/**
    How a channel checker's editor talks to its processor: a click on a
    channel's button, and whether a channel currently carries sound.
*/
class ChannelClickListener
{
public:
    virtual ~ChannelClickListener() = default;

    /** The user clicked the button of this channel (message thread). */
    virtual void outputChannelClicked (int channelIndex) = 0;

    /** Whether the channel currently counts as active (message thread). */
    virtual bool isOutputChannelActive (int channelIndex) = 0;
};
