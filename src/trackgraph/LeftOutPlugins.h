#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    The plug-ins that one open of a project or of a chain file left out of
    the tracks' chains, and the one message that tells the user of them.

    The message has to stay whole in an alert box of any screen: it counts
    everything left out first, lists the first entries only (each on one
    line of its own, shortened in the middle where it is long, the end of a
    file's path kept), says how many more there are, and ends with what a
    save would do. No line of it is longer than maxLineLength characters, so
    that the box never cuts a line at its right edge.

    A plain value; any thread.
*/
class LeftOutPlugins
{
public:
    /** Why a plug-in was left out. */
    enum class Reason
    {
        unloadable,   // not installed here, refused, or it failed to load
        crashed,      // it crashed the program before (the blacklist)
        unrecorded    // the crash record could not name it, so it was not opened
    };

    /** What was opened. */
    enum class Source
    {
        project,
        chainFile
    };

    struct Entry
    {
        int track = 0;            // the track's number, shown counting from 1
        Reason reason = Reason::unloadable;
        juce::String name;        // the plug-in's name
        juce::String file;        // its file; empty for a built-in one
    };

    void add (Entry entry) { entries.push_back (std::move (entry)); }
    bool isEmpty() const noexcept { return entries.empty(); }
    int size() const noexcept { return (int) entries.size(); }
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** The crash record that could not be written, named by the message
        when plug-ins were left out for that reason. */
    void setCrashRecord (const juce::File& record) { crashRecord = record; }

    /** The message's title. */
    static juce::String getTitle();

    /** The message, in the interface language. */
    juce::String describe (Source source) const;

    /** One entry as the message lists it: its track, name and file, at
        most maxLineLength characters. */
    static juce::String describeEntry (const Entry& entry);

    /** The text in at most maxLength characters: the middle of a longer one
        gives way to an ellipsis, and more of its end stays than of its start
        (a path's file name is at its end). */
    static juce::String shortened (const juce::String& text, int maxLength);

    /** A file's path in at most maxLength characters: its middle gives way
        to an ellipsis, its file name stays whole where it can. */
    static juce::String shortenedPath (const juce::String& path, int maxLength);

    /** The paragraph broken at spaces into lines of at most maxLength
        characters (a longer word is shortened). */
    static juce::String wrapped (const juce::String& paragraph, int maxLength);

    /** "... and N other(s)", for a list of which N entries are not shown. */
    static juce::String andMore (int count);

    /** At most this many entries are listed; at most this many characters a line. */
    static constexpr int maxListed = 10;
    static constexpr int maxLineLength = 70;

private:
    std::vector<Entry> entries;
    juce::File crashRecord;
};
