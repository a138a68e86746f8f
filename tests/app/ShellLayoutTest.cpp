/*
 * Checks where the shell places its areas and how it words its texts, through static functions
 * that need no open window. The layout tests pass a window size and a few flags to a
 * `computeLayout` function and compare the returned rectangles with tables worked out by hand. The
 * translation tests load the installed language files: one looks up each text in a table of its
 * own, the other switches the process-wide JUCE mappings and has to reset them at its end.
 */
#include "app/AppCommands.h"
#include "app/FileBrowserLookAndFeel.h"
#include "app/MainContentComponent.h"
#include "app/QuilltoneApp.h"
#include "model/QltAssetManager.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;

TEST (MainContentLayout, SharesTheWindowBetweenToolbarSideBarAndDrawingArea)
{
    struct Case
    {
        int width, height;
        bool sideBar, thumbnail;
        // An area that is not shown is written `{}`, and rectangles compare by position as well as
        // size, so a closed side bar must come back as 0, 0, 0, 0 and not merely with no width.
        Rect toolbar, sideBarArea, drawing, thumbnailArea, settings;
    };

    // The settings area is expected to start at a twelfth of the width, rounded down, whatever the
    // toolbar's height: 1280 / 12 gives 106, and 776 - 106 leaves 670. The recording overview
    // keeps 100 pixels free on either side of the drawing area: 680 - 200 gives 480, while 130 -
    // 200 would be -70 and is held at 0.
    const Case cases[] {
        // The usual window: a toolbar an eleventh of the height, a 320-wide side bar.
        { 1280, 776, true, false, { 0, 0, 1280, 70 }, { 0, 70, 320, 706 }, { 320, 70, 960, 706 }, {}, { 0, 106, 1280, 670 } },
        // Side bar closed: the drawing area takes the whole width.
        { 1280, 776, false, false, { 0, 0, 1280, 70 }, {}, { 0, 70, 1280, 706 }, {}, { 0, 106, 1280, 670 } },
        // A low window still gets a toolbar; a narrow one is all side bar.
        { 800, 100, true, false, { 0, 0, 800, 9 }, { 0, 9, 320, 91 }, { 320, 9, 480, 91 }, {}, { 0, 66, 800, 34 } },
        { 250, 500, true, false, { 0, 0, 250, 45 }, { 0, 45, 250, 455 }, { 250, 45, 0, 455 }, {}, { 0, 20, 250, 480 } },
        // The recording overview sits inside the drawing area, never with a negative width.
        { 1000, 660, true, true, { 0, 0, 1000, 60 }, { 0, 60, 320, 600 }, { 320, 60, 680, 600 }, { 420, 160, 480, 180 }, { 0, 83, 1000, 577 } },
        { 450, 660, true, true, { 0, 0, 450, 60 }, { 0, 60, 320, 600 }, { 320, 60, 130, 600 }, { 420, 160, 0, 180 }, { 0, 37, 450, 623 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto layout = MainContentComponent::computeLayout (c.width, c.height, c.sideBar, c.thumbnail);
        EXPECT_EQ (layout.toolbar, c.toolbar);
        EXPECT_EQ (layout.sideBar, c.sideBarArea);
        EXPECT_EQ (layout.drawingArea, c.drawing);
        EXPECT_EQ (layout.recordingThumbnail, c.thumbnailArea);
        EXPECT_EQ (layout.settingsPanel, c.settings);
    }
}

TEST (FileBrowserLayout, PlacesPathBoxListAndNameBoxInsideTheMargins)
{
    struct Case
    {
        int width, height;
        bool preview;
        Rect path, goUp, name, previewArea, list;
    };

    // With a width of 600 and margins of 20, the middle is 560 wide: the preview gets 560 / 3 =
    // 186 and starts at 580 - 186 = 394, where the list's 374 end. Only sizes are held at zero: at
    // a width of 40 the go-up button keeps its 44 pixels and so starts at 40 - 20 - 44 = -24.
    const Case cases[] {
        { 600, 500, false, { 20, 5, 510, 22 }, { 536, 5, 44, 22 }, { 40, 473, 540, 22 }, {}, { 20, 37, 560, 426 } },
        // A preview takes the right third of the middle; the list keeps the rest.
        { 600, 500, true, { 20, 5, 510, 22 }, { 536, 5, 44, 22 }, { 40, 473, 540, 22 }, { 394, 27, 186, 446 }, { 20, 37, 374, 426 } },
        // Too small for anything: rows of no width, no negative sizes.
        { 40, 30, false, { 20, 5, 0, 20 }, { -24, 5, 44, 20 }, { 20, 25, 0, 0 }, {}, { 20, 35, 0, 0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto layout = FileBrowserLookAndFeel::computeLayout (c.width, c.height, c.preview);
        EXPECT_EQ (layout.pathBox, c.path);
        EXPECT_EQ (layout.goUpButton, c.goUp);
        EXPECT_EQ (layout.fileNameBox, c.name);
        EXPECT_EQ (layout.preview, c.previewArea);
        EXPECT_EQ (layout.fileList, c.list);
    }
}

TEST (Translations, TheInstalledFilesTranslateEveryMenuAndCommandText)
{
    juce::StringArray texts (QuilltoneApp::MainMMenu::getMenuNames());

    // Taking the texts from the command table means that a new command without a translation fails
    // here with no change to the test.
    for (auto& row : AppCommands::getTable())
    {
        texts.add (row.shortName);
        texts.add (row.description);
    }

    // The player's play commands and the questions the shell asks.
    texts.addArray ({ "Play", "Stop", "Record", "Quit Quilltone",
                      "The project has changes that were not saved. Save them before quitting?",
                      "Save", "Discard", "Cancel", "OK", "Are you sure you want to delete all?",
                      "Sounds", "Synthesis", "Recordings", "Gestures" });

    for (auto language : { "French", "Greek" })
    {
        SCOPED_TRACE (language);
        const auto file = QuilltoneApp::getTranslationFile (language);
        // The assertion leaves the whole test, so a missing French file also keeps Greek from
        // being checked.
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

        const juce::LocalisedStrings strings (file, true);
        EXPECT_EQ (strings.getLanguageName(), language);

        for (auto& text : texts)
        {
            // The marker tells a missing entry from one that keeps the same word in both
            // languages; plain `translate (text)` returns the text itself in either case.
            const auto translated = strings.translate (text, "<missing>");
            EXPECT_NE (translated, "<missing>") << text;
            EXPECT_TRUE (translated.trim().isNotEmpty()) << text;
        }
    }

    EXPECT_EQ (QuilltoneApp::getTranslationFile ("English"), juce::File());
    EXPECT_EQ (QuilltoneApp::getTranslationFile ("french"), juce::File()) << "names match exactly";
}

TEST (Translations, MenusNameTheKeysInTheInterfaceLanguage)
{
    const juce::KeyPress ctrlShiftS ('s', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress ctrlBackspace (juce::KeyPress::backspaceKey, juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress space (juce::KeyPress::spaceKey);
    const juce::KeyPress r ('r');

    struct Case
    {
        const char* language;
        const char* expected;   // the four keys above, then all of them for one command
    };

    const Case cases[] {
        { "English", "ctrl + shift + S|ctrl + backspace|spacebar|shortcut: 'R'" },
        { "French", "Ctrl + Maj + S|Ctrl + Retour arrière|Espace|raccourci : 'R'" },
        { "Greek", "Ctrl + Shift + S|Ctrl + Backspace|Διάστημα|συντόμευση: 'R'" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        const auto file = QuilltoneApp::getTranslationFile (c.language);
        // JUCE takes ownership of the new mappings and deletes the previous ones. English has no
        // file, so it gets null, which leaves texts untranslated.
        juce::LocalisedStrings::setCurrentMappings (file.existsAsFile() ? new juce::LocalisedStrings (file, true) : nullptr);

        juce::StringArray described;

        for (auto& key : { ctrlShiftS, ctrlBackspace, space, r })
            described.add (AppCommands::describeKeys ({ key }));

        EXPECT_EQ (described.joinIntoString ("|"), juce::String::fromUTF8 (c.expected));
        // Indices 2 and 3 are the space bar and R, by the order of the loop above; several keys
        // for one command are joined with a comma.
        EXPECT_EQ (AppCommands::describeKeys ({ space, r }), described[2] + ", " + described[3]);

        // In English, word for word what the framework would show.
        if (! file.existsAsFile())
        {
            // R is left out because its expected text, shortcut: 'R', is more than the key's own
            // description.
            for (auto& key : { ctrlShiftS, ctrlBackspace, space })
                EXPECT_EQ (AppCommands::describeKeys ({ key }), key.getTextDescription());
        }
    }

    // The mappings are shared by the whole process: left in place, the Greek ones would reach
    // tests that run later.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
