// The message about plug-ins an open left out: whatever the number and the
// length of the entries, in each of the three languages, it counts them all,
// names each entry's track, says what was opened and ends with what a save
// would do, in lines short enough for an alert box to show whole.

#include "trackgraph/LeftOutPlugins.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Reason = LeftOutPlugins::Reason;
using Source = LeftOutPlugins::Source;

juce::File languageFile (const char* name)
{
    return juce::File (juce::String (QUILLTONE_SOURCE_DIR) + "/data/Languages").getChildFile (name);
}

/** A path of about a hundred characters, as plug-ins of another machine have. */
juce::String longPath (int i)
{
    return "/opt/studio-collection/shared/audio/plugins/ladspa/third-party/vendor-" + juce::String (i)
         + "/lib/ladspa/effect_number_" + juce::String (i) + ".so";
}

LeftOutPlugins entries (int count, Reason reason, int track = 0)
{
    LeftOutPlugins leftOut;

    for (int i = 0; i < count; ++i)
        leftOut.add ({ track, reason, "Effect Number " + juce::String (i), longPath (i) });

    return leftOut;
}

/** Interface texts in the language being tried. */
struct Language
{
    const char* file;   // none for English, the built-in texts
    const char* projectCount;       // NNN replaced by the count
    const char* chainFileCount;
    const char* track;              // the first entry's track
    const char* saveWarning;        // the first words of the sentence about saving
    const char* redEntry;           // the first words of the sentence about the plug-in list
    const char* more;               // "... and NNN others"
};

const Language languages[] = {
    { nullptr, "NNN plug-ins of the project were left out.", "NNN plug-ins of the chain file were left out.", "Track 1:",
      "If you save now,", "The plug-in list", "... and NNN others" },
    { "fr.txt", "NNN plug-ins du projet ont été ignorés.", "NNN plug-ins du fichier de chaîne ont été ignorés.", "Piste 1 :",
      "Si vous enregistrez maintenant,", "La liste des plug-ins", "... et NNN autres" },
    { "gr.txt", "Παραλείφθηκαν NNN πρόσθετα του έργου.", "Παραλείφθηκαν NNN πρόσθετα του αρχείου αλυσίδας.", "Κανάλι 1:",
      "Αν αποθηκεύσετε τώρα,", "Η λίστα πρόσθετων", "... και άλλα NNN" },
};

class LeftOutPluginsTest : public ::testing::TestWithParam<Language>
{
protected:
    void SetUp() override
    {
        if (GetParam().file != nullptr)
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (languageFile (GetParam().file), true));
    }

    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    static juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    /** The message fits an alert box: no line is too long, and there are few enough of them. */
    static ::testing::AssertionResult fitsABox (const juce::String& message)
    {
        const auto lines = juce::StringArray::fromLines (message);

        for (auto& line : lines)
            if (line.length() > LeftOutPlugins::maxLineLength)
                return ::testing::AssertionFailure() << "a line of " << line.length() << " characters: " << line;

        if (lines.size() > 34)
            return ::testing::AssertionFailure() << lines.size() << " lines:\n" << message;

        return ::testing::AssertionSuccess();
    }
};
} // namespace

TEST_P (LeftOutPluginsTest, CountsNamesAndWarnsWhateverTheNumberAndLengthOfTheEntries)
{
    const auto& language = GetParam();

    struct Case
    {
        int count;
        Source source;
        int listed;   // entries shown in full (their file's own name shows)
    };

    const Case cases[] = {
        { 1, Source::project, 1 },
        { 20, Source::project, LeftOutPlugins::maxListed },
        { 30, Source::chainFile, LeftOutPlugins::maxListed },
        { 20, Source::chainFile, LeftOutPlugins::maxListed },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + (c.source == Source::project ? " in a project" : " in a chain file"));
        const auto message = entries (c.count, Reason::unloadable).describe (c.source);

        EXPECT_TRUE (fitsABox (message));

        const auto count = c.count == 1 ? TRANS ("NNN plug-in of the project was left out.")
                                        : text (c.source == Source::project ? language.projectCount : language.chainFileCount);
        EXPECT_TRUE (message.startsWith (LeftOutPlugins::wrapped (count.replace ("NNN", juce::String (c.count)), LeftOutPlugins::maxLineLength)))
            << message;

        // The warning ends the message, whole.
        const auto lastParagraph = message.fromLastOccurrenceOf ("\n\n", false, false);
        EXPECT_TRUE (lastParagraph.startsWith (text (language.saveWarning))) << message;
        EXPECT_EQ (lastParagraph.replace ("\n", " "), TRANS ("If you save now, they will be left out of the file, and their settings lost."));

        // The first entries by their track and file's name, the others counted.
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (message.contains ("effect_number_" + juce::String (i) + ".so)"), i < c.listed) << i << "\n" << message;

        EXPECT_EQ (message.contains (text (language.track)), true) << message;
        const auto more = text (language.more).replace ("NNN", juce::String (c.count - c.listed));
        EXPECT_EQ (message.contains (more), c.count > c.listed) << message;
    }
}

