/*
 * Fills the add-plug-in menu from a hand-made list of known plug-ins, flattens it to ids and
 * texts, and compares these with the expected order. Each test then feeds item ids back to the
 * same menu object and checks which plug-in they stand for, so the fill has to come before the
 * lookup. The fixture covers the alphabetical layout with and without a selected track, and the
 * last test builds its own list for the layout by format.
 */
#include "pluginhost/AddPluginMenu.h"
#include "trackgraph/InternalPluginFormat.h"

#include "TestPlugins.h"

#include <gtest/gtest.h>

namespace
{
struct MenuItem
{
    int id;
    juce::String text;
};

// Reads the whole menu in display order. The iterator's true makes it go into submenus, so a
// folder's contents follow it in the same flat list; a separator becomes "---" whatever text it
// has.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().isSeparator ? juce::String ("---") : it.getItem().text });

    return items;
}

juce::PluginDescription known (const juce::String& name, const juce::String& format, bool instrument,
                               const juce::String& maker = {})
{
    juce::PluginDescription d;
    d.manufacturerName = maker;
    d.name = d.descriptiveName = name;
    // Path and unique id both come from the name alone, and the known list tells plug-ins apart by
    // these: two entries of one name would count as the same plug-in, even with different formats.
    d.fileOrIdentifier = "/plugins/" + name;
    d.pluginFormatName = format;
    d.isInstrument = instrument;
    d.uniqueId = name.hashCode();
    return d;
}

class AddPluginMenuTest : public ::testing::Test
{
protected:
    // The format object is a temporary, gone once the menu is constructed, so the menu cannot lean
    // on it later.
    AddPluginMenuTest() : menu (InternalPluginFormat().getAllTypes(), juce::KnownPluginList::sortAlphabetically)
    {
        for (auto& d : { known ("Echo", "LADSPA", false), known ("Reverb", "Internal", false),
                         known ("Piano", "VST3", true), known ("Amp", "VST3", false) })
            list.addType (d);
    }

    AddPluginMenu menu;
    juce::KnownPluginList list;
};
} // namespace

TEST_F (AddPluginMenuTest, OffersTheOwnEffectsFirstThenTheKnownEffects)
{
    juce::PopupMenu popup;
    menu.fill (popup, list, true);
    const auto items = itemsOf (popup);

    // Neither chain end, nor the gain stage, nor an instrument, nor a known
    // "Internal" plug-in: the own effects come once, before the separator.
    const std::vector<juce::String> expected { "Reverb (Internal)", "NoiseGate (Internal)", "Surround PlugIn (Internal)",
                                               "---", "Amp", "Echo" };
    ASSERT_EQ (items.size(), expected.size());

    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ (items[i].text, expected[i]) << i;

    // Index 3 is the separator and is passed over. Ids that belong to no item, zero and negative
    // ones included, must give an empty description.
    const struct { int id; const char* name; } resolved[] = {
        { items[0].id, "Reverb" }, { items[1].id, "NoiseGate" }, { items[2].id, "Surround PlugIn" },
        { items[4].id, "Amp" },    { items[5].id, "Echo" },      { 999, "" }, { 0, "" }, { -3, "" },
    };

    for (auto& r : resolved)
        EXPECT_EQ (menu.getDescriptionForMenuId (r.id).name, r.name) << r.id;

    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (menu.getDescriptionForMenuId (1).pluginFormatName, "Internal");
}

TEST_F (AddPluginMenuTest, WithoutASelectedTrackOnlyTheKnownPluginsAreOffered)
{
    juce::PopupMenu popup;
    menu.fill (popup, list, false);
    const auto items = itemsOf (popup);

    // A menu does not begin with a separator.
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Amp");
    EXPECT_EQ (menu.getDescriptionForMenuId (1).name, "") << "no internal item was offered";
    EXPECT_EQ (menu.getDescriptionForMenuId (items[0].id).name, "Amp");
}

TEST (AddPluginMenuByFormat, OneFolderPerFormatWithOneFolderPerMakerInIt)
{
    // Two makers whose plug-ins alternate in name order, one without a maker,
    // and a format of one maker.
    juce::KnownPluginList list;

    // By name the LADSPA makers run Ant, Bee, Ant, Bee, none, so a folder begun at each change of
    // maker would appear twice. Echo, without a maker, follows the folders; VST3 has one maker and
    // gets no "Cat" folder.
    for (auto& d : { known ("Delay", "LADSPA", false, "Bee"), known ("Amp", "LADSPA", false, "Ant"),
                     known ("Chorus", "LADSPA", false, "Ant"), known ("Bass", "LADSPA", false, "Bee"),
                     known ("Echo", "LADSPA", false), known ("Pan", "VST3", false, "Cat"),
                     known ("Gain", "VST3", false, "Cat"), known ("Organ", "VST3", true, "Cat") })
        list.addType (d);

    AddPluginMenu menu (InternalPluginFormat().getAllTypes(), juce::KnownPluginList::sortByFormat);
    juce::PopupMenu popup;
    menu.fill (popup, list, true);
    const auto items = itemsOf (popup);

    // Folders appear as items of id 0 before their contents.
    const std::vector<juce::String> expected { "Reverb (Internal)", "NoiseGate (Internal)", "Surround PlugIn (Internal)", "---",
                                               "LADSPA", "Ant", "Amp", "Chorus", "Bee", "Bass", "Delay", "Echo",
                                               "VST3", "Gain", "Pan" };
    ASSERT_EQ (items.size(), expected.size());

    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].text, expected[i]) << i;

        // Every plug-in item names its own plug-in.
        if (i > 3 && items[i].id != 0)
        {
            // Own effects are skipped above because their text carries " (Internal)", which their
            // name lacks.
            EXPECT_EQ (menu.getDescriptionForMenuId (items[i].id).name, items[i].text) << i;
        }
    }

    EXPECT_EQ (menu.getDescriptionForMenuId (2).name, "NoiseGate");
    EXPECT_EQ (menu.getDescriptionForMenuId (999).name, "");
    EXPECT_EQ (menu.getDescriptionForMenuId (1000 + 99).name, "");
}
