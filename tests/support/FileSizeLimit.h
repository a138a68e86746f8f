#pragma once

#include <juce_core/juce_core.h>

#include <sys/resource.h>

/**
    Makes file writes fail part-way, as a full disk does, for the lifetime of
    the object: no file the process writes may grow past the limit
    (RLIMIT_FSIZE). A write across it writes up to the limit and the next
    one fails (EFBIG). SIGXFSZ, which would end the process at that write,
    is ignored meanwhile. Needs no privilege; applies to every thread.

    Made and deleted on one thread; one at a time.
*/
class FileSizeLimit
{
public:
    explicit FileSizeLimit (juce::int64 bytes);
    ~FileSizeLimit();

private:
    struct rlimit previousLimit {};
    void (*previousHandler) (int) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FileSizeLimit)
};
