#pragma once

#include "app/PageView.h"

#include <functional>
#include <memory>
#include <vector>

/**
    The help and about pages' views on their way out: each closed view is off
    the window and closing (PageView::startClosing), and is deleted once its
    last page has come, so that no page event can be on its way to it. A page
    process that never answers sends nothing either: its view goes after ten
    seconds. The views are looked at between the message loop's rounds
    (never from inside a page event's handling), and nothing here waits: the
    program goes on while they close, and its page thread and page process
    end with each deletion.

    Message thread only.
*/
class ClosingPageViews : private juce::Timer
{
public:
    ClosingPageViews() = default;

    /** Deletes the views still closing, come or not. */
    ~ClosingPageViews() override;

    /** Takes a view that has started closing. */
    void add (std::unique_ptr<PageView> view);

    bool isEmpty() const noexcept { return views.empty(); }

    /** Calls back once every view has gone: at once when none is closing. */
    void callWhenEmpty (std::function<void()> callback);

    /** How long a view may wait for its last page. */
    static constexpr juce::uint32 longestWaitMs = 10000;

private:
    void timerCallback() override;

    struct Closing
    {
        std::unique_ptr<PageView> view;
        juce::uint32 deadline;
    };

    std::vector<Closing> views;
    std::vector<std::function<void()>> whenEmpty;

    JUCE_DECLARE_NON_COPYABLE (ClosingPageViews)
};
