#pragma once

#include <juce_core/juce_core.h>

/**
    Puts new contents in place of a user's file so that the file ends up
    holding either all of them or what it held before: the bytes go to a
    temporary file beside it, and only once that file on the disk is as long
    as what was meant for it is it renamed over the file.

    The length is asked of the file system, not of the stream: the
    framework's file streams take a file opened as descriptor 0 (free once
    something has closed standard input) for one not opened at all, and then
    drop every write without a word, so an empty file would replace a good
    one.

    Any thread; nothing is shared.
*/
class FileReplacement
{
public:
    /** How far the bytes must have gone before the file is replaced. */
    enum class Sync
    {
        toDisk,     // on the disk itself: survives the machine going down
        toKernel    // handed to the system: survives a crash of the program, and costs no wait for the disk
    };

    /** Replaces the file with the bytes; the failure says why it could not
        (the file is then as it was). */
    static juce::Result write (const juce::File& file, const void* data, size_t numBytes, Sync sync = Sync::toDisk);

    /** The same with an XML document, written as the framework writes one to a file. */
    static juce::Result writeXml (const juce::File& file, const juce::XmlElement& document);
};
