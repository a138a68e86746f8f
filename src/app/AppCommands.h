#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The main window's commands: their ids, grouped by hundreds per menu (file
    1xx, edit 2xx, view 5xx, help 6xx, settings 7xx, plug-ins 8xx, automata 9xx,
    language 1000), and what the command manager shows of each. The play
    commands (4xx) belong to the player.

    Plain data, so that tests read it without a window.
*/
namespace AppCommands
{
enum CommandIDs
{
    openProject = 100,
    saveProject = 101,
    saveProjectAs = 102,
    newProject = 103,
    renderProject = 104,
    quit = 105,

    undo = 200,
    redo = 201,
    deleteGesture = 202,
    copyGesture = 203,
    pasteGesture = 204,

    showSoundsLibrary = 500,
    showSynthesisLibrary = 501,
    showRecordings = 502,
    showGesturesList = 503,
    closeSideBar = 504,

    showAbout = 600,
    showHelp = 601,

    showSettings = 700,

    showPluginTracks = 800,
    showPluginList = 803,

    showAutomataSettings = 900,
    openAutomataSettings = 901,
    saveAutomataSettings = 902,

    showLanguageSettings = 1000
};

/** One command as the command manager describes it. The short name and the
    description are the English texts (they go through the translation table
    when shown); the category is shown as it stands. */
struct Description
{
    juce::CommandID id;
    const char* category;
    const char* shortName;
    const char* description;
    int keyCode;                  // 0: no default key
    juce::ModifierKeys::Flags modifiers;
};

/** The main content's commands, in the order it declares them. */
const std::vector<Description>& getTable();

/** The command's row of the table, or null. */
const Description* find (juce::CommandID id);

/** Fills the framework's description of a command from its row (translated). */
void fillInfo (const Description& row, juce::ApplicationCommandInfo& info);

/** The keys of a command as a menu shows them beside its name, in the
    interface language: in English the framework's own words ("ctrl + Z",
    "spacebar", "shortcut: 'R'"), which it writes as they stand. */
juce::String describeKeys (const juce::Array<juce::KeyPress>& keys);
} // namespace AppCommands
