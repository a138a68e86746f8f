/*
 * Checks the help and about pages, the way their address reaches the desktop's opener, and whether
 * the manual and the README agree with the program. The page tests point the install root at a
 * staged or scratch folder and clear that override in their last line, since it is shared by the
 * whole process. The document tests read the source tree instead: default keys are collected from
 * the commands, spelled as each document writes them, and looked for as whole names. Other
 * passages are cut out by their headings and searched for words they must or must not hold.
 */
#include "app/AppCommands.h"
#include "app/HelpPages.h"
#include "engine/SoundsPlayer.h"
#include "model/QltAssetManager.h"

#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Sets an environment variable for a test's lifetime (unset when value is null). */
struct ScopedEnvironment
{
    // Only the name's pointer is kept, so the name must outlive this object, as a literal does.
    // The value may be a temporary, because setenv copies it.
    ScopedEnvironment (const char* name, const char* value) : key (name)
    {
        // The old value is copied before setenv or unsetenv runs, as either may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv (name))
            previous = juce::String (old), hadPrevious = true;

        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        // The flag tells a variable that was set to an empty string from one that was not set: the
        // first is put back as empty, the second removed.
        if (hadPrevious)
            setenv (key, previous.toRawUTF8(), 1);
        else
            unsetenv (key);
    }

    const char* key;
    juce::String previous;
    bool hadPrevious = false;
};
} // namespace

TEST (HelpPages, TheInstalledPagesAreLocalAndLinkOnlyToEachOther)
{
    QltAssetManager::setInstallRootOverride (juce::File (QUILLTONE_STAGE_DIR));

    for (auto page : { HelpPages::Page::help, HelpPages::Page::about })
    {
        const auto file = HelpPages::getFile (page);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_EQ (file.getParentDirectory(), QltAssetManager::getDocumentationDirectory());
        EXPECT_EQ (HelpPages::getAddress (page), "file://" + file.getFullPathName());

        // Every link and resource is a file beside the page or an anchor in it.
        const auto html = file.loadFileAsString();
        EXPECT_TRUE (html.contains ("<title>"));

        for (auto attribute : { "href=\"", "src=\"" })
            for (int at = html.indexOf (attribute); at >= 0; at = html.indexOf (at + 1, attribute))
            {
                // The first quote after the match is the attribute's own opening one, so
                // href="about.html" gives about.html. The whole target is then taken as a file
                // name, which makes a web address fail, and a link to an anchor in another page
                // too.
                const auto target = html.substring (at).fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);

                if (! target.startsWithChar ('#'))
                {
                    EXPECT_TRUE (file.getSiblingFile (target).existsAsFile()) << target;
                }
            }
    }

    QltAssetManager::setInstallRootOverride ({});
}

TEST (HelpPages, TheSessionTypeIsReadFromTheEnvironment)
{
    // Only the exact lower-case word counts as Wayland. Unset and empty are separate rows because
    // the environment tells them apart, yet both must give false.
    const struct { const char* value; bool wayland; } cases[] = {
        { nullptr, false }, { "", false }, { "x11", false }, { "wayland", true }, { "Wayland", false }, { "wayland x11", false },
    };

    for (auto& c : cases)
    {
        // Made inside the loop, so the variable is restored before the next row sets its own
        // value.
        ScopedEnvironment session ("XDG_SESSION_TYPE", c.value);
        EXPECT_EQ (HelpPages::isWaylandSession(), c.wayland) << (c.value != nullptr ? c.value : "(unset)");
    }
}

