// Finding the plug-ins a chain file names where this install has them: among
// the plug-ins it knows and in the usual folders of their formats, sub-folders
// too; each library opened once per lookup, however many of its plug-ins the
// list knows, the one of the stored file's name first; of several copies, the
// same one in every session, whether the list was scanned or not.

#include "trackgraph/InstalledPluginFinder.h"

#include "ChainTestSupport.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <unistd.h>

namespace
{
const juce::File countingLibrary (QUILLTONE_TEST_LADSPA_DIR "/counts_its_loads.so");

/** How many times this process has loaded the counting library. Tests of
    other processes load it meanwhile: the log holds one line per load,
    with the id of the process that loaded it. */
int countingLibraryLoads()
{
    juce::StringArray lines;
    juce::File (QUILLTONE_TEST_LADSPA_DIR "/counts_its_loads.log").readLines (lines);
    return (int) std::count (lines.begin(), lines.end(), juce::String ((juce::int64) getpid()));
}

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

/** Formats whose usual folders are the ones given, none by default (the
    machine's own folders are none of a test's business). */
struct FormatsWithFolders : juce::AudioPluginFormatManager
{
    explicit FormatsWithFolders (const juce::String& ladspaFolders = {}, const juce::String& vst3Folders = {})
    {
        addFormat (new chaintest::FormatWithFolders<juce::LADSPAPluginFormat> (juce::FileSearchPath (ladspaFolders)));
        addFormat (new chaintest::FormatWithFolders<juce::VST3PluginFormat> (juce::FileSearchPath (vst3Folders)));
    }
};

/** The list with every plug-in of the library, as a scan lists them. */
void scanInto (juce::KnownPluginList& known, const juce::File& library)
{
    juce::LADSPAPluginFormat ladspa;
    juce::OwnedArray<juce::PluginDescription> found;
    known.scanAndAddFile (library.getFullPathName(), true, found, ladspa);
}
/** Reading a bundle runs it: the thread sanitizer cannot see into the one
    of the normal build, so its build reads none. */
#if defined(__SANITIZE_THREAD__)
constexpr bool bundlesMayBeRead = false;
#else
constexpr bool bundlesMayBeRead = true;
#endif

const juce::File gainBundle = juce::File (QUILLTONE_TEST_PLUGIN_DIR).getChildFile ("QuilltoneGain.vst3");

/** The shipped gain stage as a chain file names it, at that path; with its
    id read from its bundle when bundles may be read. */
juce::PluginDescription storedGain (const juce::String& path)
{
    juce::PluginDescription gain;
    gain.pluginFormatName = "VST3";
    gain.name = "Quilltone Gain";
    gain.fileOrIdentifier = path;

    if (bundlesMayBeRead)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, gainBundle.getFullPathName());
        EXPECT_EQ (types.size(), 1) << "the shipped plug-ins are built";

        if (! types.isEmpty())
            gain.uniqueId = gain.deprecatedUid = types[0]->uniqueId;
    }

    return gain;
}
} // namespace

TEST (InstalledPluginFinder, ALookupOpensEachLibraryOnceHoweverManyOfItsPluginsTheListKnows)
{
    ASSERT_TRUE (countingLibrary.existsAsFile()) << "the tests' counting LADSPA library is built";
    juce::KnownPluginList known;
    scanInto (known, countingLibrary);
    ASSERT_EQ (known.getNumTypes(), 8);
    FormatsWithFolders formats;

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
        const int loadsBefore = countingLibraryLoads();

        const auto found = InstalledPluginFinder (formats, known, {}, {}).find (storedLadspa (c.label, c.uniqueId, "counts_its_loads.so"));

        ASSERT_EQ (found.has_value(), c.found);
        EXPECT_EQ (found.value_or (juce::PluginDescription()).fileOrIdentifier, c.found ? countingLibrary.getFullPathName() : "");

        EXPECT_EQ (countingLibraryLoads() - loadsBefore, 1) << "times the library was opened";
    }
}

