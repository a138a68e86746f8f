#include "app/HelpPages.h"
#include "model/QltAssetManager.h"

#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Sets an environment variable for a test's lifetime (unset when value is null). */
struct ScopedEnvironment
{
    ScopedEnvironment (const char* name, const char* value) : key (name)
    {
        if (const char* old = std::getenv (name))
            previous = juce::String (old), hadPrevious = true;

        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (hadPrevious)
            setenv (key, previous.toRawUTF8(), 1);
        else
            unsetenv (key);
    }

    const char* key;
    juce::String previous;
    bool hadPrevious = false;
};
} // namespace

TEST (HelpPages, TheInstalledPagesAreLocalAndLinkOnlyToEachOther)
{
    QltAssetManager::setInstallRootOverride (juce::File (QUILLTONE_STAGE_DIR));

    for (auto page : { HelpPages::Page::help, HelpPages::Page::about })
    {
        const auto file = HelpPages::getFile (page);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_EQ (file.getParentDirectory(), QltAssetManager::getDocumentationDirectory());
        EXPECT_EQ (HelpPages::getAddress (page), "file://" + file.getFullPathName());

        // Every link and resource is a file beside the page or an anchor in it.
        const auto html = file.loadFileAsString();
        EXPECT_TRUE (html.contains ("<title>"));

        for (auto attribute : { "href=\"", "src=\"" })
            for (int at = html.indexOf (attribute); at >= 0; at = html.indexOf (at + 1, attribute))
            {
                const auto target = html.substring (at).fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);

                if (! target.startsWithChar ('#'))
                {
                    EXPECT_TRUE (file.getSiblingFile (target).existsAsFile()) << target;
                }
            }
    }

    QltAssetManager::setInstallRootOverride ({});
}

TEST (HelpPages, TheSessionTypeIsReadFromTheEnvironment)
{
    const struct { const char* value; bool wayland; } cases[] = {
        { nullptr, false }, { "", false }, { "x11", false }, { "wayland", true }, { "Wayland", false }, { "wayland x11", false },
    };

    for (auto& c : cases)
    {
        ScopedEnvironment session ("XDG_SESSION_TYPE", c.value);
        EXPECT_EQ (HelpPages::isWaylandSession(), c.wayland) << (c.value != nullptr ? c.value : "(unset)");
    }
}

TEST (HelpPages, TheOpenerGetsTheAddressAsItsOneArgument)
{
    ScratchFolders scratch;
    const auto bin = scratch.getFolder ("bin");
    const auto record = scratch.getFolder ("out").getChildFile ("arguments");
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    ScopedEnvironment path ("PATH", (bin.getFullPathName() + ":/usr/bin:/bin").toRawUTF8());

    // An install folder whose name a shell would split and run.
    const auto marker = scratch.getFolder ("out").getChildFile ("ran");
    const auto root = scratch.getFolder ("a b;touch " + marker.getFullPathName() + ";$(touch " + marker.getFullPathName() + ")");
    QltAssetManager::setInstallRootOverride (root);
    const auto address = HelpPages::getAddress (HelpPages::Page::help);

    ASSERT_TRUE (HelpPages::openOutside (address));
    EXPECT_EQ (record.loadFileAsString(), "1\n" + address + "\n");
    EXPECT_FALSE (marker.exists());

    QltAssetManager::setInstallRootOverride ({});
}
