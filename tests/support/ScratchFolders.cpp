/*
 * Makes the folders and moves the process's environment into them with setenv, so code that looks
 * up HOME and processes started later see the same place. The run-wide folder is entered once
 * around all tests. Each object then nests its own folder inside it and remembers the HOME it
 * replaced, so overlapping objects must end in reverse order of creation.
 */
#include "ScratchFolders.h"

#include <cstdlib>

namespace
{
juce::File processScratch;

juce::File makeUniqueFolder (const juce::File& parent, const juce::String& prefix)
{
    // The random number keeps test processes running side by side from settling on the same name
    // between the check and the creation.
    auto folder = parent.getNonexistentChildFile (prefix + juce::String (juce::Random::getSystemRandom().nextInt64()), {}, false);
    folder.createDirectory();
    return folder;
}

void pointEnvironmentAt (const juce::File& home)
{
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    home.getChildFile (".config").createDirectory();
}
} // namespace

void ScratchFolders::enterProcessScratch()
{
    // Under the build folder when the test runner says where it is, else in /tmp.
    juce::File base ("/tmp");

    if (const char* dir = std::getenv ("QUILLTONE_TEST_SCRATCH_DIR"))
        base = juce::File (dir);

    base.createDirectory();
    processScratch = makeUniqueFolder (base, "run-");

    auto tmp = processScratch.getChildFile ("tmp");
    tmp.createDirectory();
    setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);

    auto home = processScratch.getChildFile ("home");
    home.createDirectory();
    pointEnvironmentAt (home);
}

void ScratchFolders::leaveProcessScratch()
{
    // Does nothing when enterProcessScratch() never ran. False keeps the deletion from following
    // symbolic links out of the folder.
    if (processScratch != juce::File() && processScratch.isDirectory())
        processScratch.deleteRecursively (false);
}

ScratchFolders::ScratchFolders()
{
    auto parent = processScratch != juce::File() ? processScratch
                                                 : juce::File::getSpecialLocation (juce::File::tempDirectory);
    root = makeUniqueFolder (parent, "test-");
    home = root.getChildFile ("home");
    home.createDirectory();

    if (const char* h = std::getenv ("HOME"))
        previousHome = h;

    pointEnvironmentAt (home);
}

ScratchFolders::~ScratchFolders()
{
    // The XDG variables are derived from the old HOME again, not put back from saved values.
    if (previousHome.isNotEmpty())
        pointEnvironmentAt (juce::File (previousHome));

    root.deleteRecursively (false);
}

juce::File ScratchFolders::getFolder (const juce::String& name) const
{
    auto folder = root.getChildFile (name);
    folder.createDirectory();
    return folder;
}
