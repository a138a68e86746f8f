// The real program opening projects whose plug-ins are not all there: on a
// new profile a crashing plug-in library crashes one session at most (none
// on a full disk, where it is not opened at all), and the message about what was left out shows whole on the screen, in each
// language, however many long entries it has.

#include "trackgraph/KnownPluginsSetting.h"

#include "ChooserInput.h"
#include "DesktopInput.h"
#include "ProgramUnderTest.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace
{
/** Where the program lists its projects, in the program's home. */
juce::File projectFolder (const ProgramUnderTest& program)
{
    return program.getHome().getChildFile ("Documents/QuilltoneDocuments/ProjectFiles");
}

/** A LADSPA plug-in as a project of another machine names it. */
juce::PluginDescription ladspaPlugin (const juce::String& name, const juce::String& file, int id)
{
    juce::PluginDescription d;
    d.name = d.descriptiveName = name;
    d.pluginFormatName = "LADSPA";
    d.fileOrIdentifier = file;
    d.category = "Effect";
    d.numInputChannels = d.numOutputChannels = 1;
    d.uniqueId = d.deprecatedUid = id;
    return d;
}

/** A shipped demo project with the plug-ins added to its tracks' chains
    (each with its track), written into the program's project folder. */
::testing::AssertionResult writeProject (const ProgramUnderTest& program, const juce::String& name,
                                         const std::vector<std::pair<int, juce::PluginDescription>>& plugins)
{
    auto xml = juce::parseXML (juce::File (juce::String (QUILLTONE_SOURCE_DIR) + "/data/DemoFiles/Oscillator Melody.qltxml"));

    if (xml == nullptr || xml->getChildByName ("FilterGraphs") == nullptr)
        return ::testing::AssertionFailure() << "the demo project reads";

    int uid = 100;

    for (auto& [track, plugin] : plugins)
    {
        auto* graph = xml->getChildByName ("FilterGraphs")->getChildByName ("FILTERGRAPH" + juce::String (track));

        if (graph == nullptr)
            return ::testing::AssertionFailure() << "the demo project has track " << track;

        auto* filter = graph->createNewChildElement ("FILTER");
        filter->setAttribute ("uid", ++uid);
        filter->addChildElement (plugin.createXml().release());
    }

    const auto file = projectFolder (program).getChildFile (name);

    if (! file.getParentDirectory().createDirectory() || ! xml->writeTo (file))
        return ::testing::AssertionFailure() << "written to " << file.getFullPathName();

    return ::testing::AssertionSuccess();
}

/** Opens the project listed in that row of the open chooser (its folders
    come first; the chooser's title in the interface language) with the pointer. */
::testing::AssertionResult openProject (ProgramUnderTest& program, int row,
                                        const juce::String& openTitle = "Open Quilltone Project...")
{
    program.focusMainWindow();
    program.pressKeys ("ctrl+o");
    const auto chooser = program.waitForWindowTitled (openTitle);

    if (chooser == 0)
        return ::testing::AssertionFailure() << "the open chooser came";

    ChooserInput::pickAndOpen (program, chooser, openTitle, row);
    return ::testing::AssertionSuccess();
}

/** The pixels of the strip along the inside of a window's right edge that
    differ from the window's background there: text that runs into the edge. */
int pixelsAtTheRightEdge (const juce::Image& screen, juce::Rectangle<int> window)
{
    const auto strip = juce::Rectangle<int> (window.getRight() - 12, window.getY() + 30, 8, window.getHeight() - 70);
    const auto background = screen.getPixelAt (strip.getX(), strip.getY());
    int differing = 0;

    for (int y = strip.getY(); y < strip.getBottom(); ++y)
        for (int x = strip.getX(); x < strip.getRight(); ++x)
            differing += screen.getPixelAt (x, y) != background ? 1 : 0;

    return differing;
}

/** A new profile whose usual LADSPA folders (no LADSPA_PATH) hold the
    crashing libraries in ~/.ladspa, and a project that names the first on
    track 1 and the second on track 2, where another machine had them, opened
    session after session. Each library may crash one session, the one that
    names it in the crash record; on a full disk, where no name reaches the
    record, none is opened at all. Each session after those opens the
    project, tells what was left out, and goes on. */
void openSessionAfterSession (const juce::StringArray& libraries, bool fullDisk)
{
    ProgramUnderTest::Options options;
    options.environment.set ("LADSPA_PATH", "");

    if (fullDisk)
        options.maxFileSize = 0;

    ProgramUnderTest program (options);
    const auto home = program.getHome();
    const auto settingsFolder = home.getChildFile (".Juce Audio Plugin Host");
    ASSERT_FALSE (settingsFolder.exists());

    juce::StringArray here;
    std::vector<std::pair<int, juce::PluginDescription>> plugins;

    for (int i = 0; i < libraries.size(); ++i)
    {
        const auto library = home.getChildFile (".ladspa/" + libraries[i]);
        ASSERT_TRUE (library.getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File (QUILLTONE_TEST_LADSPA_DIR "/crash_when_listed.so").copyFileTo (library));
        here.add (library.getFullPathName());
        plugins.push_back ({ i, ladspaPlugin ("Crash When Made", "/opt/elsewhere/lib/ladspa/" + libraries[i], 4242) });
    }

    here.sort (false);
    ASSERT_TRUE (writeProject (program, "elsewhere.qltxml", plugins));

    // Each crashing session ends at the open, with one library named in the
    // record that no session named before.
    juce::StringArray crashed;
    const int crashingSessions = fullDisk ? 0 : libraries.size();

    for (int session = 1; session <= crashingSessions; ++session)
    {
        SCOPED_TRACE ("session " + juce::String (session));
        ASSERT_TRUE (program.start());
        ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
        ASSERT_TRUE (openProject (program, 2));
        ASSERT_EQ (program.waitForExit (60000), 128 + SIGABRT) << program.getErrors();

        juce::StringArray recorded;

        for (auto& file : settingsFolder.findChildFiles (juce::File::findFiles, false, "RecentlyCrashedPluginsList*"))
            recorded.addArray (juce::StringArray::fromLines (file.loadFileAsString()));

        recorded.removeEmptyStrings();
        ASSERT_EQ (recorded.size(), 1) << recorded.joinIntoString (", ");
        EXPECT_TRUE (here.contains (recorded[0]) && ! crashed.contains (recorded[0])) << recorded[0];
        crashed.add (recorded[0]);
    }

    for (int session = crashingSessions + 1; session <= crashingSessions + 2; ++session)
    {
        SCOPED_TRACE ("session " + juce::String (session));
        ASSERT_TRUE (program.start());
        ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
        ASSERT_TRUE (openProject (program, 2));
        const auto message = program.waitForWindowTitled ("Some plug-ins were left out", 60000);
        ASSERT_NE (message, 0u) << program.getVisibleWindowTitles().joinIntoString (" | ") << "\n" << program.getErrors();
        EXPECT_TRUE (DesktopInput::waitForStillScreen (DesktopInput::getWindowBounds (message)));
        DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("left-out-" + juce::String (libraries.size())
                                                                    + (fullDisk ? "-full-disk" : "-crashed") + "-session-"
                                                                    + juce::String (session)));
        EXPECT_TRUE (DesktopInput::waitUntil ([&] { return program.getWindowTitle() == "Quilltone : elsewhere.qltxml"; }));

        program.pressKeys ("Return");
        EXPECT_TRUE (program.waitForNoWindowTitled ("Some plug-ins were left out"));
        program.focusMainWindow();
        program.pressKeys ("ctrl+q");
        EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();

        // The settings file holds each library that crashed a session: no
        // later crash, nor the loss of the record, can bring one back.
        if (! fullDisk)
        {
            auto blacklisted = KnownPluginsSetting::readBlacklistOnDisk (settingsFolder.getChildFile ("Juce Audio Plugin Host.settings"));
            blacklisted.sort (false);
            EXPECT_EQ (blacklisted.joinIntoString (", "), here.joinIntoString (", "));
        }
    }
}
} // namespace

