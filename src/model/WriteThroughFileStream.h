#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Writes a new file straight through to it, so that a write that reports
    success has reached the file, and one that fails leaves nothing of
    itself behind: the file is cut back to where that write began.

    That is what a sound file writer counting the samples it wrote needs
    when the disk fills or a file-size limit is met. The framework's
    buffered file stream takes a write that only fills its buffer as done
    and finds the failure when the buffer goes out later, by which time the
    writer has counted samples that never reached the file, and its header
    claims them.

    After a failure the stream only writes over what the file already holds
    (a header being brought up to date) and refuses anything that would make
    it longer: what follows a lost stretch would misplace everything after
    it. The first failure is reported once, through onFailure, on the thread
    that wrote.

    On a copy-on-write file system (btrfs and the like) every overwrite of a
    block already on the disk takes new space, so once the disk is full a
    header can no longer be brought up to date either. A stream can keep
    room in hand for that: disk space taken up beside the file (in a file
    with no name, which the system frees whatever becomes of the program),
    given back at the first failure before the failed write returns, and
    freed by the file system before the caller goes on.

    One thread at a time uses a stream.
*/
class WriteThroughFileStream : public juce::OutputStream
{
public:
    /** Creates the file, or empties it when it exists, keeping roomInHand
        bytes of its disk in hand (see above) where the disk can spare them. */
    explicit WriteThroughFileStream (const juce::File& file, juce::int64 roomInHand = 0);
    ~WriteThroughFileStream() override;

    bool openedOk() const noexcept { return fd >= 0; }

    /** Why the file could not be opened or the first failed write failed;
        ok otherwise. */
    juce::Result getStatus() const { return status; }

    bool hasFailed() const noexcept { return failed; }

    /** Whether room is still kept in hand: asked for, spared by the disk,
        and not given back yet. */
    bool keepsRoomInHand() const noexcept { return room >= 0; }

    /** Called with the reason of the first write that failed, on the thread that wrote. */
    std::function<void (const juce::String& reason)> onFailure;

    bool write (const void* data, size_t numBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    /** Syncs the file to the disk. */
    void flush() override;

private:
    void fail (int error);
    void giveBackRoom();

    int fd = -1, room = -1;
    juce::int64 position = 0, length = 0;
    juce::Result status = juce::Result::ok();
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (WriteThroughFileStream)
};