TEST (InstalledPluginFinder, OfSeveralKnownCopiesTheSameOneIsChosenWhateverTheOrderOfTheList)
{
    // The list's order changes from one session to the next (and when its
    // window sorts it): the choice may not follow it.
    ScratchFolders scratch;
    const auto own = scratch.getFolder ("install").getChildFile ("share/quilltone/CompiledPlugins");
    FormatsWithFolders formats;

    // A bundle is a folder: an empty one stands for a copy, as the choice
    // opens none of them.
    const auto copyIn = [] (const juce::File& folder, const juce::String& name, bool isLibrary)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (isLibrary ? countingLibrary.createSymbolicLink (file, true) : file.createDirectory().wasOk());
        return file.getFullPathName();
    };

    // Paths in the order of their characters: a-..., b-..., then the program's own.
    const auto ownGain = copyIn (own, "QuilltoneGain.vst3", false);
    const auto gainA = copyIn (scratch.getFolder ("a-install"), "QuilltoneGain.vst3", false);
    const auto gainB = copyIn (scratch.getFolder ("b-install"), "QuilltoneGain.vst3", false);
    const auto countedA = copyIn (scratch.getFolder ("a-ladspa"), "counts_its_loads.so", true);
    const auto countedB = copyIn (scratch.getFolder ("b-ladspa"), "counts_its_loads.so", true);

    juce::PluginDescription gain;
    gain.pluginFormatName = "VST3";
    gain.name = "Quilltone Gain";
    gain.uniqueId = gain.deprecatedUid = 0x5167a1;
    gain.fileOrIdentifier = "/elsewhere/share/quilltone/CompiledPlugins/QuilltoneGain.vst3";

    // As a scan lists it: its place in the library, its full name.
    juce::PluginDescription counted;
    counted.pluginFormatName = "LADSPA";
    counted.name = "Counted 5";
    counted.uniqueId = counted.deprecatedUid = 5;

    const struct
    {
        const char* what;
        juce::PluginDescription stored, listed;
        std::vector<juce::String> copies, blacklisted;
        juce::String chosen;
    } cases[] = {
        { "the program's own copy first", gain, gain, { ownGain, gainA }, {}, ownGain },
        { "the program's own copy first, even on the blacklist", gain, gain, { ownGain, gainA }, { ownGain }, ownGain },
        { "a copy off the blacklist before one on it", gain, gain, { gainA, gainB }, { gainA }, gainB },
        { "then the first path", gain, gain, { gainA, gainB }, {}, gainA },
        { "LADSPA: the first path", storedLadspa ("counted_5", 4305, "counts_its_loads.so"), counted, { countedA, countedB }, {}, countedA },
        { "LADSPA: a blacklisted library is not opened", storedLadspa ("counted_5", 4305, "counts_its_loads.so"), counted,
          { countedA, countedB }, { countedA }, countedB },
    };

    for (auto& c : cases)
    {
        for (const bool reversed : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (reversed ? ", list reversed" : ""));
            juce::KnownPluginList known;
            auto copies = c.copies;

            if (reversed)
                std::reverse (copies.begin(), copies.end());

            for (auto& path : copies)
            {
                auto listed = c.listed;
                listed.fileOrIdentifier = path;
                known.addType (listed);
            }

            for (auto& path : c.blacklisted)
                known.addToBlacklist (path);

            const auto found = InstalledPluginFinder (formats, known, own, {}).find (c.stored);
            EXPECT_EQ (found.value_or (juce::PluginDescription()).fileOrIdentifier, c.chosen);
        }
    }
}

