// Finding the plug-ins a chain file names where this install has them: each
// library is opened once per lookup, however many of its plug-ins the list
// knows.

#include "trackgraph/InstalledPluginFinder.h"

#include <gtest/gtest.h>

namespace
{
const juce::File countingLibrary (QUILLTONE_TEST_LADSPA_DIR "/counts_its_loads.so");

/** One character per load of the counting library since the file was last deleted. */
const juce::File countingLibraryLoads (QUILLTONE_TEST_LADSPA_DIR "/counts_its_loads.log");

/** A LADSPA plug-in as an instance writes it into a chain file: its label
    and its own id, at a path that holds nothing on this machine. */
juce::PluginDescription storedLadspa (const juce::String& label, int uniqueId, const juce::String& fileName)
{
    juce::PluginDescription d;
    d.pluginFormatName = "LADSPA";
    d.name = label;
    d.uniqueId = d.deprecatedUid = uniqueId;
    d.fileOrIdentifier = "/some/other/ladspa/" + fileName;
    return d;
}

/** The list with every plug-in of the library, as a scan lists them. */
void scanInto (juce::KnownPluginList& known, const juce::File& library)
{
    juce::LADSPAPluginFormat ladspa;
    juce::OwnedArray<juce::PluginDescription> found;
    known.scanAndAddFile (library.getFullPathName(), true, found, ladspa);
}
} // namespace

TEST (InstalledPluginFinder, ALookupOpensEachLibraryOnceHoweverManyOfItsPluginsTheListKnows)
{
    ASSERT_TRUE (countingLibrary.existsAsFile()) << "the tests' counting LADSPA library is built";
    juce::KnownPluginList known;
    scanInto (known, countingLibrary);
    ASSERT_EQ (known.getNumTypes(), 8);

    const struct
    {
        const char* label;
        int uniqueId;
        bool found;
    } cases[] = {
        { "counted_7", 4307, true },    // the last the list holds
        { "counted_0", 4300, true },    // the first
        { "counted_3", 4399, false },   // an id the library does not have: every entry is asked
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        countingLibraryLoads.deleteFile();

        const auto found = InstalledPluginFinder (known).find (storedLadspa (c.label, c.uniqueId, "counts_its_loads.so"));

        ASSERT_EQ (found.has_value(), c.found);
        EXPECT_EQ (found.value_or (juce::PluginDescription()).fileOrIdentifier, c.found ? countingLibrary.getFullPathName() : "");

        EXPECT_EQ (countingLibraryLoads.loadFileAsString().length(), 1) << "times the library was opened";
    }
}
