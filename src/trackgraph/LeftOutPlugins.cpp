/*
 * Composes the alert text about plug-ins that an open left out. The entries are grouped by reason,
 * the groups share a fixed number of lines, and each group becomes a paragraph between the total
 * and the warning about saving. Sentences are translated before they are wrapped, so the breaks
 * follow the translated length; entry lines are never wrapped but cut to fit.
 */
#include "trackgraph/LeftOutPlugins.h"

#include "model/CountedText.h"

#include <iterator>

namespace
{
const juce::String ellipsis = juce::String::charToString (0x2026);

/** The groups of the message in the order it shows them. */
constexpr LeftOutPlugins::Reason reasons[] = { LeftOutPlugins::Reason::unloadable, LeftOutPlugins::Reason::crashed,
                                               LeftOutPlugins::Reason::unrecorded };
} // namespace

juce::String LeftOutPlugins::getTitle()
{
    return TRANS ("Some plug-ins were left out");
}

juce::String LeftOutPlugins::andMore (int count)
{
    return CountedText::format (count, NEEDS_TRANS ("... and NNN other"), NEEDS_TRANS ("... and NNN others"));
}

juce::String LeftOutPlugins::shortened (const juce::String& text, int maxLength)
{
    if (text.length() <= maxLength)
        return text;

    // Too narrow for an ellipsis with text around it, so the start alone is kept. A negative
    // length, which shortenedPath can pass on, gives an empty text.
    if (maxLength < 3)
        return text.substring (0, juce::jmax (0, maxLength));

    // One character goes to the ellipsis, a third of the rest to the start. For 28: kept is 27,
    // head 9, and the last 18 characters follow, 28 in all.
    const int kept = maxLength - 1;
    const int head = kept / 3;
    return text.substring (0, head) + ellipsis + text.substring (text.length() - (kept - head));
}

juce::String LeftOutPlugins::shortenedPath (const juce::String& path, int maxLength)
{
    if (path.length() <= maxLength)
        return path;

    // The file's own name tells most: it stays whole where it can.
    const auto fileName = path.fromLastOccurrenceOf ("/", true, false);
    // The file name includes its leading slash. "/usr/lib/vst3/Foo.vst3" in 16 characters leaves
    // 16 - 1 - 9 = 6 for the start: "/usr/l", the ellipsis, "/Foo.vst3".
    const int head = maxLength - 1 - fileName.length();

    // Equal lengths mean that there is no folder part to cut. With fewer than 4 characters left
    // for the start, the general cut below is used, which may reach into the file name.
    if (fileName.length() < path.length() && head >= 4)
        return path.substring (0, head) + ellipsis + fileName;

    return shortened (path, maxLength);
}

juce::String LeftOutPlugins::wrapped (const juce::String& paragraph, int maxLength)
{
    juce::StringArray lines;

    // Line breaks already in the text are kept, an empty line included, while runs of spaces
    // shrink to one.
    for (auto& given : juce::StringArray::fromLines (paragraph))
    {
        juce::String line;

        for (auto word : juce::StringArray::fromTokens (given, " ", ""))
        {
            if (word.isEmpty())
                continue;

            // Shortening the word first guarantees that it fits on a line of its own, so the
            // branches below need no case for an overlong one.
            word = shortened (word, maxLength);

            if (line.isEmpty())
                line = word;
            else if (line.length() + 1 + word.length() <= maxLength)
                line << " " << word;
            else
            {
                lines.add (line);
                line = word;
            }
        }

        lines.add (line);
    }

    return lines.joinIntoString ("\n");
}

