/*
 * Holds the menu commands as one static table and turns its rows into what the framework and the
 * menus show. find() looks a row up by its id, and fillInfo() translates its texts and registers
 * its default key. describeKeys() works apart from the table: it is given key presses and builds
 * their text from translated words for the modifiers and the key. Translation happens on each
 * call, so the results follow the language in use at that moment.
 */
#include "app/AppCommands.h"

namespace AppCommands
{
namespace
{
// The framework's command modifier is the Cmd key on macOS and the same flag as Ctrl on Windows
// and Linux.
constexpr auto cmd = juce::ModifierKeys::commandModifier;
// Combining two flags with | gives an int, so the cast is needed to store the result in a row's
// Flags field.
constexpr auto cmdShift = (juce::ModifierKeys::Flags) (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
constexpr auto none = juce::ModifierKeys::noModifiers;
} // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers to its rows stay valid. NEEDS_TRANS only marks a text for translation and leaves the
// English in the row. A new command needs an id in CommandIDs and a row here, or find() returns
// null for it.
const std::vector<Description>& getTable()
{
    // The names and descriptions are translated when the command manager
    // asks for them (fillInfo).
    static const std::vector<Description> table {
        { newProject,           "file",     NEEDS_TRANS ("New Project..."),         NEEDS_TRANS ("Clear all and start fresh"),                   'n', cmd },
        { openProject,          "file",     NEEDS_TRANS ("Open Project..."),        NEEDS_TRANS ("Select a project to open"),                    'o', cmd },
        { saveProject,          "file",     NEEDS_TRANS ("Save"),                   NEEDS_TRANS ("Save the current project"),                    's', cmd },
        { saveProjectAs,        "file",     NEEDS_TRANS ("Save Project As..."),     NEEDS_TRANS ("Save the current project"),                    's', cmdShift },
        { renderProject,        "file",     NEEDS_TRANS ("Render Project..."),      NEEDS_TRANS ("Export the piece into an audio file"),         'r', cmd },
        { quit,                 "file",     NEEDS_TRANS ("Quit..."),                NEEDS_TRANS ("Quit Application"),                            'q', cmd },
        { undo,                 "edit",     NEEDS_TRANS ("Undo"),                   NEEDS_TRANS ("Undo the last step"),                          'z', cmd },
        { redo,                 "edit",     NEEDS_TRANS ("Redo"),                   NEEDS_TRANS ("Redo the last undo step"),                     'z', cmdShift },
        { deleteGesture,        "edit",     NEEDS_TRANS ("Delete"),                 NEEDS_TRANS ("Delete the selected gesture"),                 juce::KeyPress::backspaceKey, cmd },
        { copyGesture,          "edit",     NEEDS_TRANS ("Copy"),                   NEEDS_TRANS ("Copy the selected gesture"),                   'c', cmd },
        { pasteGesture,         "edit",     NEEDS_TRANS ("Paste"),                  NEEDS_TRANS ("Paste the gesture in the clipboard"),          'v', cmd },
        { showSoundsLibrary,    "view",     NEEDS_TRANS ("Sounds Library"),         NEEDS_TRANS ("Open Sounds Library"),                         '1', cmd },
        { showSynthesisLibrary, "view",     NEEDS_TRANS ("Synthesis Library"),      NEEDS_TRANS ("Open Synthesis Library"),                      '2', cmd },
        { showRecordings,       "view",     NEEDS_TRANS ("Recordings"),             NEEDS_TRANS ("Show the list of recordings"),                 '3', cmd },
        { showGesturesList,     "view",     NEEDS_TRANS ("Gestures List"),          NEEDS_TRANS ("Shows a list of gestures"),                    '4', cmd },
        { closeSideBar,         "view",     NEEDS_TRANS ("Close Sidebar"),          NEEDS_TRANS ("Closes the sidebar"),                          'w', cmd },
        { showAbout,            "help",     NEEDS_TRANS ("About"),                  NEEDS_TRANS ("Show information about the program"),          0,   none },
        { showHelp,             "help",     NEEDS_TRANS ("Help"),                   NEEDS_TRANS ("Show help how to use the program"),            0,   none },
        { showSettings,         "Settings", NEEDS_TRANS ("Settings"),               NEEDS_TRANS ("Show program settings"),                       0,   none },
        { showPluginTracks,     "Plugins",  NEEDS_TRANS ("Show Plugin Tracks"),     NEEDS_TRANS ("Show Plugin Tracks"),                          0,   none },
        { showPluginList,       "Plugins",  NEEDS_TRANS ("Show Plugin List"),       NEEDS_TRANS ("Show plugin list"),                            0,   none },
        { showAutomataSettings, "automata", NEEDS_TRANS ("Automata Settings"),      NEEDS_TRANS ("Show automata settings for event generation"), 0,   none },
        { openAutomataSettings, "automata", NEEDS_TRANS ("Open Automata Settings"), NEEDS_TRANS ("choose a settings file to open"),              0,   none },
        { saveAutomataSettings, "automata", NEEDS_TRANS ("Save Automata Settings"), NEEDS_TRANS ("Saves the settings of the automata window"),   0,   none },
        { showLanguageSettings, "language", NEEDS_TRANS ("Language"),               NEEDS_TRANS ("Choose the language of the interface"),        0,   none },
    };

    return table;
}

// A linear search that returns the first row with the id. The result points into the static table,
// so callers must not delete it. An id without a row, such as a play command in the 4xx range,
// gives null, which has to be checked before the row is passed to fillInfo().
const Description* find (juce::CommandID id)
{
    for (auto& row : getTable())
        if (row.id == id)
            return &row;

    return nullptr;
}

// Rows are stored in English and translated here, so after a change of language the command
// manager has to ask again before it shows the new texts. The category is passed on untranslated.
void fillInfo (const Description& row, juce::ApplicationCommandInfo& info)
{
    info.setInfo (TRANS (row.shortName), TRANS (row.description), row.category, 0);

    // A key code of 0 stands for no default key, as for showAbout; adding it would register a key
    // press that is not valid.
    if (row.keyCode != 0)
        info.addDefaultKeypress (row.keyCode, row.modifiers);
}

namespace
{
/** A word of a key's description in the interface language. The files hold
    the words under their own names ("delete key", not "delete"): they are
    read ignoring case, and "Delete" names a command. */
juce::String keyWord (const char* name, const juce::String& english)
{
    // The name is the key for the lookup and the second argument is what comes back when no
    // translation is found: without an entry, "ctrl key" yields "ctrl", not "ctrl key".
    return juce::translate (juce::String (name), english);
}

/** The name of a key without its modifiers. */
juce::String describeKeyAlone (int keyCode)
{
    // Searched as a table because the framework defines these key codes separately for each
    // platform, not as compile-time constants, so they could not be the labels of a switch.
    static const std::pair<int, const char*> names[] {
        { juce::KeyPress::spaceKey, NEEDS_TRANS ("spacebar key") },      { juce::KeyPress::returnKey, NEEDS_TRANS ("return key") },
        { juce::KeyPress::escapeKey, NEEDS_TRANS ("escape key") },       { juce::KeyPress::backspaceKey, NEEDS_TRANS ("backspace key") },
        { juce::KeyPress::deleteKey, NEEDS_TRANS ("delete key") },       { juce::KeyPress::insertKey, NEEDS_TRANS ("insert key") },
        { juce::KeyPress::tabKey, NEEDS_TRANS ("tab key") },             { juce::KeyPress::homeKey, NEEDS_TRANS ("home key") },
        { juce::KeyPress::endKey, NEEDS_TRANS ("end key") },             { juce::KeyPress::pageUpKey, NEEDS_TRANS ("page up key") },
        { juce::KeyPress::pageDownKey, NEEDS_TRANS ("page down key") },  { juce::KeyPress::leftKey, NEEDS_TRANS ("cursor left key") },
        { juce::KeyPress::rightKey, NEEDS_TRANS ("cursor right key") },  { juce::KeyPress::upKey, NEEDS_TRANS ("cursor up key") },
        { juce::KeyPress::downKey, NEEDS_TRANS ("cursor down key") },
    };

    // The framework's own word for the key, built from the code alone so that no modifiers appear
    // in it. It serves both as the fallback for a key listed above and as the result for one that
    // is not.
    const auto english = juce::KeyPress (keyCode).getTextDescription();

    for (auto& [code, name] : names)
        if (code == keyCode)
            return keyWord (name, english);

    // Letters, digits and other keys without an entry keep the framework's text; the code for 'z'
    // reads "Z".
    return english;
}
} // namespace

// Each key press becomes its modifiers, then the key, joined by " + "; several presses are
// separated by commas. A command without keys gives an empty string.
juce::String describeKeys (const juce::Array<juce::KeyPress>& keys)
{
    juce::StringArray described;

    for (auto& key : keys)
    {
        const auto mods = key.getModifiers();
        juce::String text;

        // The modifiers are added in a fixed order, whatever order the flags were combined in.
        // Where the command modifier is Ctrl, the default key of redo reads "ctrl + shift + Z" in
        // English.
        if (mods.isCtrlDown())  text << keyWord (NEEDS_TRANS ("ctrl key"), "ctrl") << " + ";
        if (mods.isShiftDown()) text << keyWord (NEEDS_TRANS ("shift key"), "shift") << " + ";
        if (mods.isAltDown())   text << keyWord (NEEDS_TRANS ("alt key"), "alt") << " + ";

        // Fetched before anything is appended, since the choice below depends both on the length
        // of the name and on whether a modifier was written. R alone becomes "shortcut: 'R'", Ctrl
        // with R becomes "ctrl + R", and the space bar, whose English name is longer than one
        // character, stands by itself.
        const auto name = describeKeyAlone (key.getKeyCode());

        // A plain character alone would be hard to tell from the item's name.
        if (text.isEmpty() && name.length() == 1)
            text << TRANS ("shortcut:") << " '" << name << "'";
        else
            text << name;

        described.add (text);
    }

    return described.joinIntoString (", ");
}
} // namespace AppCommands
