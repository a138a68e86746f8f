#pragma once

#include <juce_core/juce_core.h>

/**
    A full disk for tests: a small file system (tmpfs, 4 MB) mounted over a
    folder and filled but for about the bytes asked for, so that writes into
    the folder fail with "No space left on device" once those are used.
    What the folder held is hidden meanwhile, and shows again once the
    object is gone.

    Mounting needs the privilege to (root, outside a container that forbids
    it); where it is refused isMounted() is false and getProblem() says why,
    for the test to skip with.
*/
class SmallDisk
{
public:
    SmallDisk (const juce::File& folder, juce::int64 freeBytes);
    ~SmallDisk();

    bool isMounted() const noexcept { return mounted; }
    juce::String getProblem() const { return problem; }

    /** The bytes the file system still takes, as it reports them. */
    juce::int64 getFreeBytes() const;

private:
    juce::File folder;
    bool mounted = false;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (SmallDisk)
};
