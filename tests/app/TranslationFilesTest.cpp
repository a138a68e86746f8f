#include "canvas/GestureList.h"
#include "model/ProjectRepair.h"
#include "trackgraph/LeftOutPlugins.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

/*
    The French and Greek files must translate every text the program passes
    through the translation table. The texts are read from the sources: the
    string literals given to TRANS, to juce::translate and to NEEDS_TRANS (the
    mark of a text kept in a table or a message and translated later), in the
    program's own sources and in the framework's sources of the dialogs and
    components the program shows.
*/
namespace
{
/** The framework's sources whose texts appear in the program's windows: alert
    buttons, the file chooser and its overwrite question, text editors' and
    tables' menus, the plug-in list with its scanner and the scanner's folder
    list, the audio device selector, the graph document's questions, the
    plug-in errors, and the XML parser's messages, which the program shows when
    a file it opens is not well-formed. Besides TRANS and the like, a source
    may hand its shown texts to a function or a variable of its own. */
struct FrameworkSource
{
    const char* path;
    const char* textSetter = nullptr;
};

const FrameworkSource frameworkSources[] = {
    { "juce_gui_basics/windows/juce_AlertWindow.cpp" },
    { "juce_gui_basics/filebrowser/juce_FileBrowserComponent.cpp" },
    { "juce_gui_basics/filebrowser/juce_FileChooserDialogBox.cpp" },
    { "juce_gui_basics/filebrowser/juce_FileSearchPathListComponent.cpp" },
    { "juce_gui_basics/widgets/juce_TextEditor.cpp" },
    { "juce_gui_basics/widgets/juce_ComboBox.cpp" },
    { "juce_gui_basics/widgets/juce_TableListBox.cpp" },
    { "juce_gui_basics/properties/juce_PropertyPanel.cpp" },
    { "juce_gui_extra/documents/juce_FileBasedDocument.cpp" },
    { "juce_audio_utils/gui/juce_AudioDeviceSelectorComponent.cpp" },
    { "juce_audio_processors/scanning/juce_PluginListComponent.cpp" },
    { "juce_audio_processors/format/juce_AudioPluginFormat.cpp" },
    { "juce_audio_processors/format/juce_AudioPluginFormatManager.cpp" },
    { "juce_audio_processors/format_types/juce_VST3PluginFormat.cpp" },
    { "juce_audio_processors/format_types/juce_LADSPAPluginFormat.cpp" },
    { "juce_audio_processors/processors/juce_AudioPluginInstance.cpp" },
    { "juce_audio_processors/utilities/juce_AudioParameterBool.cpp" },
    // setLastError ("...") and lastError = "..."
    { "juce_core/xml/juce_XmlDocument.cpp", "setLastError|lastError" },
};

/** Reads C++ source text: skips comments, and hands back string literals decoded. */
class SourceReader
{
public:
    /** Besides TRANS, NEEDS_TRANS and translate, the names given (separated by
        "|") take a shown text as their argument or their assigned value. */
    explicit SourceReader (const juce::MemoryBlock& bytes, const char* textSetters = nullptr)
        : text (static_cast<const char*> (bytes.getData()), bytes.getSize()),
          setters (juce::StringArray::fromTokens (textSetters != nullptr ? textSetters : "", "|", ""))
    {
        setters.addArray ({ "TRANS", "NEEDS_TRANS", "translate" });
    }

    /** Every text given to the translation table as one or more adjacent string literals. */
    juce::StringArray findTranslatedTexts()
    {
        juce::StringArray found;

        while (pos < text.size())
        {
            const char c = text[pos];

            if (startsWith ("//"))
                skipPast ("\n");
            else if (startsWith ("/*"))
                skipPast ("*/");
            else if (c == '"')
                readLiteral();
            else if (c == '\'')
                skipCharLiteral();
            else if (isIdentifierStart (c))
            {
                const auto word = readIdentifier();

                if (setters.contains (juce::String (word)))
                    if (auto literal = readArgumentLiteral(); literal.has_value())
                        found.add (*literal);
            }
            else
                ++pos;
        }

        return found;
    }

private:
    static bool isIdentifierStart (char c) { return std::isalpha ((unsigned char) c) || c == '_'; }
    static bool isIdentifierChar (char c) { return std::isalnum ((unsigned char) c) || c == '_'; }

    bool startsWith (const char* s) const { return text.compare (pos, std::strlen (s), s) == 0; }

    void skipPast (const char* end)
    {
        const auto found = text.find (end, pos);
        pos = found == std::string::npos ? text.size() : found + std::strlen (end);
    }

    void skipSpaceAndComments()
    {
        for (;;)
        {
            while (pos < text.size() && std::isspace ((unsigned char) text[pos]))
                ++pos;

            if (startsWith ("//"))
                skipPast ("\n");
            else if (startsWith ("/*"))
                skipPast ("*/");
            else
                return;
        }
    }

    std::string readIdentifier()
    {
        const auto start = pos;

        while (pos < text.size() && isIdentifierChar (text[pos]))
            ++pos;

        return text.substr (start, pos - start);
    }

