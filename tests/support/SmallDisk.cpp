#include "SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
/** Runs a command to its end; its output when it failed, empty when it did not. */
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command))
        return command[0] + " could not be started";

    const auto output = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (60000))
    {
        process.kill();
        return command[0] + " did not end";
    }

    return process.getExitCode() == 0 ? juce::String() : command.joinIntoString (" ") + ": " + output.trim();
}
} // namespace

juce::String SmallDisk::getName (Kind kind)
{
    switch (kind)
    {
        case Kind::ext4:  return "ext4";
        case Kind::btrfs: return "btrfs";
        case Kind::tmpfs: break;
    }

    return "tmpfs";
}

SmallDisk::SmallDisk (const juce::File& where, juce::int64 freeBytes, Kind kind) : folder (where)
{
    folder.createDirectory();

    if (kind == Kind::tmpfs)
    {
        if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=4m") != 0)
        {
            problem = "a tmpfs cannot be mounted here (" + juce::String (std::strerror (errno)) + ")";
            return;
        }

        mounted = true;
    }
    else if (! mountImage (kind))
    {
        return;
    }

    // Taken up without being written: an image stays as small on its own disk.
    const auto toFill = getFreeBytes() - freeBytes;

    if (toFill > 0)
    {
        const auto filler = folder.getChildFile (".filler");
        const int fd = ::open (filler.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);

        if (fd < 0 || ::posix_fallocate (fd, 0, (off_t) toFill) != 0)
            problem = "the small disk could not be filled";

        if (fd >= 0)
            ::close (fd);
    }

    if (problem.isEmpty() && std::abs (getFreeBytes() - freeBytes) > 8192)
        problem = "the small disk has " + juce::String (getFreeBytes()) + " bytes free, not about " + juce::String (freeBytes);
}

bool SmallDisk::mountImage (Kind kind)
{
    const auto name = getName (kind);
    image = folder.getSiblingFile ("." + folder.getFileName() + "." + name + ".img");
    image.deleteFile();

    // btrfs wants 114 MB at least for separate data and metadata, as a
    // disk of any real size has them. Both images are sparse.
    if (! image.create() || ::truncate (image.getFullPathName().toRawUTF8(), (off_t) (kind == Kind::btrfs ? 128 : 16) * 1024 * 1024) != 0)
    {
        problem = "no image file for the small disk could be made";
        return false;
    }

    const auto made = kind == Kind::btrfs ? run ({ "mkfs.btrfs", "-q", "-f", image.getFullPathName() })
                                          : run ({ "mkfs.ext4", "-q", "-F", "-m", "0", image.getFullPathName() });

    if (made.isNotEmpty())
    {
        problem = "no " + name + " file system could be made (" + made + ")";
        return false;
    }

    if (const auto attached = run ({ "mount", "-o", "loop", image.getFullPathName(), folder.getFullPathName() }); attached.isNotEmpty())
    {
        problem = "the " + name + " image cannot be mounted here (" + attached + ")";
        return false;
    }

    mounted = true;
    return true;
}

SmallDisk::~SmallDisk()
{
    // Detached, so that a folder still watched or open does not keep it; the
    // loop device goes with the last use of the mount.
    if (mounted)
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);

    if (image != juce::File())
        image.deleteFile();
}

juce::int64 SmallDisk::getFreeBytes() const
{
    // btrfs counts the space of what was written or deleted once it commits it.
    if (const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0)
    {
        ::syncfs (fd);
        ::close (fd);
    }

    struct statvfs info {};

    if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;

    return (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
}
