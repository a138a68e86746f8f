#include "SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

SmallDisk::SmallDisk (const juce::File& where, juce::int64 freeBytes) : folder (where)
{
    folder.createDirectory();

    if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=4m") != 0)
    {
        problem = "a tmpfs cannot be mounted here (" + juce::String (std::strerror (errno)) + ")";
        return;
    }

    mounted = true;
    const auto filler = folder.getChildFile (".filler");
    const auto toFill = getFreeBytes() - freeBytes;

    if (toFill > 0)
    {
        juce::FileOutputStream out (filler);
        juce::HeapBlock<char> zeros (65536, true);

        for (juce::int64 written = 0; written < toFill;)
        {
            const auto n = (size_t) juce::jmin ((juce::int64) 65536, toFill - written);

            if (! out.write (zeros, n))
                break;

            written += (juce::int64) n;
        }
    }

    if (std::abs (getFreeBytes() - freeBytes) > 8192)
        problem = "the small disk has " + juce::String (getFreeBytes()) + " bytes free, not about " + juce::String (freeBytes);
}

SmallDisk::~SmallDisk()
{
    // Detached, so that a folder still watched or open does not keep it.
    if (mounted)
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
}

juce::int64 SmallDisk::getFreeBytes() const
{
    struct statvfs info {};

    if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;

    return (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
}
