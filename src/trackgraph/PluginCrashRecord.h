#pragma once

#include "trackgraph/ProcessIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The program's record of plug-ins that crashed it, kept beside the user
    settings. A plug-in file is named in it while it is scanned or made, and
    taken out again once that went well, so that after a crash the record
    names the culprit. Scans and loads then put the plug-ins it names on the
    known-plug-in list's blacklist, and leave the blacklisted plug-ins out.

    Several copies of the program may run at once and share the record, and a
    name in it is a crash only once the run that wrote it has ended: each run
    writes its names into files of its own, "RecentlyCrashedPluginsList."
    followed by the writer and the run (ProcessIdentity), one plug-in file a
    line, the form of the framework's scanner ("dead man's pedal"), which is
    handed such a file. Only the files of runs that ended count. The file
    "RecentlyCrashedPluginsList" itself is the record that earlier versions
    of the program kept, all of one run long gone: whatever it names counts.

    The plug-in list window and a drop of plug-in files scan through the
    framework's scanner, which keeps its file itself; a chain file's load
    names each plug-in while it makes it (ScopedEntry). A name that a line
    could not hold as it is (one with a line break or another control
    character) is never written: such a plug-in is not loaded at all. A hang
    is not recorded: the program cannot end it from inside.

    The record's folder is the settings' own, which the framework makes only
    when it first saves the settings: a first session that crashes before
    then would leave no record. Whoever names a plug-in makes the folder
    first (prepare). A name that could not be written protects nothing: the
    plug-in is then not opened (ScopedEntry::isWritten), and the user is told.
    A name counts as written only once all of its bytes reached the file (on
    a full disk the file would be there, empty); they need not reach the disk
    itself, since a crash of the program loses nothing the system holds.

    A crash stays in the record until the settings file on the disk holds it
    in the blacklist: a second crash before the settings are saved (the next
    plug-in of the same open) must not undo the first.

    Any thread, each writer on one thread at a time (the list window's scan
    runs on a thread of its own, with a file of its own).
*/
class PluginCrashRecord
{
public:
    /** The record beside these settings; no file without settings. */
    static juce::File getFile (const juce::PropertiesFile* userSettings);

    /** Makes the record's folder if it is not there yet (the framework's
        scanners write their files without making it). False when there is a
        record but no folder for it could be made. */
    static bool prepare (const juce::File& record);

    /** Whether names can be written into the record (its folder made if need
        be, and a name as long as a path may be written there and read back
        whole); true when there is no record to keep. */
    static bool canWrite (const juce::File& record);

    /** What the user is told of a scan refused because the record cannot be written. */
    static juce::String describeRefusedScan (const juce::File& record);

    /** Who names plug-ins in the record: each has its own file in each run. */
    enum class Writer
    {
        chainLoad,    // a chain file's load (ScopedEntry)
        listScan,     // the plug-in list window's scanner
        dropScan      // the scan of plug-in files dropped on the plug-in tracks window
    };

    /** The file in which the calling process's writer names the plug-in file
        it is busy with; none without a record. */
    static juce::File fileOfThisProcess (const juce::File& record, Writer writer);

    /** The file of that writer of that run. */
    static juce::File fileOf (const juce::File& record, const ProcessIdentity& run, Writer writer);

    /** The plug-in files that crashed a run: named by runs that ended, or by
        the record of an earlier version. */
    static juce::StringArray findCrashes (const juce::File& record);

    /** Moves every plug-in file that crashed a run (findCrashes) of the
        record beside these settings onto the list's blacklist (where the
        plug-in list window shows it, and the user may take it off to let the
        program try it again), stores the list in the settings, and forgets
        those names once the settings file holds them; when it could not be
        saved, the record keeps them for the next look. What running copies of
        the program are busy with stays. */
    static void moveToBlacklist (juce::KnownPluginList& list, juce::PropertiesFile* userSettings);

    /** Whether the record can hold the name: one line that reads back as it is. */
    static bool canName (const juce::String& fileOrIdentifier);

    /** Whether a name may hold the character: no control character, line or
        page break, or byte-order mark. */
    static bool isPlainCharacter (juce::juce_wchar c);

    /** Names a plug-in file in this run's record of chain loads for as long
        as it lives; a name the record cannot hold is not written. */
    class ScopedEntry
    {
    public:
        ScopedEntry (const juce::File& record, const juce::String& fileOrIdentifier);
        ~ScopedEntry();

        /** Whether the plug-in may be opened now: the record names it, or
            there is no record to keep (no settings). False when the name
            could not be written (no folder, a file that cannot be written,
            a name the record cannot hold): a crash would go unrecorded. */
        bool isWritten() const noexcept { return written; }

    private:
        const juce::File file;
        const juce::String entry;
        bool written = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedEntry)
    };

private:
    struct RunFile
    {
        juce::File file;
        ProcessIdentity run;
    };

    static juce::Array<juce::File> filesOfEndedRuns (const juce::File& record);
    static juce::StringArray crashesNamedBy (const juce::File& record, const juce::Array<juce::File>& endedRuns);
    static std::optional<RunFile> readRunFileName (const juce::File& record, const juce::File& candidate);
    static juce::String nameOf (Writer writer);
    static juce::StringArray read (const juce::File& file);
    static bool write (const juce::File& file, const juce::StringArray& entries);

    /** The file that canWrite writes and removes again. */
    static juce::File probeFile (const juce::File& record);
};
