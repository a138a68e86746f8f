#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    One run of a program on this machine, told apart from every other run:
    the boot it ran in, its process id, and the moment it started within that
    boot. A process id alone names another process once the kernel hands it
    out again (after the process ended, and after every reboot); the start
    time, which the kernel counts in clock ticks from the boot, tells the two
    apart, and the boot id tells one boot from the next. Read from /proc;
    where /proc cannot be read, every run looks ended.

    Any thread; nothing is kept between calls.
*/
class ProcessIdentity
{
public:
    /** The kernel's boot id without its dashes: lower-case hex digits ("0"
        where the kernel tells none). */
    juce::String boot;
    int pid = 0;
    juce::int64 startTime = 0;

    /** The calling process, asked anew each time: a forked child is a run of its own. */
    static ProcessIdentity self();

    /** The process now running under this id, when there is one. */
    static std::optional<ProcessIdentity> running (int pid);

    /** Whether this run has not ended: the same boot, and a live process of
        this id that started at this time. */
    bool isRunning() const;

    /** "pid-startTime-boot", a text that can be part of a file name. */
    juce::String toText() const;

    /** A text made by toText, or nothing. */
    static std::optional<ProcessIdentity> fromText (const juce::String& text);

    /** The start time in the text of /proc/<pid>/stat; nothing when the text
        does not read as one or tells of a process that ended (a zombie). */
    static std::optional<juce::int64> startTimeOfLiveProcess (const juce::String& statText);

    bool operator== (const ProcessIdentity& other) const noexcept;
    bool operator!= (const ProcessIdentity& other) const noexcept { return ! operator== (other); }

private:
    static juce::String currentBoot();
};
