#include "model/WriteThroughFileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

WriteThroughFileStream::WriteThroughFileStream (const juce::File& file, juce::int64 roomInHand)
{
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);

    if (fd < 0)
    {
        status = juce::Result::fail (std::strerror (errno));
        return;
    }

    if (roomInHand <= 0)
        return;

    // A file with no name on the same disk: nothing is left of it however
    // the program ends. A disk that cannot spare the room (or a file system
    // without such files) records without it.
    room = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);

    if (room >= 0 && ::posix_fallocate (room, 0, (off_t) roomInHand) != 0)
    {
        ::close (room);
        room = -1;
    }
}

WriteThroughFileStream::~WriteThroughFileStream()
{
    if (room >= 0)
        ::close (room);

    if (fd >= 0)
        ::close (fd);
}

bool WriteThroughFileStream::write (const void* data, size_t numBytes)
{
    if (fd < 0)
        return false;

    if (numBytes == 0)
        return true;

    const auto start = position, lengthBefore = length;

    if (failed && start + (juce::int64) numBytes > lengthBefore)
        return false;

    for (size_t done = 0; done < numBytes;)
    {
        const auto written = ::pwrite (fd, static_cast<const char*> (data) + done, numBytes - done, (off_t) (start + (juce::int64) done));

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            // A write that makes no progress and names no error: the disk is full.
            const int error = written < 0 ? errno : ENOSPC;
            [[maybe_unused]] const auto cut = ::ftruncate (fd, (off_t) lengthBefore);
            fail (error);
            return false;
        }

        done += (size_t) written;
    }

    position = start + (juce::int64) numBytes;
    length = juce::jmax (length, position);
    return true;
}

bool WriteThroughFileStream::setPosition (juce::int64 newPosition)
{
    if (fd < 0 || newPosition < 0)
        return false;

    position = newPosition;
    return true;
}

void WriteThroughFileStream::flush()
{
    if (fd >= 0 && ::fsync (fd) != 0 && errno != EINVAL)
        fail (errno);
}

void WriteThroughFileStream::giveBackRoom()
{
    if (room < 0)
        return;

    ::close (room);
    room = -1;

    // The space of a deleted file is free only once the file system has
    // committed its deletion; a copy-on-write one may not have done so yet.
    [[maybe_unused]] const auto synced = ::syncfs (fd);
}

void WriteThroughFileStream::fail (int error)
{
    if (failed)
        return;

    failed = true;
    status = juce::Result::fail (std::strerror (error));

    if (onFailure != nullptr)
        onFailure (status.getErrorMessage());

    // Before the failed write returns: its caller answers it by bringing the
    // header up to date.
    giveBackRoom();
}