TEST (HelpPages, TheOpenerGetsTheAddressAsItsOneArgument)
{
    ScratchFolders scratch;
    const auto bin = scratch.getFolder ("bin");
    const auto record = scratch.getFolder ("out").getChildFile ("arguments");
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    // The scratch folder comes first, so its xdg-open is found before an installed one. The system
    // folders stay on the path so that touch would work, and leave the marker, if a shell did run
    // the folder's name.
    ScopedEnvironment path ("PATH", (bin.getFullPathName() + ":/usr/bin:/bin").toRawUTF8());

    // An install folder whose name a shell would split and run.
    const auto marker = scratch.getFolder ("out").getChildFile ("ran");
    const auto root = scratch.getFolder ("a b;touch " + marker.getFullPathName() + ";$(touch " + marker.getFullPathName() + ")");
    QltAssetManager::setInstallRootOverride (root);
    const auto address = HelpPages::getAddress (HelpPages::Page::help);

    ASSERT_TRUE (HelpPages::openOutside (address));
    // Read at once, without polling, so this relies on openOutside returning after the opener has
    // finished. An address split at its space would give a count above 1.
    EXPECT_EQ (record.loadFileAsString(), "1\n" + address + "\n");
    EXPECT_FALSE (marker.exists());

    QltAssetManager::setInstallRootOverride ({});
}

//==============================================================================
namespace
{
// A file that can't be read gives an empty string, which then fails the callers' checks for text.
juce::String readSourceFile (const char* relativePath)
{
    return juce::File (juce::String (QUILLTONE_SOURCE_DIR)).getChildFile (relativePath).loadFileAsString();
}

/** A key as the manual writes it (<kbd>Ctrl</kbd>+<kbd>S</kbd>) or as the README does (Ctrl+S). */
juce::String writtenKey (const juce::KeyPress& key, bool html)
{
    const auto code = key.getKeyCode();
    // Keys without a printable character need a written name; any other code is taken as the
    // character itself. The code for S with Ctrl and Shift becomes Ctrl+Shift+S, and the order of
    // the parts must match the documents' spelling.
    juce::String name = code == juce::KeyPress::spaceKey       ? "Space"
                      : code == juce::KeyPress::returnKey      ? "Return"
                      : code == juce::KeyPress::backspaceKey   ? "Backspace"
                                                               : juce::String::charToString ((juce::juce_wchar) code).toUpperCase();
    juce::StringArray parts;

    // JUCE's command modifier is the Ctrl key everywhere but on Apple systems.
    if (key.getModifiers().isCommandDown())
        parts.add ("Ctrl");

    if (key.getModifiers().isShiftDown())
        parts.add ("Shift");

    parts.add (name);

    if (html)
        for (auto& part : parts)
            part = "<kbd>" + part + "</kbd>";

    return parts.joinIntoString ("+");
}

/** Every default key of the main window's commands and of the player's. */
juce::Array<juce::KeyPress> everyDefaultKey()
{
    juce::Array<juce::KeyPress> keys;

    // A key code of 0 marks a command without a default key.
    for (auto& row : AppCommands::getTable())
        if (row.keyCode != 0)
            keys.add (juce::KeyPress (row.keyCode, row.modifiers, 0));

    juce::AudioDeviceManager devices;
    juce::AudioPluginFormatManager formats;
    // The player is built just to be asked for its commands. It is declared after the two managers
    // it is given, so it is destroyed before them.
    SoundsPlayer player (devices, formats);
    juce::Array<juce::CommandID> commands;
    player.getAllCommands (commands);

    for (auto id : commands)
    {
        juce::ApplicationCommandInfo info (id);
        player.getCommandInfo (id, info);
        // A command may bring several default keys or none.
        keys.addArray (info.defaultKeypresses);
    }

    return keys;
}

/** Whether the text names the key on its own: not as a part of another key
    (R in Ctrl+R, Ctrl+S in Ctrl+Shift+S) or of a word. */
bool namesKey (const juce::String& text, const juce::String& written)
{
    // Looking for R in "Ctrl+R, R", the match at 5 is refused for the plus before it, and the
    // search goes on from 6 to the one at 8, which counts.
    for (int at = text.indexOf (written); at >= 0; at = text.indexOf (at + 1, written))
    {
        const juce::juce_wchar before = at > 0 ? text[at - 1] : ' ';
        // For a match at the very end this reads the string's terminating zero, which is neither a
        // plus nor a letter or digit.
        const juce::juce_wchar after = text[at + written.length()];

        if (before != '+' && after != '+' && ! juce::CharacterFunctions::isLetterOrDigit (before)
            && ! juce::CharacterFunctions::isLetterOrDigit (after))
            return true;
    }

    return false;
}

/** The part of a text from the first occurrence of start to the next occurrence of end. */
juce::String passage (const juce::String& text, const juce::String& start, const juce::String& end)
{
    const auto from = text.indexOf (start);
    // The search for the end begins behind the start text, so an end that also occurs within the
    // start can't cut the passage short. Without an end the passage runs to the end of the text;
    // without a start it is empty.
    const auto to = from < 0 ? -1 : text.indexOf (from + start.length(), end);
    return from < 0 ? juce::String() : text.substring (from, to < 0 ? text.length() : to);
}
} // namespace

