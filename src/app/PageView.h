#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/**
    The help and about pages' view.

    The framework's view runs its page in a process of its own and hands each
    page event from a thread of its own to the message thread, holding that
    thread until the event is handled; deleting the view stops that thread and
    waits for it. So an event that comes just before the deletion would leave
    both threads waiting for each other for ever. The page process handles
    requests in order and sends nothing once a page has come: before it goes,
    the view asks for a last page of its own (startClosing), and it may be
    deleted once that page has come (hasLastPageCome). ClosingPageViews does
    that without holding up the message thread.

    Message thread only.
*/
class PageView : public juce::WebBrowserComponent
{
public:
    PageView();

    /** Shows the page at the address, unless the view is closing. */
    void showPage (const juce::String& address);

    /** Hides the view and asks for the last page. Without a page process (the
        web view is not available, or its process did not start) nothing will
        come, and the view may go at once. */
    void startClosing();

    bool hasLastPageCome() const noexcept { return lastPageCame; }

    void pageFinishedLoading (const juce::String& address) override;

    /** The framework would load a page with the error's text: not after the last page. */
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;

private:
    bool closing = false;
    bool lastPageCame = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageView)
};
