/*
 * Runs the real program once per language and steers it by keys and clicks as a user would. After
 * the language is chosen, translated titles serve both as the expected result and as the means of
 * finding each window, from one made at start-up to the settings, an alert and a question. Each
 * dialog has to be gone before the next step, because the keys go to whatever has the focus. Every
 * pass starts a new process and ends it with the quit key.
 */
#include "DesktopInput.h"
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
std::vector<unsigned long> menuWindows()
{
    return DesktopInput::findVisibleWindows ("^menu$");
}

void screenshot (ProgramUnderTest& program, const juce::String& name)
{
    EXPECT_TRUE (program.takeScreenshot (DesktopInput::screenshotFile (name)).isValid()) << name;
}

/** The open menu as the main window's screenshot shows it, taken again until
    the menu's place is filled with its background and holds its lighter item
    texts. */
void screenshotOfMenu (ProgramUnderTest& program, unsigned long menu, const juce::String& name)
{
    // The menu is a window of its own with a position on the screen; subtracting the main window's
    // position gives its place in the screenshot.
    const auto area = DesktopInput::getWindowBounds (menu) - program.getWindowBounds().getPosition();
    // This colour comes from the default look in the test's own process, so the check holds as
    // long as the program draws its menus with the same one.
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::PopupMenu::backgroundColourId);

    const auto showsMenu = [&] (const juce::Image& shot) {
        // Clipped to the picture so that no pixel outside it is read; a menu wholly outside leaves
        // an empty area, which counts as not shown.
        const auto inside = area.getIntersection (shot.getBounds());
        int filled = 0, lighter = 0;

        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
            {
                const auto pixel = shot.getPixelAt (x, y);
                filled += pixel.withAlpha (1.0f) == background.withAlpha (1.0f) ? 1 : 0;
                lighter += pixel.getBrightness() > background.getBrightness() + 0.4f ? 1 : 0;
            }

        // A menu area of 200 by 100 pixels needs more than 10000 in the background colour, which
        // rules out a menu not yet painted, and over 100 clearly lighter ones, which rules out one
        // still without its texts.
        return ! inside.isEmpty() && filled > inside.getWidth() * inside.getHeight() / 2 && lighter > 100;
    };

    const auto shot = program.waitForScreenshot (showsMenu, DesktopInput::screenshotFile (name));
    // The wait hands back a picture and no verdict, so the picture is judged once more here.
    EXPECT_TRUE (showsMenu (shot)) << name << ": the menu shows";
}
} // namespace

TEST (Program, SpeaksFrenchAndGreekInItsMenusWindowsAndQuestions)
{
    struct Case
    {
        int entry;              // in the language window's list
        // Used only for the trace and the screenshots' file names; the language itself is chosen
        // by entry.
        const char* code;
        const char* pluginTracksWindow;
        const char* settingsWindow;
        const char* automataWindow;
        const char* newProjectQuestion;
        const char* launchRefused;
    };

    const Case cases[] {
        { 1, "fr", "Pistes de plug-ins", "Réglages", "Réglages des automates", "Voulez-vous vraiment tout effacer ?",
          "Les automates n'ont pas été lancés" },
        { 2, "gr", "Κανάλια πρόσθετων", "Ρυθμίσεις", "Ρυθμίσεις αυτομάτων", "Θέλετε σίγουρα να διαγράψετε τα πάντα;",
          "Τα αυτόματα δεν ξεκίνησαν" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        // The titles hold accented and Greek letters, which juce::String's plain constructor does
        // not decode from UTF-8.
        const auto text = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };

        ProgramUnderTest program;
        ASSERT_TRUE (program.start());
        ASSERT_TRUE (program.waitForWindow()) << program.getErrors();

        ASSERT_TRUE (program.chooseLanguage (c.entry));

        // Windows made at start-up take the language's names.
        EXPECT_NE (program.waitForWindowTitled (text (c.pluginTracksWindow)), 0u) << program.getVisibleWindowTitles().joinIntoString (" | ");

        const auto fileMenu = program.openFirstMenu();
        ASSERT_NE (fileMenu, 0u);
        screenshotOfMenu (program, fileMenu, juce::String ("language-") + c.code + "-file-menu");
        program.pressKeys ("Escape");
        // The next menu choice should not meet the old menu while it is still closing.
        DesktopInput::waitUntil ([] { return menuWindows().empty(); });

        program.chooseMenuItem (5, 0);
        EXPECT_NE (program.waitForWindowTitled (text (c.settingsWindow)), 0u);
        screenshot (program, juce::String ("language-") + c.code + "-settings-window");

        program.chooseMenuItem (7, 0);
        const auto automataWindow = program.waitForWindowTitled (text (c.automataWindow));
        ASSERT_NE (automataWindow, 0u);
        screenshot (program, juce::String ("language-") + c.code + "-automata-window");

        // Its launch button (the bottom row) with no sound chosen: an alert says why nothing happened.
        const auto automata = DesktopInput::getWindowBounds (automataWindow);
        // Aims at the middle of the bottom row, 13 pixels above the lower edge: a window ending at
        // y 500 is clicked at 487.
        DesktopInput::click ({ automata.getCentreX(), automata.getBottom() - 13 });
        EXPECT_NE (program.waitForWindowTitled (text (c.launchRefused)), 0u) << program.getVisibleWindowTitles().joinIntoString (" | ");
        screenshot (program, juce::String ("language-") + c.code + "-alert");
        program.pressKeys ("Return");
        EXPECT_TRUE (program.waitForNoWindowTitled (text (c.launchRefused)));

        // File > New Project asks first.
        program.chooseMenuItem (0, 0);
        EXPECT_NE (program.waitForWindowTitled (text (c.newProjectQuestion)), 0u);
        screenshot (program, juce::String ("language-") + c.code + "-question");
        program.pressKeys ("Return");
        EXPECT_TRUE (program.waitForNoWindowTitled (text (c.newProjectQuestion)));

        // The closed question leaves no window with the keyboard focus.
        program.focusMainWindow();
        program.pressKeys ("ctrl+q");
        EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
    }
}