    void skipCharLiteral()
    {
        for (++pos; pos < text.size() && text[pos] != '\''; ++pos)
            if (text[pos] == '\\')
                ++pos;

        ++pos;
    }

    /** The bytes of the literal at pos, escapes decoded; pos moves past it. */
    std::string readLiteral()
    {
        std::string bytes;

        for (++pos; pos < text.size() && text[pos] != '"'; ++pos)
        {
            if (text[pos] != '\\')
            {
                bytes += text[pos];
                continue;
            }

            const char e = text[++pos];

            switch (e)
            {
                case 'n':  bytes += '\n'; break;
                case 't':  bytes += '\t'; break;
                case 'r':  bytes += '\r'; break;
                case 'x':
                {
                    int value = 0;

                    while (pos + 1 < text.size() && std::isxdigit ((unsigned char) text[pos + 1]))
                        value = value * 16 + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[++pos]);

                    bytes += (char) value;
                    break;
                }
                default:   bytes += e; break;   // \" \' \\ \?
            }
        }

        ++pos;
        return bytes;
    }

    /** After the name of TRANS and the like: the literal text it is given
        (as its first argument, or assigned to it), if it is given one. A
        text built from a literal and other parts reads as its literal lead. */
    std::optional<juce::String> readArgumentLiteral()
    {
        skipSpaceAndComments();

        if (pos >= text.size() || (text[pos] != '(' && ! (text[pos] == '=' && text.compare (pos, 2, "==") != 0)))
            return std::nullopt;

        ++pos;
        skipSpaceAndComments();

        if (pos >= text.size() || text[pos] != '"')
            return std::nullopt;

        std::string bytes;

        // Adjacent literals are one text.
        while (pos < text.size() && text[pos] == '"')
        {
            bytes += readLiteral();
            skipSpaceAndComments();
        }

        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    }

    std::string text;
    juce::StringArray setters;
    std::size_t pos = 0;
};

struct Origin
{
    juce::String text;
    juce::String file;
};

/** Every text the program's translation table is asked for, with a file that asks for it. */
const std::vector<Origin>& programTexts()
{
    static const auto texts = [] {
        std::vector<Origin> result;
        std::set<juce::String> seen;

        auto readFile = [&] (const juce::File& file, const juce::String& shownName, const char* textSetters = nullptr) {
            juce::MemoryBlock bytes;
            EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();

            for (auto& text : SourceReader (bytes, textSetters).findTranslatedTexts())
                if (text.isNotEmpty() && seen.insert (text).second)
                    result.push_back ({ text, shownName });
        };

        const juce::File sources (juce::String (QUILLTONE_SOURCE_DIR) + "/src");

        for (const auto& entry : juce::RangedDirectoryIterator (sources, true, "*.cpp;*.h", juce::File::findFiles))
            readFile (entry.getFile(), entry.getFile().getRelativePathFrom (sources));

        const juce::File framework (QUILLTONE_JUCE_MODULES_DIR);

        for (auto& source : frameworkSources)
            readFile (framework.getChildFile (source.path), source.path, source.textSetter);

        return result;
    }();

    return texts;
}

juce::File languageFile (const char* name)
{
    return juce::File (juce::String (QUILLTONE_SOURCE_DIR) + "/data/Languages").getChildFile (name);
}

/** How a text is written in a translation file, quotes and line breaks escaped. */
juce::String asFileText (const juce::String& text)
{
    return "\"" + text.replace ("\"", "\\\"").replace ("\n", "\\n").replace ("\t", "\\t") + "\"";
}

/** Placeholders: the words the code puts something in place of (.replace ("FLNM", ...)), read from the same sources. */
std::set<juce::String> placeholders()
{
    std::set<juce::String> words;
    const juce::File sources (juce::String (QUILLTONE_SOURCE_DIR) + "/src");
    juce::Array<juce::File> files;

    for (const auto& entry : juce::RangedDirectoryIterator (sources, true, "*.cpp;*.h", juce::File::findFiles))
        files.add (entry.getFile());

    for (auto& source : frameworkSources)
        files.add (juce::File (QUILLTONE_JUCE_MODULES_DIR).getChildFile (source.path));

    for (auto& file : files)
    {
        auto text = file.loadFileAsString();

        for (int i = text.indexOf (".replace (\""); i >= 0; i = text.indexOf (i + 1, ".replace (\""))
        {
            const auto word = text.substring (i + 11).upToFirstOccurrenceOf ("\"", false, false);

            if (word.length() >= 3 && word.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
                words.insert (word);
        }
    }

    return words;
}
} // namespace

