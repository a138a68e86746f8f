#pragma once

#include "app/PageViewPipes.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

/**
    The help and about pages' view: the framework's web view, whose page runs
    in a process of its own, with its pipes kept by PageViewPipes.

    A view that closes goes off the screen at once and stops handling page
    events (startClosing); it may be deleted once its page thread has seen
    that (isQuiet), which ClosingPageViews waits for without holding up the
    message thread. A view whose page process ends by itself (a crash, a
    kill) says so (onPageProcessEnded).

    Message thread only.
*/
class PageView : private PageViewPipes::Owner,
                 public juce::WebBrowserComponent,
                 private juce::Timer
{
public:
    /** A view with its page process started; none when the program cannot
        open the pipes it needs (too many files open). A view whose process
        did not start has no page process (hasPageProcess). */
    static std::unique_ptr<PageView> make();

    ~PageView() override;

    /** Whether the view runs a page process, and so can show a page. */
    bool hasPageProcess() const;

    /** Shows the page at the address, unless the view is closing. */
    void showPage (const juce::String& address);

    /** Hides the view, stops its page events and ends its page process. */
    void startClosing();

    /** Whether the view has started closing and its page thread waits for
        nothing any more. */
    bool isQuiet() const;

    /** Whether the page process has ended by itself. */
    bool hasPageProcessEnded() const;

    /** Whether the page process has exited (true when none was started);
        closing the view ends it. */
    bool hasPageProcessExited() const;

    /** The page process; 0 when none was started. */
    pid_t getPageProcess() const;

    /** Called, once, when the page process ends by itself while the view is
        open. */
    std::function<void()> onPageProcessEnded;

    /** The framework would load a page with the error's text: not once closing. */
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;

private:
    explicit PageView (std::unique_ptr<PageViewPipes> pipes);

    void timerCallback() override;

    bool pageThreadRuns = false;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageView)
};
