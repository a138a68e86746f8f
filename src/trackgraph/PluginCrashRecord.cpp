#include "trackgraph/PluginCrashRecord.h"

#include "model/FileReplacement.h"
#include "trackgraph/KnownPluginsSetting.h"

#include <climits>

juce::File PluginCrashRecord::getFile (const juce::PropertiesFile* userSettings)
{
    if (userSettings == nullptr)
        return {};

    return userSettings->getFile().getSiblingFile ("RecentlyCrashedPluginsList");
}

bool PluginCrashRecord::prepare (const juce::File& record)
{
    if (record == juce::File())
        return true;

    const auto folder = record.getParentDirectory();
    return folder.isDirectory() || folder.createDirectory().wasOk();
}

juce::File PluginCrashRecord::probeFile (const juce::File& record)
{
    // Of no writer: the record's readers pass it by.
    return record.getSiblingFile (record.getFileName() + ".probe." + ProcessIdentity::self().toText());
}

bool PluginCrashRecord::canWrite (const juce::File& record)
{
    if (record == juce::File())
        return true;

    if (! prepare (record) || ! record.getParentDirectory().hasWriteAccess())
        return false;

    // The folder may take names and still hold no room for their bytes (a
    // full disk): a name as long as a path can be is written and read back.
    const juce::String longestName = juce::String::repeatedString ("/", PATH_MAX - 1);
    const auto probe = probeFile (record);
    const bool written = write (probe, juce::StringArray (longestName)) && read (probe) == juce::StringArray (longestName);
    probe.deleteFile();
    return written;
}

juce::String PluginCrashRecord::describeRefusedScan (const juce::File& record)
{
    return TRANS ("No plug-in was scanned: the program could not write its record of plug-ins that crash it (FLNM), "
                  "without which one that crashes would crash every later scan too.")
        .replace ("FLNM", record.getFullPathName());
}

juce::String PluginCrashRecord::nameOf (Writer writer)
{
    switch (writer)
    {
        case Writer::chainLoad: return "load";
        case Writer::listScan:  return "scan";
        case Writer::dropScan:  return "drop";
    }

    return "load";
}

juce::File PluginCrashRecord::fileOf (const juce::File& record, const ProcessIdentity& run, Writer writer)
{
    if (record == juce::File())
        return {};

    return record.getSiblingFile (record.getFileName() + "." + nameOf (writer) + "." + run.toText());
}

juce::File PluginCrashRecord::fileOfThisProcess (const juce::File& record, Writer writer)
{
    return fileOf (record, ProcessIdentity::self(), writer);
}

std::optional<PluginCrashRecord::RunFile> PluginCrashRecord::readRunFileName (const juce::File& record,
                                                                              const juce::File& candidate)
{
    // Anything else beside the record (a file being written, whose name the
    // framework makes from the target's) is none of the record's business.
    const auto prefix = record.getFileName() + ".";
    const auto name = candidate.getFileName();

    if (! name.startsWith (prefix))
        return {};

    const auto parts = juce::StringArray::fromTokens (name.substring (prefix.length()), ".", "");

    if (parts.size() != 2)
        return {};

    const auto run = ProcessIdentity::fromText (parts[1]);

    if (! run.has_value())
        return {};

    for (auto writer : { Writer::chainLoad, Writer::listScan, Writer::dropScan })
        if (parts[0] == nameOf (writer) && candidate == fileOf (record, *run, writer))
            return RunFile { candidate, *run };

    return {};
}

juce::Array<juce::File> PluginCrashRecord::filesOfEndedRuns (const juce::File& record)
{
    juce::Array<juce::File> ended;

    if (record == juce::File())
        return ended;

    const auto candidates = record.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                         record.getFileName() + ".*");

    for (auto& candidate : candidates)
        if (auto runFile = readRunFileName (record, candidate))
            if (! runFile->run.isRunning())
                ended.add (runFile->file);

    ended.sort();
    return ended;
}

juce::StringArray PluginCrashRecord::crashesNamedBy (const juce::File& record, const juce::Array<juce::File>& endedRuns)
{
    // What earlier versions recorded: plain lines of runs long ended.
    auto crashes = read (record);

    for (auto& file : endedRuns)
        for (auto& entry : read (file))
            crashes.addIfNotAlreadyThere (entry);

    return crashes;
}

juce::StringArray PluginCrashRecord::findCrashes (const juce::File& record)
{
    if (record == juce::File())
        return {};

    return crashesNamedBy (record, filesOfEndedRuns (record));
}

void PluginCrashRecord::moveToBlacklist (juce::KnownPluginList& list, juce::PropertiesFile* userSettings)
{
    const auto record = getFile (userSettings);

    if (record == juce::File())
        return;

    const auto ended = filesOfEndedRuns (record);
    const auto crashes = crashesNamedBy (record, ended);

    for (auto& entry : crashes)
        list.addToBlacklist (entry);

    // Until the settings file holds them, the record is all that remembers
    // them past a crash: it keeps them until the next look.
    if (! crashes.isEmpty() && ! KnownPluginsSetting::store (list, *userSettings))
        return;

    // A run ends with its files empty when nothing crashed it: those go too.
    record.deleteFile();

    for (auto& file : ended)
        file.deleteFile();
}

bool PluginCrashRecord::isPlainCharacter (juce::juce_wchar c)
{
    const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
    const bool lineOrPageBreak = c == 0x2028 || c == 0x2029;
    const bool byteOrderMark = c == 0xfeff;   // taken for the file's own at the start of a file

    return ! (control || lineOrPageBreak || byteOrderMark);
}

bool PluginCrashRecord::canName (const juce::String& fileOrIdentifier)
{
    if (fileOrIdentifier.isEmpty())
        return false;

    for (auto c : fileOrIdentifier)
        if (! isPlainCharacter (c))
            return false;

    return true;
}

juce::StringArray PluginCrashRecord::read (const juce::File& file)
{
    juce::StringArray lines;

    if (file.existsAsFile())
        file.readLines (lines);

    lines.removeEmptyStrings();
    return lines;
}

bool PluginCrashRecord::write (const juce::File& file, const juce::StringArray& entries)
{
    if (entries.isEmpty())
        return file.deleteFile();

    // Written through at once: the point of the record is to outlive a
    // crash. Only bytes that reached the file count (the framework's
    // replaceWithText puts an empty file in place when the disk is full).
    const auto text = entries.joinIntoString ("\n").toStdString();
    return prepare (file) && FileReplacement::write (file, text.data(), text.size(), FileReplacement::Sync::toKernel).wasOk();
}

PluginCrashRecord::ScopedEntry::ScopedEntry (const juce::File& record, const juce::String& fileOrIdentifier)
    : file (canName (fileOrIdentifier) ? fileOfThisProcess (record, Writer::chainLoad) : juce::File()),
      entry (fileOrIdentifier)
{
    if (file == juce::File())
    {
        // Without a record there is nothing to keep; a name it cannot hold is never opened.
        written = record == juce::File();
        return;
    }

    auto entries = read (file);
    entries.removeString (entry);
    entries.add (entry);
    written = write (file, entries);
}

PluginCrashRecord::ScopedEntry::~ScopedEntry()
{
    if (file == juce::File() || ! written)
        return;

    auto entries = read (file);
    entries.removeString (entry);
    write (file, entries);
}