TEST (InstalledPluginFinder, APluginTheListDoesNotKnowIsLookedForByItsFileNameInItsFormatsUsualFolders)
{
    // A fresh install: its list was never scanned.
    ScratchFolders scratch;
    const auto folder = [&] (const char* name)
    {
        auto f = scratch.getFolder (name);
        f.createDirectory();
        return f;
    };

    const auto firstLadspa = folder ("usual-ladspa-1"), secondLadspa = folder ("usual-ladspa-2"), vst3 = folder ("usual-vst3");
    const auto blacklistedLadspa = folder ("usual-ladspa-blacklisted"), listed = folder ("listed-ladspa");

    for (auto& f : { secondLadspa, blacklistedLadspa, listed })
        ASSERT_TRUE (countingLibrary.createSymbolicLink (f.getChildFile ("counts_its_loads.so"), true));

    ASSERT_TRUE (gainBundle.createSymbolicLink (vst3.getChildFile ("QuilltoneGain.vst3"), true));

    FormatsWithFolders formats (firstLadspa.getFullPathName() + ";" + secondLadspa.getFullPathName() + ";"
                                    + blacklistedLadspa.getFullPathName(),
                                vst3.getFullPathName());

    const auto gain = storedGain ("/elsewhere/share/quilltone/CompiledPlugins/QuilltoneGain.vst3");
    auto otherGain = gain;
    otherGain.uniqueId = otherGain.deprecatedUid = gain.uniqueId + 1;
    auto ladspaAsVst3 = storedLadspa ("counted_3", 4303, "counts_its_loads.so");
    ladspaAsVst3.pluginFormatName = "VST3";

    const struct
    {
        const char* what;
        juce::PluginDescription stored;
        juce::File found;
        bool readsBundle = false;
    } cases[] = {
        { "in the first usual folder that has it", storedLadspa ("counted_3", 4303, "counts_its_loads.so"),
          secondLadspa.getChildFile ("counts_its_loads.so") },
        { "an id the file does not hold", storedLadspa ("counted_3", 4399, "counts_its_loads.so"), {} },
        { "a name the file does not hold under that id", storedLadspa ("counted_4", 4303, "counts_its_loads.so"), {} },
        { "a file name no usual folder holds", storedLadspa ("counted_3", 4303, "other.so"), {} },
        { "a path without a file name", storedLadspa ("counted_3", 4303, ".."), {} },
        { "another format's file", ladspaAsVst3, {} },
        { "a bundle", gain, vst3.getChildFile ("QuilltoneGain.vst3"), true },
        { "a bundle of that name holding another plug-in", otherGain, {}, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.readsBundle && ! bundlesMayBeRead)
            continue;

        juce::KnownPluginList known;
        known.addToBlacklist (blacklistedLadspa.getChildFile ("counts_its_loads.so").getFullPathName());
        const int loadsBefore = countingLibraryLoads();

        const auto found = InstalledPluginFinder (formats, known, {}, {}).find (c.stored);
        EXPECT_EQ (found.value_or (juce::PluginDescription()).fileOrIdentifier, c.found.getFullPathName());

        // The blacklisted copy is never opened; the other once at the most.
        EXPECT_LE (countingLibraryLoads() - loadsBefore, 1);
    }

    // A plug-in the list knows is taken from the list, wherever a scan
    // found it, when no usual folder has a copy (one there would come first).
    juce::KnownPluginList known;
    scanInto (known, listed.getChildFile ("counts_its_loads.so"));
    FormatsWithFolders noCopyInUsualFolders (firstLadspa.getFullPathName());
    const auto found = InstalledPluginFinder (noCopyInUsualFolders, known, {}, {}).find (storedLadspa ("counted_3", 4303, "counts_its_loads.so"));
    EXPECT_EQ (found.value_or (juce::PluginDescription()).fileOrIdentifier, listed.getChildFile ("counts_its_loads.so").getFullPathName());

    // With the blacklisted copy alone in the usual folders, nothing is found.
    FormatsWithFolders blacklistedOnly (blacklistedLadspa.getFullPathName());
    known.clear();
    known.addToBlacklist (blacklistedLadspa.getChildFile ("counts_its_loads.so").getFullPathName());
    const int loadsBefore = countingLibraryLoads();
    EXPECT_FALSE (InstalledPluginFinder (blacklistedOnly, known, {}, {}).find (storedLadspa ("counted_3", 4303, "counts_its_loads.so")));
    EXPECT_EQ (countingLibraryLoads(), loadsBefore) << "the blacklisted library is not opened";
}

