#include "app/AvailablePluginListWindow.h"

#include "app/SettingsGUIWindow.h"
#include "trackgraph/PluginCrashRecord.h"

AvailablePluginListWindow::AvailablePluginListWindow (juce::AudioPluginFormatManager& formats,
                                                      juce::KnownPluginList& knownPlugins,
                                                      juce::PropertiesFile* settings, std::function<void()> closeAction)
    : juce::DocumentWindow ("Available Plugins",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            minimiseButton | closeButton, true),
      userSettings (settings),
      onClose (std::move (closeAction))
{
    setUsingNativeTitleBar (true);

    // Crashes of runs that ended go on the blacklist, where the list shows
    // them; the scans of this run name what they scan in a file of their own,
    // which another copy of the program running meanwhile leaves alone.
    const auto record = PluginCrashRecord::getFile (userSettings);
    PluginCrashRecord::moveToBlacklist (knownPlugins, userSettings);
    PluginCrashRecord::prepare (record);
    list = new juce::PluginListComponent (formats, knownPlugins,
                                          PluginCrashRecord::fileOfThisProcess (record, PluginCrashRecord::Writer::listScan),
                                          userSettings, true);
    fitColumnsToWidth (*list);
    setContentOwned (list, true);
    list->getTableListBox().getVerticalScrollBar().addComponentListener (this);

    // The framework's button shows its own menu; this one shows it translated.
    list->getOptionsButton().onClick = [this] {
        createOptionsMenu().showMenuAsync (juce::PopupMenu::Options()
                                               .withDeletionCheck (*list)
                                               .withTargetComponent (list->getOptionsButton()));
    };
    updateTexts();

    setResizable (true, false);
    setResizeLimits (300, 400, maximumWidth, 1500);
    setTopLeftPosition (60, 60);

    if (userSettings != nullptr)
        restoreWindowStateFromString (userSettings->getValue (positionKey));

    setVisible (true);
}

AvailablePluginListWindow::~AvailablePluginListWindow()
{
    if (userSettings != nullptr)
        userSettings->setValue (positionKey, getWindowStateAsString());

    list->getTableListBox().getVerticalScrollBar().removeComponentListener (this);
    clearContentComponent();
}

void AvailablePluginListWindow::componentVisibilityChanged (juce::Component&)
{
    // The table fits its columns to its width only when it is resized.
    list->getTableListBox().resized();
}

void AvailablePluginListWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();
}

void AvailablePluginListWindow::fitColumnsToWidth (juce::PluginListComponent& list)
{
    // The framework's columns add up to more than the widest this window may
    // be, and their smallest widths to more than its narrowest: a list
    // scrolled sideways hides the descriptions. They are made again, alike
    // but able to narrow, and stretched to the list's width. Plug-in names
    // get the room (LADSPA names run long); the description holds little
    // more than a version.
    auto& header = list.getTableListBox().getHeader();

    struct Column { int width, minimum, maximum, flags; };
    const Column columns[] = {
        { 290, 60, 700, juce::TableHeaderComponent::defaultFlags },     // name
        { 80, 80, 80, juce::TableHeaderComponent::notResizable },       // format
        { 100, 40, 200, juce::TableHeaderComponent::defaultFlags },     // category
        { 200, 40, 300, juce::TableHeaderComponent::defaultFlags },     // manufacturer
        { 100, 40, 500, juce::TableHeaderComponent::notSortable },      // description
    };

    const int sortColumn = header.getSortColumnId();
    const bool sortedForwards = header.isSortedForwards();
    std::vector<std::pair<int, juce::String>> made;

    for (int i = 0; i < header.getNumColumns (false); ++i)
    {
        const int id = header.getColumnIdOfIndex (i, false);
        made.emplace_back (id, header.getColumnName (id));
    }

    header.removeAllColumns();

    for (size_t i = 0; i < made.size(); ++i)
    {
        const auto& c = columns[juce::jmin (i, std::size (columns) - 1)];
        header.addColumn (made[i].second, made[i].first, c.width, c.minimum, c.maximum, c.flags);
    }

    header.setSortColumnId (sortColumn, sortedForwards);
    header.setStretchToFitActive (true);
    list.setSize (maximumWidth, 520);
}

juce::String AvailablePluginListWindow::translateOptionsItem (const juce::String& frameworkText)
{
    const auto formatBetween = [&frameworkText] (const juce::String& start, const juce::String& end) {
        return frameworkText.startsWith (start) && frameworkText.endsWith (end)
                   ? frameworkText.substring (start.length(), frameworkText.length() - end.length())
                   : juce::String();
    };

    if (const auto format = formatBetween ("Remove all ", " plug-ins"); format.isNotEmpty())
        return TRANS ("Remove all FMT plug-ins").replace ("FMT", format);

    if (const auto format = formatBetween ("Scan for new or updated ", " plug-ins"); format.isNotEmpty())
        return TRANS ("Scan for new or updated FMT plug-ins").replace ("FMT", format);

    return frameworkText;
}

juce::PopupMenu AvailablePluginListWindow::createOptionsMenu()
{
    auto menu = list->createOptionsMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();

        // A scan names each file it opens in the crash record: without one
        // that can be written, a plug-in that crashes would crash every scan.
        if (item.text.startsWith ("Scan for new or updated ") && item.action != nullptr)
            item.action = [scan = item.action, record = PluginCrashRecord::getFile (userSettings)] {
                if (PluginCrashRecord::canWrite (record))
                    scan();
                else
                    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("No scan"),
                                                            PluginCrashRecord::describeRefusedScan (record));
            };

        item.text = translateOptionsItem (item.text);
    }

    return menu;
}

void AvailablePluginListWindow::updateTexts()
{
    list->setOptionsButtonText (TRANS ("Options..."));
}