TEST (LeftOutPluginsProgram, ACrashingLibraryCrashesTheFirstSessionOfANewProfileOnly)
{
    openSessionAfterSession ({ "crash_when_listed.so" }, false);
}

TEST (LeftOutPluginsProgram, TwoCrashingLibrariesCrashTwoSessionsAtMostThoughTheSecondCrashComesBeforeTheSettingsAreSaved)
{
    openSessionAfterSession ({ "crashA.so", "crashB.so" }, false);
}

TEST (LeftOutPluginsProgram, OnAFullDiskACrashingLibraryIsNotOpenedAndTheUserIsTold)
{
    openSessionAfterSession ({ "crash_when_listed.so" }, true);
}

TEST (LeftOutPluginsProgram, TheMessageShowsItsCountAndWarningForManyLongEntriesInEachLanguage)
{
    struct Language
    {
        int entry;   // in the language window's list
        const char* code;
        const char* pluginTracksWindow;
        const char* openChooser;
        const char* title;
    };

    const Language languages[] = {
        { 0, "en", "Plugin Tracks", "Open Quilltone Project...", "Some plug-ins were left out" },
        { 1, "fr", "Pistes de plug-ins", "Ouvrir un projet Quilltone...", "Certains plug-ins ont été ignorés" },
        { 2, "gr", "Κανάλια πρόσθετων", "Άνοιγμα έργου Quilltone...", "Ορισμένα πρόσθετα παραλείφθηκαν" },
    };

    for (auto& language : languages)
    {
        SCOPED_TRACE (language.code);
        ProgramUnderTest program;

        // Two projects of missing plug-ins with paths of about a hundred
        // characters, on both tracks: 20 and 30 of them.
        for (int count : { 20, 30 })
        {
            std::vector<std::pair<int, juce::PluginDescription>> plugins;

            for (int i = 0; i < count; ++i)
                plugins.push_back ({ i % 2,
                                     ladspaPlugin ("Effect Number " + juce::String (i),
                                                   "/opt/studio-collection/shared/audio/plugins/ladspa/third-party/vendor-"
                                                       + juce::String (i) + "/lib/ladspa/effect_number_" + juce::String (i) + ".so",
                                                   1000 + i) });

            ASSERT_TRUE (writeProject (program, "missing-" + juce::String (count) + ".qltxml", plugins));
        }

        ASSERT_TRUE (program.start());
        ASSERT_TRUE (program.waitForWindow()) << program.getErrors();

        if (language.entry > 0)
        {
            ASSERT_TRUE (program.chooseLanguage (language.entry));
            EXPECT_NE (program.waitForWindowTitled (juce::String::fromUTF8 (language.pluginTracksWindow)), 0u)
                << program.getVisibleWindowTitles().joinIntoString (" | ");
        }

        // The projects follow the folders in the open chooser.
        for (int row : { 2, 3 })
        {
            const auto name = juce::String (language.code) + "-" + (row == 2 ? "20" : "30");
            SCOPED_TRACE (name);
            ASSERT_TRUE (openProject (program, row, juce::String::fromUTF8 (language.openChooser)));
            const auto title = juce::String::fromUTF8 (language.title);
            const auto message = program.waitForWindowTitled (title, 60000);
            ASSERT_NE (message, 0u) << program.getVisibleWindowTitles().joinIntoString (" | ");

            // One box for the whole project.
            EXPECT_EQ (DesktopInput::findVisibleWindows ("^" + title + "$").size(), 1u);

            // Whole on the screen, and no line runs into its right edge.
            const auto box = DesktopInput::getWindowBounds (message);
            EXPECT_TRUE (DesktopInput::waitForStillScreen (box));
            const auto screen = DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("left-out-message-" + name));
            EXPECT_TRUE (screen.getBounds().contains (box)) << box.toString() << " on " << screen.getBounds().toString();
            EXPECT_EQ (pixelsAtTheRightEdge (screen, box), 0) << box.toString();

            program.pressKeys ("Return");
            EXPECT_TRUE (program.waitForNoWindowTitled (title));
        }

        program.focusMainWindow();
        program.pressKeys ("ctrl+q");
        EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
    }
}
