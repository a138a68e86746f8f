#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <string>

/**
    What /proc tells of processes and threads, read so that a process
    coming or going meanwhile, any process of the machine, only makes it
    tell less: a file whose process ends between its opening and its reading
    gives what was read until then (often nothing), and nothing throws.
*/
namespace ProcessFiles
{
/** Reads an open file to its end (files of /proc tell no size); a reading
    that fails ends it, keeping what came before. */
std::string readToEnd (int descriptor);

/** A file of /proc, read to its end; empty when it cannot be opened. */
std::string read (const juce::String& path);

/** A line of a process's status ("PPid", "State", "ShdPnd"...); empty once it is gone. */
juce::String status (pid_t process, const juce::String& field);

/** Gone, or ended and waiting to be reaped. */
bool hasEnded (pid_t process);

/** A child process of the parent whose command line holds the argument, or 0. */
pid_t findChild (pid_t parent, const juce::String& argument);

/** Every such child (not those that ended and wait to be reaped). */
juce::Array<pid_t> findChildren (pid_t parent, const juce::String& argument);

/** The scheduling states ('R' running, 'S' sleeping...) of the process's
    threads of that name, one letter a thread; empty when it has none. */
juce::String threadStates (pid_t process, const juce::String& threadName);

/** Where the process's open descriptors lead ("pipe:[1234]", a file's path,
    "/dev/null"...), one entry a descriptor; empty once it is gone. */
juce::StringArray openFiles (pid_t process);

/** Where the process's threads of that name wait in the kernel (their
    "wchan": "do_sys_poll", "futex_wait_queue"...), one entry a thread. */
juce::StringArray threadWaits (pid_t process, const juce::String& threadName);
} // namespace ProcessFiles
