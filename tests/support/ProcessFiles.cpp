/*
 * Reads processes and threads from /proc as text and picks out fields by string search. Process
 * lookups go through status() and read(), thread lookups through threadsNamed() and then one file
 * in each thread's folder. Nothing is held between calls, so two calls may see different moments.
 */
#include "ProcessFiles.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace ProcessFiles
{
std::string readToEnd (int descriptor)
{
    std::string text;
    char buffer[4096];

    for (;;)
    {
        const auto got = ::read (descriptor, buffer, sizeof (buffer));

        // A signal that interrupts the read is no end of file: the read is tried again.
        if (got > 0)
            text.append (buffer, (size_t) got);
        else if (got < 0 && errno == EINTR)
            continue;
        else
            return text;
    }
}

std::string read (const juce::String& path)
{
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        return {};

    auto text = readToEnd (descriptor);
    ::close (descriptor);
    return text;
}

juce::String status (pid_t process, const juce::String& field)
{
    // The line break before the field ties the match to the start of a line, so "Pid" is not found
    // inside "TracerPid". The file's first line has none before it and is never found.
    const juce::String text (read ("/proc/" + juce::String (process) + "/status"));
    return text.fromFirstOccurrenceOf ("\n" + field + ":", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
}

bool hasEnded (pid_t process)
{
    const auto state = status (process, "State");
    // A status that cannot be read counts as ended too.
    return state.isEmpty() || state.startsWithChar ('Z') || state.startsWithChar ('X');
}

juce::Array<pid_t> findChildren (pid_t parent, const juce::String& argument)
{
    juce::Array<pid_t> children;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // Names that are no numbers, such as "self", give 0 and are passed over.
        const auto process = (pid_t) entry.getFile().getFileName().getIntValue();

        // The command line stays a std::string because zero bytes part its arguments, and the
        // search must go past them. A process waiting to be reaped has an empty one, so no
        // non-empty argument matches it.
        if (process > 0 && status (process, "PPid").getIntValue() == parent
            && read (entry.getFile().getChildFile ("cmdline").getFullPathName()).find (argument.toStdString()) != std::string::npos)
            children.add (process);
    }

    return children;
}

pid_t findChild (pid_t parent, const juce::String& argument)
{
    const auto children = findChildren (parent, argument);
    return children.isEmpty() ? 0 : children.getFirst();
}

namespace
{
/** The folders of the process's threads of that name. */
juce::Array<juce::File> threadsNamed (pid_t process, const juce::String& threadName)
{
    // The kernel keeps at most 15 bytes of a thread's name, so a longer name given here matches
    // nothing.
    juce::Array<juce::File> threads;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (process) + "/task"), false, "*",
                                                            juce::File::findDirectories))
        if (juce::String (read (entry.getFile().getChildFile ("comm").getFullPathName())).trim() == threadName)
            threads.add (entry.getFile());

    return threads;
}
} // namespace

juce::String threadStates (pid_t process, const juce::String& threadName)
{
    juce::String states;

    for (const auto& task : threadsNamed (process, threadName))
    {
        // The state follows the name, which is in brackets and may hold any character.
        const juce::String stat (read (task.getChildFile ("stat").getFullPathName()));
        // From "12 (a) b) S 1" this leaves "S 1", and the letter taken is S.
        const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart();

        if (state.isNotEmpty())
            states << state.substring (0, 1);
    }

    return states;
}

juce::StringArray openFiles (pid_t process)
{
    juce::StringArray files;
    const auto folder = "/proc/" + std::to_string (process) + "/fd";
    auto* descriptors = ::opendir (folder.c_str());

    if (descriptors == nullptr)
        return files;

    while (auto* entry = ::readdir (descriptors))
    {
        if (entry->d_name[0] == '.')
            continue;

        char target[4096];
        // readlinkat() writes no terminator, so its length bounds the text. A descriptor closed
        // since it was listed gives -1 and is left out.
        const auto length = ::readlinkat (::dirfd (descriptors), entry->d_name, target, sizeof (target) - 1);

        if (length >= 0)
            files.add (juce::String::fromUTF8 (target, (int) length));
    }

    ::closedir (descriptors);
    return files;
}

juce::StringArray threadWaits (pid_t process, const juce::String& threadName)
{
    juce::StringArray waits;

    // A thread that ends before its file is read still adds an empty entry, while threadStates()
    // adds nothing for it.
    for (const auto& task : threadsNamed (process, threadName))
        waits.add (juce::String (read (task.getChildFile ("wchan").getFullPathName())).trim());

    return waits;
}
} // namespace ProcessFiles
