#pragma once

#include <juce_core/juce_core.h>

/**
    A full disk for tests: a small file system mounted over a folder and
    filled but for about the bytes asked for, so that writes into the folder
    fail with "No space left on device" once those are used. What the folder
    held is hidden meanwhile, and shows again once the object is gone.

    The file system is a tmpfs (4 MB), or an ext4 or btrfs one in an image
    file beside the folder, mounted through a loop device. On btrfs, which
    copies a block on every write to it, an overwrite of what a full disk
    already holds fails as well.

    Mounting needs the privilege to (root, outside a container that forbids
    it), and the images their file-system tools and loop devices; where any
    is missing isMounted() is false and getProblem() says why, for the test
    to skip with.
*/
class SmallDisk
{
public:
    enum class Kind
    {
        tmpfs,
        ext4,
        btrfs
    };

    SmallDisk (const juce::File& folder, juce::int64 freeBytes, Kind kind = Kind::tmpfs);
    ~SmallDisk();

    bool isMounted() const noexcept { return mounted; }
    juce::String getProblem() const { return problem; }

    /** The bytes the file system still takes, as it reports them once it
        has committed what was written. */
    juce::int64 getFreeBytes() const;

    static juce::String getName (Kind kind);

private:
    bool mountImage (Kind kind);

    juce::File folder, image;
    bool mounted = false;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (SmallDisk)
};
