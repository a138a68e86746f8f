#include "model/FileReplacement.h"

juce::Result FileReplacement::write (const juce::File& file, const void* data, size_t numBytes, Sync sync)
{
    const auto cannotWrite = juce::Result::fail (TRANS ("Couldn't write to the file"));
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return cannotWrite;

        const bool written = out.write (data, numBytes);

        // On POSIX this also syncs: the bytes are on the disk before the rename.
        if (sync == Sync::toDisk)
            out.flush();

        if (! written || out.getStatus().failed())
            return cannotWrite;
    }

    // Unsynced, the last of the bytes leave the stream's buffer only as it
    // closes, and a failure there goes unreported: the length tells.
    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return juce::Result::fail (TRANS ("Not all of the file reached the disk; the earlier file was left as it was."));

    if (! temporary.overwriteTargetFileWithTemporary())
        return cannotWrite;

    return juce::Result::ok();
}

juce::Result FileReplacement::writeXml (const juce::File& file, const juce::XmlElement& document)
{
    juce::MemoryOutputStream text;
    document.writeTo (text);
    return write (file, text.getData(), text.getDataSize());
}
