#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Reads a file that is a regular file: never a folder, a device, a pipe or a
    socket, whatever a path from a project file or a drop names. Opening never
    blocks (a pipe without a writer would hold the message thread for good),
    and what it opens is checked again once open, so a file swapped for
    something else in between is refused too.

    It also tells whether a reader wanted more than the file holds: a read
    that found no byte left, or a question whether the stream is exhausted
    answered yes. That is how a sound file whose header promises more than the
    file holds shows that its data has run out.

    One thread at a time uses a stream.
*/
class RegularFileInputStream : public juce::InputStream
{
public:
    /** The opened file, or null when it is missing, unreadable or not a regular file. */
    static std::unique_ptr<RegularFileInputStream> open (const juce::File& file);

    /** True when the path names a regular file (symbolic links followed). */
    static bool isRegularFile (const juce::File& file);

    ~RegularFileInputStream() override;

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override;
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    /** Whether, since the last call to forget(), a read found no byte left
        or the stream was asked whether it is exhausted while it was. */
    bool wasAskedPastItsEnd() const noexcept { return askedPastItsEnd; }
    void forgetAskingPastItsEnd() noexcept { askedPastItsEnd = false; }

private:
    RegularFileInputStream (int fileDescriptor, juce::int64 length);

    int fd;
    juce::int64 totalLength;
    juce::int64 position = 0;
    bool askedPastItsEnd = false;

    JUCE_DECLARE_NON_COPYABLE (RegularFileInputStream)
};
