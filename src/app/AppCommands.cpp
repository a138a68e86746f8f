#include "app/AppCommands.h"

namespace AppCommands
{
namespace
{
constexpr auto cmd = juce::ModifierKeys::commandModifier;
constexpr auto cmdShift = (juce::ModifierKeys::Flags) (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
constexpr auto none = juce::ModifierKeys::noModifiers;
} // namespace

const std::vector<Description>& getTable()
{
    // Copy and Paste have no behaviour yet: they stay in the menu, greyed, so
    // that nobody takes them for working commands.
    static const std::vector<Description> table {
        { newProject,           "file",     "New Project...",         "Clear all and start fresh",                    'n', cmd,      false },
        { openProject,          "file",     "Open Project...",        "Select a project to open",                     'o', cmd,      false },
        { saveProject,          "file",     "Save",                   "Save the current project",                     's', cmd,      false },
        { saveProjectAs,        "file",     "Save Project As...",     "Save the current project",                     's', cmdShift, false },
        { renderProject,        "file",     "Render Project...",      "Export the piece into an audio file",          'r', cmd,      false },
        { quit,                 "file",     "Quit...",                "Quit Application",                             'q', cmd,      false },
        { undo,                 "edit",     "Undo",                   "Undo the last step",                           'z', cmd,      false },
        { redo,                 "edit",     "Redo",                   "Redo the last undo step",                      'z', cmdShift, false },
        { deleteGesture,        "edit",     "Delete",                 "Delete the selected gesture",                  juce::KeyPress::backspaceKey, cmd, false },
        { copyGesture,          "edit",     "Copy",                   "Copy the selected gesture",                    'c', cmd,      true },
        { pasteGesture,         "edit",     "Paste",                  "Paste the gesture in the clipboard",           'v', cmd,      true },
        { showSoundsLibrary,    "view",     "Sounds Library",         "Open Sounds Library",                          '1', cmd,      false },
        { showSynthesisLibrary, "view",     "Synthesis Library",      "Open Synthesis Library",                       '2', cmd,      false },
        { showRecordings,       "view",     "Recordings",             "Show the list of recordings",                  '3', cmd,      false },
        { showGesturesList,     "view",     "Gestures List",          "Shows a list of gestures",                     '4', cmd,      false },
        { closeSideBar,         "view",     "Close Sidebar",          "Closes the sidebar",                           'w', cmd,      false },
        { showAbout,            "help",     "About",                  "Show information about the program",           0,   none,     false },
        { showHelp,             "help",     "Help",                   "Show help how to use the program",             0,   none,     false },
        { showSettings,         "Settings", "Settings",               "Show program settings",                        0,   none,     false },
        { showPluginTracks,     "Plugins",  "Show Plugin Tracks",     "Show Plugin Tracks",                           0,   none,     false },
        { showPluginList,       "Plugins",  "Show Plugin List",       "Show plugin list",                             0,   none,     false },
        { showAutomataSettings, "automata", "Automata Settings",      "Show automata settings for event generation",  0,   none,     false },
        { openAutomataSettings, "automata", "Open Automata Settings", "choose a settings file to open",               0,   none,     false },
        { saveAutomataSettings, "automata", "Save Automata Settings", "Saves the settings of the automata window",     0,   none,     false },
        { showLanguageSettings, "language", "Language",               "Choose the language of the interface",         0,   none,     false },
    };

    return table;
}

const Description* find (juce::CommandID id)
{
    for (auto& row : getTable())
        if (row.id == id)
            return &row;

    return nullptr;
}

void fillInfo (const Description& row, juce::ApplicationCommandInfo& info)
{
    info.setInfo (TRANS (row.shortName), TRANS (row.description), row.category,
                  row.disabled ? juce::ApplicationCommandInfo::isDisabled : 0);

    if (row.keyCode != 0)
        info.addDefaultKeypress (row.keyCode, row.modifiers);
}
} // namespace AppCommands