TEST_P (LeftOutPluginsTest, NamesEachKindAndEachTrackAndTheCrashedFilesWithTheWayToTryThemAgain)
{
    const auto& language = GetParam();

    // Twenty missing plug-ins on the first track, one that crashed on the
    // second, one that could not be recorded on the third.
    auto leftOut = entries (20, Reason::unloadable, 0);
    leftOut.add ({ 1, Reason::crashed, "Crash When Made", "/root/.ladspa/crash_when_listed.so" });
    leftOut.add ({ 2, Reason::unrecorded, "Delay", "/usr/lib/ladspa/delay.so" });
    leftOut.setCrashRecord (juce::File ("/root/.Juce Audio Plugin Host/RecentlyCrashedPluginsList"));
    const auto message = leftOut.describe (Source::project);

    EXPECT_TRUE (fitsABox (message));
    EXPECT_TRUE (message.startsWith (text (language.projectCount).replace ("NNN", "22"))) << message;

    for (auto& header : { "These plug-ins could not be loaded:", "These plug-ins crashed the program before and were left out:" })
        EXPECT_TRUE (message.replace ("\n", " ").contains (TRANS (header))) << header << "\n" << message;

    // Every kind names at least its first entry, on its track.
    EXPECT_TRUE (message.contains (TRANS ("Track NNN:").replace ("NNN", "2") + " Crash When Made (/root/.ladspa/crash_when_listed.so)")) << message;
    EXPECT_TRUE (message.contains (TRANS ("Track NNN:").replace ("NNN", "3") + " Delay (/usr/lib/ladspa/delay.so)")) << message;
    EXPECT_TRUE (message.replace ("\n", " ").contains ("(/root/.Juce Audio Plugin Host/RecentlyCrashedPluginsList)")) << message;
    EXPECT_TRUE (message.contains (text (language.more).replace ("NNN", juce::String (20 - (LeftOutPlugins::maxListed - 2))))) << message;

    // The way to try a crashed one again follows the crashed ones, whole.
    const auto crashed = message.fromFirstOccurrenceOf ("crash_when_listed.so)\n", false, false).upToFirstOccurrenceOf ("\n\n", false, false);
    EXPECT_TRUE (crashed.startsWith (text (language.redEntry))) << message;
    EXPECT_EQ (crashed.replace ("\n", " "),
               TRANS ("The plug-in list (Plugins > Show Plugin List) shows them in red; remove one there to let the program try it again."));
}

INSTANTIATE_TEST_SUITE_P (InEachLanguage, LeftOutPluginsTest, ::testing::ValuesIn (languages),
                          [] (const ::testing::TestParamInfo<Language>& info) {
                              return std::string (info.param.file == nullptr ? "English" : info.param.file == std::string ("fr.txt") ? "French" : "Greek");
                          });

TEST (LeftOutPlugins, ShortensAnEntryInItsMiddleKeepingTheTrackAndTheFileName)
{
    struct Case
    {
        const char* what;
        LeftOutPlugins::Entry entry;
        const char* expected;
        bool keepsFileName;
    };

    const juce::String veryLongName = juce::String::repeatedString ("Reverberation ", 12).trim();
    const juce::String veryLongFile = "/home/someone/" + juce::String::repeatedString ("sub-folder/", 20) + "a_plug_in_with_a_rather_long_file_name.so";

    const Case cases[] = {
        { "short, as it is", { 0, Reason::unloadable, "Amp", "/usr/lib/ladspa/amp.so" }, "Track 1: Amp (/usr/lib/ladspa/amp.so)", true },
        { "built in, no file", { 4, Reason::unloadable, "Tremolo", {} }, "Track 5: Tremolo", false },
        { "long path", { 1, Reason::crashed, "Amp", veryLongFile }, nullptr, true },
        { "long name and long path", { 1, Reason::crashed, veryLongName, veryLongFile }, nullptr, false },
        { "long name and a path of a short file name", { 1, Reason::crashed, veryLongName, veryLongFile.upToLastOccurrenceOf ("/", true, false) + "amp.so" }, nullptr, true },
        { "long name, no file", { 1, Reason::unloadable, veryLongName, {} }, nullptr, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto shown = LeftOutPlugins::describeEntry (c.entry);

        if (c.expected != nullptr)
        {
            EXPECT_EQ (shown, c.expected);
        }

        EXPECT_LE (shown.length(), LeftOutPlugins::maxLineLength) << shown;
        EXPECT_TRUE (shown.startsWith ("Track " + juce::String (c.entry.track + 1) + ": " + c.entry.name.substring (0, 8))) << shown;

        if (c.keepsFileName)
        {
            EXPECT_TRUE (shown.endsWith (c.entry.file.fromLastOccurrenceOf ("/", true, false) + ")")) << shown;
        }
    }

    // A paragraph breaks at spaces; a word that no line can hold is shortened.
    EXPECT_EQ (LeftOutPlugins::wrapped ("one two three four", 9), "one two\nthree\nfour");
    EXPECT_EQ (LeftOutPlugins::wrapped ("a " + juce::String::repeatedString ("x", 20), 9), "a\nxx" + juce::String::charToString (0x2026) + "xxxxxx");
}