TEST (InstalledPluginFinder, OfSeveralCopiesTheSameOneIsChosenWhetherTheListWasScannedOrNot)
{
    // The usual LADSPA folders in their search order: "z-first", then
    // "a-second", whose path comes first in the order of its characters. A
    // scan may also have listed a folder outside them.
    ScratchFolders scratch;
    const auto first = scratch.getFolder ("z-first"), second = scratch.getFolder ("a-second"), scanned = scratch.getFolder ("0-scanned");
    FormatsWithFolders formats (first.getFullPathName() + ";" + second.getFullPathName());
    const auto stored = storedLadspa ("counted_5", 4305, "counts_its_loads.so");

    const struct
    {
        const char* what;
        std::vector<juce::File> copies;
        juce::File chosen;
    } cases[] = {
        { "the first usual folder's", { second.getChildFile ("counts_its_loads.so"), first.getChildFile ("counts_its_loads.so") },
          first.getChildFile ("counts_its_loads.so") },
        { "one in a sub-folder of the first usual folder",
          { second.getChildFile ("counts_its_loads.so"), first.getChildFile ("vendor/counts_its_loads.so") },
          first.getChildFile ("vendor/counts_its_loads.so") },
        { "one of the stored file's name before a library of another name that holds it too",
          { second.getChildFile ("collection.so"), first.getChildFile ("counts_its_loads.so") },
          first.getChildFile ("counts_its_loads.so") },
        { "one in a usual folder before one elsewhere",
          { scanned.getChildFile ("counts_its_loads.so"), second.getChildFile ("counts_its_loads.so") },
          second.getChildFile ("counts_its_loads.so") },
    };

    for (auto& c : cases)
    {
        for (auto& folder : { first, second, scanned })
            folder.deleteRecursively();

        for (auto& copy : c.copies)
        {
            copy.getParentDirectory().createDirectory();
            ASSERT_TRUE (countingLibrary.createSymbolicLink (copy, true));
        }

        for (const bool listScanned : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (listScanned ? ", every copy scanned" : ", list never scanned"));
            juce::KnownPluginList known;

            if (listScanned)
                for (auto& copy : c.copies)
                    scanInto (known, copy);

            const int loadsBefore = countingLibraryLoads();

            const auto found = InstalledPluginFinder (formats, known, {}, {}).find (stored);

            EXPECT_EQ (found.value_or (juce::PluginDescription()).fileOrIdentifier, c.chosen.getFullPathName());
            EXPECT_EQ (countingLibraryLoads() - loadsBefore, 1) << "libraries opened: the chosen one is tried first";
        }
    }
}

TEST (InstalledPluginFinder, APluginInASubFolderOfAUsualFolderIsFoundAsTheFormatsOwnScanFindsIt)
{
    // Many installers put a bundle in a folder of their own inside a usual
    // folder (~/.vst3/Vendor/Plugin.vst3); the format's scan looks through
    // sub-folders, though not into a plug-in's own bundle.
    ScratchFolders scratch;
    const auto vst3 = scratch.getFolder ("usual-vst3"), ladspa = scratch.getFolder ("usual-ladspa");
    FormatsWithFolders formats (ladspa.getFullPathName(), vst3.getFullPathName());
    const auto gain = storedGain ("/elsewhere/lib/vst3/QuilltoneGain.vst3");

    const struct
    {
        const char* what;
        juce::PluginDescription stored;
        juce::File installed, target;
        bool found;
    } cases[] = {
        { "a bundle in a vendor's folder", gain, vst3.getChildFile ("Vendor/QuilltoneGain.vst3"), gainBundle, true },
        { "three folders down", gain, vst3.getChildFile ("Vendor/Suite/Effects/QuilltoneGain.vst3"), gainBundle, true },
        { "deeper than installers go", gain, vst3.getChildFile ("a/b/c/d/QuilltoneGain.vst3"), gainBundle, false },
        { "inside another plug-in's bundle", gain, vst3.getChildFile ("Other.vst3/Contents/QuilltoneGain.vst3"), gainBundle, false },
        { "a folder that leads back to the usual one", gain, vst3.getChildFile ("loop"), vst3, false },
        { "a LADSPA library in a sub-folder", storedLadspa ("counted_3", 4303, "counts_its_loads.so"),
          ladspa.getChildFile ("collection/counts_its_loads.so"), countingLibrary, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.stored.pluginFormatName == "VST3" && ! bundlesMayBeRead)
            continue;

        for (auto& folder : { vst3, ladspa })
        {
            folder.deleteRecursively();
            folder.createDirectory();
        }

        c.installed.getParentDirectory().createDirectory();
        ASSERT_TRUE (c.target.createSymbolicLink (c.installed, true));
        juce::KnownPluginList neverScanned;

        const auto found = InstalledPluginFinder (formats, neverScanned, {}, {}).find (c.stored);

        EXPECT_EQ (found.value_or (juce::PluginDescription()).fileOrIdentifier, c.found ? c.installed.getFullPathName() : juce::String());
    }
}
