#pragma once

#include "app/PageView.h"

#include <functional>
#include <memory>
#include <vector>

/**
    The help and about pages' views on their way out: each closed view is off
    the window and closing (PageView::startClosing), and is deleted once its
    page thread has stopped handling page events (PageView::isQuiet), which
    takes it a moment, or the handling of the one event it may be waiting
    for, and its page process has exited (a process that does not is given
    five seconds). The framework's view posts itself messages while it
    shows a page: a closed view posts none, and is deleted by a message
    posted after all of them. The views are looked at between the message
    loop's rounds (never from inside a page event's handling), and nothing
    here waits: the program goes on while they close.

    Message thread only.
*/
class ClosingPageViews : private juce::Timer
{
public:
    ClosingPageViews() = default;

    /** Deletes the views still closing; see letGo. */
    ~ClosingPageViews() override;

    /** Takes a view, and closes it. */
    void add (std::unique_ptr<PageView> view);

    bool isEmpty() const noexcept { return views.empty() && going.empty(); }

    /** Calls back once every view has gone: at once when none is closing. */
    void callWhenEmpty (std::function<void()> callback);

    /** How long a closed view waits for its page process to exit. */
    static constexpr juce::uint32 longestWaitForTheProcessMs = 5000;

    /** How long the program, as it ends, waits for a view's page thread. */
    static constexpr int longestWaitAtTheEndMs = 1000;

private:
    void timerCallback() override;
    void deleteTheViewsGoing();

    /** Deletes a view that is quiet; one whose page thread still waits for
        the message thread (which no longer runs, the program ending) is left
        to the end of the process, rather than waited for for ever. */
    static void letGo (std::unique_ptr<PageView> view);

    struct Closing
    {
        std::unique_ptr<PageView> view;
        juce::uint32 closedAt;
    };

    std::vector<Closing> views;
    std::vector<std::unique_ptr<PageView>> going;   // deleted by the message posted for them
    std::vector<std::function<void()>> whenEmpty;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ClosingPageViews)
    JUCE_DECLARE_NON_COPYABLE (ClosingPageViews)
};
