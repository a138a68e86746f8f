#include "DesktopInput.h"
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
void focusMainWindow (ProgramUnderTest& program)
{
    const juce::String window ((juce::int64) program.getWindow());
    DesktopInput::run ({ "xdotool", "windowfocus", window });
    DesktopInput::waitUntil ([&window] { return DesktopInput::run ({ "xdotool", "getwindowfocus" }).trim() == window; });
}

std::vector<unsigned long> menuWindows()
{
    return DesktopInput::findVisibleWindows ("^menu$");
}

/** Opens the first menu of the menu bar with the pointer; its window once it
    shows, or 0. */
unsigned long openFirstMenu (ProgramUnderTest& program)
{
    const auto before = menuWindows();
    program.click ({ 20, 10 });
    unsigned long opened = 0;

    DesktopInput::waitUntil ([&] {
        for (auto window : menuWindows())
            if (std::find (before.begin(), before.end(), window) == before.end())
                opened = window;

        return opened != 0;
    });

    return opened;
}

/** Chooses an item of a menu of the menu bar as a keyboard user does: the
    first menu is opened with the pointer, the others are reached with the
    arrow keys, so no position depends on how wide a language's names are. */
void chooseMenuItem (ProgramUnderTest& program, int menu, int item)
{
    // The window opened last holds the keyboard; with no window manager a
    // click does not hand it back to the main window, so it is given first.
    focusMainWindow (program);
    EXPECT_NE (openFirstMenu (program), 0u) << "the menu bar's first menu opens";

    for (int i = 0; i < menu; ++i)
        program.pressKeys ("Right");

    for (int i = 0; i <= item; ++i)
        program.pressKeys ("Down");

    program.pressKeys ("Return");
    DesktopInput::waitUntil ([] { return menuWindows().empty(); });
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
    const auto area = DesktopInput::getWindowBounds (menu) - program.getWindowBounds().getPosition();
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::PopupMenu::backgroundColourId);

    const auto showsMenu = [&] (const juce::Image& shot) {
        const auto inside = area.getIntersection (shot.getBounds());
        int filled = 0, lighter = 0;

        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
            {
                const auto pixel = shot.getPixelAt (x, y);
                filled += pixel.withAlpha (1.0f) == background.withAlpha (1.0f) ? 1 : 0;
                lighter += pixel.getBrightness() > background.getBrightness() + 0.4f ? 1 : 0;
            }

        return ! inside.isEmpty() && filled > inside.getWidth() * inside.getHeight() / 2 && lighter > 100;
    };

    const auto shot = program.waitForScreenshot (showsMenu, DesktopInput::screenshotFile (name));
    EXPECT_TRUE (showsMenu (shot)) << name << ": the menu shows";
}
} // namespace

TEST (Program, SpeaksFrenchAndGreekInItsMenusWindowsAndQuestions)
{
    struct Case
    {
        int entry;              // in the language window's list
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
        const auto text = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };

        ProgramUnderTest program;
        ASSERT_TRUE (program.start());
        ASSERT_TRUE (program.waitForWindow()) << program.getErrors();

        // Settings > Language, then the language chosen in the window's list with the keyboard.
        chooseMenuItem (program, 5, 1);
        const auto languageWindow = program.waitForWindowTitled ("Language Settings");
        ASSERT_NE (languageWindow, 0u);
        const auto list = DesktopInput::getWindowBounds (languageWindow);
        DesktopInput::click (list.getPosition() + juce::Point<int> (list.getWidth() * 3 / 4, 34));
        program.pressKeys ("Escape");

        for (int i = 0; i < c.entry; ++i)
            program.pressKeys ("Down");

        // Windows made at start-up take the language's names.
        EXPECT_NE (program.waitForWindowTitled (text (c.pluginTracksWindow)), 0u) << program.getVisibleWindowTitles().joinIntoString (" | ");

        const auto fileMenu = openFirstMenu (program);
        ASSERT_NE (fileMenu, 0u);
        screenshotOfMenu (program, fileMenu, juce::String ("language-") + c.code + "-file-menu");
        program.pressKeys ("Escape");
        DesktopInput::waitUntil ([] { return menuWindows().empty(); });

        chooseMenuItem (program, 5, 0);
        EXPECT_NE (program.waitForWindowTitled (text (c.settingsWindow)), 0u);
        screenshot (program, juce::String ("language-") + c.code + "-settings-window");

        chooseMenuItem (program, 7, 0);
        const auto automataWindow = program.waitForWindowTitled (text (c.automataWindow));
        ASSERT_NE (automataWindow, 0u);
        screenshot (program, juce::String ("language-") + c.code + "-automata-window");

        // Its launch button (the bottom row) with no sound chosen: an alert says why nothing happened.
        const auto automata = DesktopInput::getWindowBounds (automataWindow);
        DesktopInput::click ({ automata.getCentreX(), automata.getBottom() - 13 });
        EXPECT_NE (program.waitForWindowTitled (text (c.launchRefused)), 0u) << program.getVisibleWindowTitles().joinIntoString (" | ");
        screenshot (program, juce::String ("language-") + c.code + "-alert");
        program.pressKeys ("Return");
        EXPECT_TRUE (program.waitForNoWindowTitled (text (c.launchRefused)));

        // File > New Project asks first.
        chooseMenuItem (program, 0, 0);
        EXPECT_NE (program.waitForWindowTitled (text (c.newProjectQuestion)), 0u);
        screenshot (program, juce::String ("language-") + c.code + "-question");
        program.pressKeys ("Return");
        EXPECT_TRUE (program.waitForNoWindowTitled (text (c.newProjectQuestion)));

        // The closed question leaves no window with the keyboard focus.
        focusMainWindow (program);
        program.pressKeys ("ctrl+q");
        EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
    }
}