TEST (TranslationFiles, HoldEveryTextTheProgramTranslates)
{
    ASSERT_GT (programTexts().size(), 100u) << "the sources were read";

    for (auto* name : { "fr.txt", "gr.txt" })
    {
        SCOPED_TRACE (name);
        const auto file = languageFile (name);
        ASSERT_TRUE (file.existsAsFile());

        // Read as the program reads it: keys matched ignoring case.
        const juce::LocalisedStrings strings (file, true);
        const juce::String absent ("\x01");
        std::map<juce::String, juce::StringArray> missingByFile;
        int missing = 0;

        for (auto& origin : programTexts())
        {
            if (strings.translate (origin.text, absent) == absent)
            {
                missingByFile[origin.file].add (asFileText (origin.text) + " = \"\"");
                ++missing;
            }
        }

        juce::String report;

        for (auto& [source, lines] : missingByFile)
            report << "\n  from " << source << ":\n    " << lines.joinIntoString ("\n    ");

        EXPECT_EQ (missing, 0) << name << " lacks these texts (in the file's form):" << report;
    }
}

TEST (TranslationFiles, KeepThePlaceholdersTheCodeFillsIn)
{
    const auto words = placeholders();
    ASSERT_TRUE (words.count ("FLNM") == 1) << "the placeholders were read";

    for (auto* name : { "fr.txt", "gr.txt" })
    {
        SCOPED_TRACE (name);
        const juce::LocalisedStrings strings (languageFile (name), true);

        for (auto& origin : programTexts())
        {
            const auto translated = strings.translate (origin.text);

            for (auto& word : words)
                EXPECT_EQ (translated.indexOf (word) >= 0, origin.text.indexOf (word) >= 0)
                    << asFileText (origin.text) << " = " << asFileText (translated) << ": " << word;
        }
    }
}

TEST (TranslationFiles, NameEachTextOnceIgnoringCase)
{
    // The program reads the files ignoring case: of two entries that differ
    // only in case ("Delete" the command, "delete" the key) one would hide the other.
    for (auto* name : { "fr.txt", "gr.txt" })
    {
        SCOPED_TRACE (name);
        std::map<juce::String, juce::String> firstSpelling;
        juce::StringArray lines;
        lines.addLines (languageFile (name).loadFileAsString());

        for (auto& line : lines)
        {
            if (! line.startsWith ("\"") || ! line.contains ("\" = \""))
                continue;

            const auto key = line.substring (1).upToFirstOccurrenceOf ("\" = \"", false, false);
            const auto [known, added] = firstSpelling.emplace (key.toLowerCase(), key);
            EXPECT_TRUE (added) << asFileText (key) << " and " << asFileText (known->second);
        }

        EXPECT_GT (firstSpelling.size(), 100u);
    }
}

TEST (TranslationFiles, CountOneThingInTheSingularAndSeveralInThePlural)
{
    auto describeRepair = [] (int count) {
        ProjectRepair::Report report;
        report.displaySettings = count;
        return report.describe().joinIntoString ("|");
    };
    auto describeGroup = [] (int count) { return GestureList::GestureListModel::ListItem::describeGroupSize (count); };
    auto describeMore = [] (int count) { return LeftOutPlugins::andMore (count); };

    struct Case
    {
        const char* file;   // none for English, the built-in texts
        std::function<juce::String (int)> describe;
        int count;
        const char* expected;
    };

    const Case cases[] = {
        { nullptr, describeRepair, 1, "1 display setting was out of range and was brought into range." },
        { nullptr, describeRepair, 2, "2 display settings were out of range and were brought into range." },
        { "fr.txt", describeRepair, 1, "1 réglage d'affichage était hors limites et y a été ramené." },
        { "fr.txt", describeRepair, 2, "2 réglages d'affichage étaient hors limites et y ont été ramenés." },
        { "gr.txt", describeRepair, 1, "1 ρύθμιση προβολής ήταν εκτός ορίων και επανήλθε εντός ορίων." },
        { "gr.txt", describeRepair, 2, "2 ρυθμίσεις προβολής ήταν εκτός ορίων και επανήλθαν εντός ορίων." },
        { nullptr, describeGroup, 1, "1 Gesture" },
        { nullptr, describeGroup, 2, "2 Gestures" },
        { nullptr, describeGroup, 0, "No Gestures" },
        { "fr.txt", describeGroup, 1, "1 geste" },
        { "fr.txt", describeGroup, 2, "2 gestes" },
        { "fr.txt", describeGroup, 0, "Aucun geste" },
        { "gr.txt", describeGroup, 1, "1 χειρονομία" },
        { "gr.txt", describeGroup, 2, "2 χειρονομίες" },
        { nullptr, describeMore, 1, "... and 1 other" },
        { nullptr, describeMore, 2, "... and 2 others" },
        { "fr.txt", describeMore, 1, "... et 1 autre" },
        { "fr.txt", describeMore, 2, "... et 2 autres" },
        { "gr.txt", describeMore, 1, "... και άλλο 1" },
        { "gr.txt", describeMore, 2, "... και άλλα 2" },
    };

    for (auto& c : cases)
    {
        if (c.file != nullptr)
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (languageFile (c.file), true));
        else
            juce::LocalisedStrings::setCurrentMappings (nullptr);

        EXPECT_EQ (c.describe (c.count), juce::String::fromUTF8 (c.expected)) << (c.file != nullptr ? c.file : "English") << " " << c.count;
    }

    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
