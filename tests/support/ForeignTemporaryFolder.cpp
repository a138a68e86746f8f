/*
 * Plants one of three things at a fixed name in a given folder and tells later whether it has
 * changed. The constructor clears the name, builds what the kind asks for and, as its last step,
 * stores a text snapshot. findChanges takes a second snapshot the same way and compares the two
 * strings.
 */
#include "ForeignTemporaryFolder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr uid_t otherUser = 65534;   // "nobody" on most systems

/** One path's kind, owner, mode and times of change, and a file's content. */
juce::String describePath (const juce::File& path)
{
    struct stat info {};

    // lstat describes a link itself, not its target. Any failure of the call, not just a missing
    // path, gives "none".
    if (lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return "none";

    juce::String text;
    // The mask drops the file type bits, so mode 0700 reads "1c0". Access time is not in the text,
    // so a snapshot's own reading of a file cannot count as a change.
    text << (S_ISDIR (info.st_mode) ? "folder" : S_ISREG (info.st_mode) ? "file" : S_ISLNK (info.st_mode) ? "link" : "other")
         << " uid " << (int) info.st_uid << " mode " << juce::String::toHexString ((int) (info.st_mode & 07777))
         << " modified " << (juce::int64) info.st_mtim.tv_sec << "." << (juce::int64) info.st_mtim.tv_nsec
         << " changed " << (juce::int64) info.st_ctim.tv_sec << "." << (juce::int64) info.st_ctim.tv_nsec;

    if (S_ISREG (info.st_mode))
        text << " holding \"" << path.loadFileAsString() << "\"";

    return text;
}
} // namespace

ForeignTemporaryFolder::ForeignTemporaryFolder (const juce::File& systemTemporaryFolder, Kind kind)
    : file (systemTemporaryFolder.getChildFile ("Quilltone"))
{
    systemTemporaryFolder.createDirectory();
    file.deleteRecursively (false);

    if (kind == Kind::plainFile)
    {
        file.replaceWithText ("not a folder");
    }
    else if (kind == Kind::othersFolder)
    {
        // What another user's copy of the program left there, and a folder of
        // theirs inside.
        file.getChildFile ("theirs").createDirectory();
        file.getChildFile ("graph.filtergraph").replaceWithText ("<FILTERGRAPH0/>");
        file.getChildFile ("theirs/notes.txt").replaceWithText ("their notes");

        for (auto& path : { file.getChildFile ("theirs/notes.txt"), file.getChildFile ("theirs"),
                            file.getChildFile ("graph.filtergraph"), file })
        {
            // Only root can give a file away; anyone else's test plants a
            // folder of its own that it cannot enter either.
            if (getuid() == 0)
                (void) lchown (path.getFullPathName().toRawUTF8(), otherUser, otherUser);
        }

        // This comes after the files are made: without root, nothing could be created inside a
        // folder of mode 0.
        chmod (file.getFullPathName().toRawUTF8(), getuid() == 0 ? 0700 : 0);
    }

    planted = takeSnapshot();
}

ForeignTemporaryFolder::~ForeignTemporaryFolder()
{
    // A folder of mode 0 could not be listed, and so not emptied, by its own non-root owner.
    chmod (file.getFullPathName().toRawUTF8(), 0700);
    file.deleteRecursively (false);
}

juce::File ForeignTemporaryFolder::getSystemTemporaryFolder()
{
    // Only an absolute path counts: a TMPDIR of "work/tmp" or an empty one gives /tmp.
    if (const char* dir = std::getenv ("TMPDIR"); dir != nullptr && *dir == '/')
        return juce::File (juce::String (juce::CharPointer_UTF8 (dir)));

    return juce::File ("/tmp");
}

juce::String ForeignTemporaryFolder::describe (Kind kind)
{
    switch (kind)
    {
        case Kind::plainFile:    return "a plain file";
        case Kind::othersFolder: return "another user's folder";
        case Kind::nothing:
        default:                 return "nothing";
    }
}

juce::String ForeignTemporaryFolder::takeSnapshot() const
{
    juce::StringArray lines;
    lines.add (file.getFileName() + ": " + describePath (file));

    if (file.isDirectory() && ! file.isSymbolicLink())
    {
        auto inside = file.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);
        // Directory listings come in no fixed order; unsorted, two snapshots of the same files
        // could differ.
        inside.sort();

        for (auto& path : inside)
            lines.add (path.getRelativePathFrom (file) + ": " + describePath (path));
    }

    return lines.joinIntoString ("\n");
}

juce::String ForeignTemporaryFolder::findChanges() const
{
    const auto now = takeSnapshot();
    return now == planted ? juce::String() : "was:\n" + planted + "\nnow:\n" + now;
}
