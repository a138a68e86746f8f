#pragma once

#include "engine/GestureAudioSource.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

/**
    Renders a voice block after block on a thread of its own, as the audio
    thread does, until it is destroyed; before each block a function of the
    block's index sets the voice's parameters. Tests change the voice from the
    message thread meanwhile.
*/
class VoiceRenderingThread
{
public:
    using SetParameters = std::function<void (GestureAudioSource&, int blockIndex)>;

    VoiceRenderingThread (GestureAudioSource& voiceToRender, SetParameters parametersForBlock, int blockSize = 512)
        : voice (voiceToRender), setParameters (std::move (parametersForBlock)), buffer (2, blockSize)
    {
        thread = std::thread ([this] {
            const juce::AudioSourceChannelInfo region (&buffer, 0, buffer.getNumSamples());

            while (running)
            {
                setParameters (voice, blocks);
                voice.getNextAudioBlock (region);
                largest = std::max (largest.load(), buffer.getMagnitude (0, 0, buffer.getNumSamples()));
                ++blocks;
            }
        });
    }

    ~VoiceRenderingThread()
    {
        running = false;
        thread.join();
    }

    int getBlocksRendered() const { return blocks; }

    /** Waits until the thread has rendered the given number of further blocks. */
    void waitForBlocks (int count) const
    {
        const int target = blocks + count;

        while (blocks < target)
            std::this_thread::yield();
    }

    /** The largest magnitude of channel 0 over every block so far. */
    float getLargestMagnitude() const { return largest; }

private:
    GestureAudioSource& voice;
    SetParameters setParameters;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<float> largest { 0.0f };
    std::thread thread;
};
