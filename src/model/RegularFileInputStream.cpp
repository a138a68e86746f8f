/*
 * Serves the bytes of a regular file through a POSIX descriptor. The descriptor is opened and
 * checked first, then belongs to the stream, which closes it when destroyed. Reading and seeking
 * share one position field, and running out of data leaves a flag set until the caller clears it.
 */
#include "model/RegularFileInputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<RegularFileInputStream> RegularFileInputStream::open (const juce::File& file)
{
    if (file == juce::File())
        return nullptr;

    // Not blocking: opening a pipe for reading would wait for a writer.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return nullptr;

    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return nullptr;
    }

    // Reads of a regular file do not wait in any case; the flag goes back to normal.
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    // The length is fixed here, so exhaustion is judged by the size at opening.
    return std::unique_ptr<RegularFileInputStream> (new RegularFileInputStream (fd, (juce::int64) info.st_size));
}

bool RegularFileInputStream::isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

RegularFileInputStream::RegularFileInputStream (int fileDescriptor, juce::int64 length)
    : fd (fileDescriptor), totalLength (length)
{
}

RegularFileInputStream::~RegularFileInputStream()
{
    ::close (fd);
}

int RegularFileInputStream::read (void* destination, int maxBytesToRead)
{
    // An empty request returns before the flag below can be set.
    if (maxBytesToRead <= 0)
        return 0;

    int done = 0;

    while (done < maxBytesToRead)
    {
        // Reading at an explicit offset leaves the descriptor's own offset unused, so seeking
        // needs no system call.
        const auto got = ::pread (fd, static_cast<char*> (destination) + done, (size_t) (maxBytesToRead - done), (off_t) position);

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            break;

        done += (int) got;
        position += got;
    }

    // A short read does not count: with 100 bytes, asking for 20 at position 90 returns 10, and
    // only the next read sets the flag.
    if (done == 0)
        askedPastItsEnd = true;

    return done;
}

bool RegularFileInputStream::isExhausted()
{
    const bool exhausted = position >= totalLength;
    askedPastItsEnd = askedPastItsEnd || exhausted;
    return exhausted;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0)
        return false;

    // A position beyond the end is accepted; the next read there finds nothing.
    position = newPosition;
    return true;
}