TEST (UserDocuments, TheManualAndTheReadmeNameEveryKey)
{
    const auto manual = readSourceFile ("data/doc/help.html");
    // Only the section with the key table is searched, so a key mentioned elsewhere in the manual
    // does not count.
    const auto keysTable = passage (manual, "id=\"keys\"", "<h2");
    const auto readme = readSourceFile ("README.md");
    const auto keys = everyDefaultKey();
    // With no keys collected, the loop below would pass without checking anything.
    ASSERT_GT (keys.size(), 15) << "the commands were read";

    for (auto& key : keys)
    {
        EXPECT_TRUE (namesKey (keysTable, writtenKey (key, true))) << "the manual's key table lacks " << writtenKey (key, false);
        EXPECT_TRUE (namesKey (readme, writtenKey (key, false))) << "the README does not name " << writtenKey (key, false);
    }
}

TEST (UserDocuments, TellWhatTheProgramDoes)
{
    const auto manual = readSourceFile ("data/doc/help.html");
    const auto readme = readSourceFile ("README.md");

    struct Case
    {
        const char* what;
        juce::String text;
        // Parts of words match too, and case matters: "colour" in lacks also rules out "colours",
        // but not "Colour".
        juce::StringArray holds, lacks;
    };

    const Case cases[] = {
        { "README, recording: the buttons that end a take; REC again does nothing",
          passage (readme, "- **Record.**", "\n- "), { "PLAY", "STOP", "does nothing" }, { "again," } },
        { "manual, recording", passage (manual, "id=\"recording\"", "<h2"), { "Play", "Stop", "does nothing" }, { "again" } },
        { "README, playing: playback runs on until stopped", passage (readme, "- **Play.**", "\n- "), { "until you stop" }, {} },
        { "manual, playing", passage (manual, "id=\"playing\"", "<h2"), { "until you stop" }, {} },
        { "README, files: the file box's folder is typed", passage (readme, "- **Files.**", "\n- "), { "type its path" }, {} },
        { "manual, files", passage (manual, "id=\"files\"", "<h2"), { "type its path" }, {} },
        { "README, settings: there is no colour setting", passage (readme, "- **Settings.**", "\n\n"), {}, { "colour" } },
        { "manual, settings", passage (manual, "id=\"settings\"", "</main>"), {}, { "colour" } },
    };

    for (auto& c : cases)
    {
        // A renamed heading would leave the passage empty, and an empty passage would satisfy
        // every lacks list.
        ASSERT_TRUE (c.text.isNotEmpty()) << c.what;

        for (auto& word : c.holds)
            EXPECT_TRUE (c.text.contains (word)) << c.what << ": " << word;

        for (auto& word : c.lacks)
            EXPECT_FALSE (c.text.contains (word)) << c.what << ": " << word;
    }

    // The demo projects shipped are the ones both name.
    const juce::File demos (juce::String (QUILLTONE_SOURCE_DIR) + "/data/DemoFiles");
    const auto shipped = demos.findChildFiles (juce::File::findFiles, false, "*.qltxml");
    ASSERT_FALSE (shipped.isEmpty());

    for (auto& demo : shipped)
    {
        // The documents mark project names differently: a file Song.qltxml must appear as "Song"
        // in quotes in the README and emphasised in the manual.
        EXPECT_TRUE (readme.contains ("\"" + demo.getFileNameWithoutExtension() + "\"")) << demo.getFileName();
        EXPECT_TRUE (manual.contains ("<em>" + demo.getFileNameWithoutExtension() + "</em>")) << demo.getFileName();
    }
}
