#include "RunningApp.h"

#include "app/SideBar.h"

// Clear, undo and redo act through the main window's commands, which first
// stop a sound being previewed in the side bar.
TEST_F (RunningApp, ClearUndoAndRedoStopTheSidebarPreviewFirst)
{
    auto& toolbar = content.getToolbar();
    auto& sideBar = *content.getSideBar();
    auto& preview = sideBar.getPreview();
    addGesture (0.0f, 1.0f, 60.0f);

    auto& sounds = sideBar.getTree (SideBar::soundsTab);
    const auto factorySounds = sounds.getRootFolder().findChildFiles (juce::File::findFiles, true, "*.wav");
    ASSERT_FALSE (factorySounds.isEmpty());

    for (auto id : { QltcToolbar::undoButton, QltcToolbar::redoButton, QltcToolbar::clearButton })
    {
        SCOPED_TRACE (QltcToolbar::getIdentifier (id));
        content.showSideBarTab (SideBar::soundsTab);
        ASSERT_TRUE (MessagePump::until ([&] { return sounds.selectEntry (factorySounds.getFirst()); }));
        // A command stops the preview and leaves the button down: the next click starts anew.
        sideBar.getPlayButton().setToggleState (false, juce::dontSendNotification);
        DesktopInput::click (sideBar.getPlayButton().getScreenBounds().getCentre());
        ASSERT_TRUE (MessagePump::until ([&] { return preview.isPlaying(); })) << "the preview plays";

        DesktopInput::click (toolbar.getButton (id).getScreenBounds().getCentre());
        EXPECT_TRUE (MessagePump::until ([&] { return ! preview.isPlaying(); }, 1000));
        EXPECT_FALSE (preview.isPreviewing()) << "and lets go of its sound";
    }
}