juce::String LeftOutPlugins::describeEntry (const Entry& entry)
{
    const auto track = TRANS ("Track NNN:").replace ("NNN", juce::String (entry.track + 1)) + " ";
    const auto whole = [&] (const juce::String& name, const juce::String& file)
    {
        return track + name + (file.isEmpty() ? juce::String() : " (" + file + ")");
    };

    if (whole (entry.name, entry.file).length() <= maxLineLength)
        return whole (entry.name, entry.file);

    // The file tells one copy of a plug-in from another: the name gives way
    // first, then the middle of the path.
    const auto name = shortened (entry.name, entry.file.isEmpty() ? maxLineLength - track.length() : 28);
    // The 3 stands for the space and the two brackets around the file. With "Track 2: " (9
    // characters) and a name cut to 28, the path gets 70 - 37 - 3 = 30.
    const int roomForFile = maxLineLength - whole (name, {}).length() - 3;
    // A long translated track label can leave no room for the path: it then comes back empty, and
    // the brackets go with it. The outer cut holds the limit even when label and name alone exceed
    // it.
    return shortened (whole (name, entry.file.isEmpty() ? juce::String() : shortenedPath (entry.file, roomForFile)), maxLineLength);
}

juce::String LeftOutPlugins::describe (Source source) const
{
    const int total = size();
    juce::StringArray paragraphs;

    paragraphs.add (wrapped (source == Source::project
                                 ? CountedText::format (total, NEEDS_TRANS ("NNN plug-in of the project was left out."),
                                                        NEEDS_TRANS ("NNN plug-ins of the project were left out."))
                                 : CountedText::format (total, NEEDS_TRANS ("NNN plug-in of the chain file was left out."),
                                                        NEEDS_TRANS ("NNN plug-ins of the chain file were left out.")),
                             maxLineLength));

    // Every kind present names at least its first entry; the rest of the
    // room goes to the kinds in the order shown.
    std::vector<std::vector<const Entry*>> groups (std::size (reasons));

    // Entries keep the order they were added in within their group. The groups point into the
    // entries member, which must not change while the message is built.
    for (auto& entry : entries)
        for (size_t g = 0; g < std::size (reasons); ++g)
            if (entry.reason == reasons[g])
                groups[g].push_back (&entry);

    // One line is reserved for each non-empty group before any gets more. With 12 unloadable and 3
    // crashed, room is 10 - 2 = 8: the first group lists 9 and counts 3 others, the second lists 1
    // and counts 2 others.
    int room = maxListed;

    for (auto& group : groups)
        room -= group.empty() ? 0 : 1;

    for (size_t g = 0; g < groups.size(); ++g)
    {
        const auto& group = groups[g];

        if (group.empty())
            continue;

        // The group's first entry is already paid for by the reservation, hence the size less one.
        const int extra = juce::jlimit (0, juce::jmax (0, room), (int) group.size() - 1);
        room -= extra;
        const int listed = 1 + extra;

        juce::StringArray lines;

        switch (reasons[g])
        {
            case Reason::unloadable:
                lines.add (wrapped (TRANS ("These plug-ins could not be loaded:"), maxLineLength));
                break;
            case Reason::crashed:
                lines.add (wrapped (TRANS ("These plug-ins crashed the program before and were left out:"), maxLineLength));
                break;
            case Reason::unrecorded:
                // The path is put in after the translation, so that the lookup key stays constant,
                // and before the wrapping, so that its length counts.
                lines.add (wrapped (TRANS ("These plug-ins were not opened: the program could not write its record of "
                                           "plug-ins that crash it (FLNM), without which one that crashes would crash "
                                           "every later open too.")
                                        .replace ("FLNM", crashRecord.getFullPathName()),
                                    maxLineLength));
                break;
        }

        for (int i = 0; i < listed; ++i)
            lines.add (describeEntry (*group[(size_t) i]));

        if ((int) group.size() > listed)
            lines.add (andMore ((int) group.size() - listed));

        if (reasons[g] == Reason::crashed)
            lines.add (wrapped (TRANS ("The plug-in list (Plugins > Show Plugin List) shows them in red; remove one there "
                                       "to let the program try it again."),
                                maxLineLength));

        paragraphs.add (lines.joinIntoString ("\n"));
    }

    // The file itself still holds them; a save writes only what is loaded.
    paragraphs.add (wrapped (TRANS ("If you save now, they will be left out of the file, and their settings lost."), maxLineLength));
    return paragraphs.joinIntoString ("\n\n");
}
