#pragma once

#include <juce_core/juce_core.h>

/**
    What may stand at the fixed name "Quilltone" in the system's temporary
    folder, shared by every user of the machine: nothing, a plain file, or a
    folder of another user (owned by uid 65534, mode 0700, with files in it;
    a test that runs as root can still reach into it, so it checks that the
    program did not). For tests that check that the program makes, reads,
    changes and deletes nothing there, and works whatever stands there.

    The destructor removes what it put there (and anything made at its name).
*/
class ForeignTemporaryFolder
{
public:
    enum class Kind
    {
        nothing,
        plainFile,
        othersFolder
    };

    static constexpr Kind allKinds[] = { Kind::nothing, Kind::plainFile, Kind::othersFolder };

    /** Puts that kind of thing at "Quilltone" in the folder given. */
    ForeignTemporaryFolder (const juce::File& systemTemporaryFolder, Kind kind);
    ~ForeignTemporaryFolder();

    /** The system's temporary folder of this process: $TMPDIR, else /tmp. */
    static juce::File getSystemTemporaryFolder();

    /** "nothing", "a plain file" or "another user's folder". */
    static juce::String describe (Kind kind);

    /** The path at the fixed name. */
    juce::File getFile() const { return file; }

    /** Empty while everything at the name is as it was put there (kind,
        owner, mode, times of change, the names and contents of the files
        inside), else what differs. */
    juce::String findChanges() const;

private:
    juce::String takeSnapshot() const;

    juce::File file;
    juce::String planted;

    JUCE_DECLARE_NON_COPYABLE (ForeignTemporaryFolder)
};
