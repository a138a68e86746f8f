#pragma once

#include <juce_core/juce_core.h>

/**
    Scratch folders for tests: the whole test process runs with HOME, TMPDIR and
    the XDG folders inside a scratch folder of its own, so that no test ever
    reads or writes a user's real files. A test that needs a fresh, empty home
    makes a ScratchFolders object, which moves HOME into a new folder for its
    lifetime and deletes it afterwards.
*/
class ScratchFolders
{
public:
    ScratchFolders();
    ~ScratchFolders();

    /** The scratch home folder (HOME while this object exists). */
    juce::File getHome() const { return home; }

    /** A folder for the test's own files, inside the scratch folder. */
    juce::File getFolder (const juce::String& name) const;

    /** Called by the test main around the whole run. */
    static void enterProcessScratch();
    static void leaveProcessScratch();

private:
    juce::File root, home;
    juce::String previousHome;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolders)
};
