#include "trackgraph/PluginCrashRecord.h"

juce::File PluginCrashRecord::getFile (const juce::PropertiesFile* userSettings)
{
    if (userSettings == nullptr)
        return {};

    return userSettings->getFile().getSiblingFile ("RecentlyCrashedPluginsList");
}

void PluginCrashRecord::moveToBlacklist (juce::KnownPluginList& list, const juce::File& record)
{
    if (record == juce::File() || ! record.existsAsFile())
        return;

    const auto entries = read (record);

    for (auto& entry : entries)
        list.addToBlacklist (entry);

    if (! entries.isEmpty())
        write (record, {});
}

// The record's form is the framework scanner's: one plug-in file a line.
juce::StringArray PluginCrashRecord::read (const juce::File& record)
{
    juce::StringArray lines;
    record.readLines (lines);
    lines.removeEmptyStrings();
    return lines;
}

void PluginCrashRecord::write (const juce::File& record, const juce::StringArray& entries)
{
    // Written through at once: the point of the record is to outlive a crash.
    record.replaceWithText (entries.joinIntoString ("\n"), true, true);
}

PluginCrashRecord::ScopedEntry::ScopedEntry (const juce::File& recordFile, const juce::String& fileOrIdentifier)
    : record (recordFile), entry (fileOrIdentifier)
{
    if (record == juce::File() || entry.isEmpty())
        return;

    auto entries = read (record);
    entries.removeString (entry);
    entries.add (entry);
    write (record, entries);
}

PluginCrashRecord::ScopedEntry::~ScopedEntry()
{
    if (record == juce::File() || entry.isEmpty())
        return;

    auto entries = read (record);
    entries.removeString (entry);
    write (record, entries);
}
