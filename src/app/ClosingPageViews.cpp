/*
 * Retires closed page views in two stages. Adding a view starts a 20 ms timer, whose ticks move
 * finished views from one list to a second. A posted message then empties that second list and,
 * once both are empty, runs the waiting callbacks.
 */
#include "app/ClosingPageViews.h"

ClosingPageViews::~ClosingPageViews()
{
    stopTimer();

    for (auto& view : going)
        letGo (std::move (view));

    for (auto& closing : views)
        letGo (std::move (closing.view));
}

void ClosingPageViews::letGo (std::unique_ptr<PageView> view)
{
    // Each view gets its own limit: 1000 ms in 5 ms steps is 200 sleeps.
    for (int waited = 0; ! view->isQuiet() && waited < longestWaitAtTheEndMs; waited += 5)
        juce::Thread::sleep (5);

    if (! view->isQuiet())
        [[maybe_unused]] auto* leftToTheEnd = view.release();
}

void ClosingPageViews::add (std::unique_ptr<PageView> view)
{
    if (view == nullptr)
        return;

    view->startClosing();
    views.push_back ({ std::move (view), juce::Time::getMillisecondCounter() });
    startTimer (20);
}

void ClosingPageViews::callWhenEmpty (std::function<void()> callback)
{
    if (callback == nullptr)
        return;

    if (isEmpty())
        callback();
    else
        whenEmpty.push_back (std::move (callback));
}

void ClosingPageViews::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    // Read before the loop adds more: views left from an earlier tick mean their message is still
    // pending and will delete the new ones too.
    const bool deletionPosted = ! going.empty();

    for (auto i = views.begin(); i != views.end();)
    {
        // Unsigned subtraction survives the counter's wrap: closed at 4294967290, now 10, gives 16
        // ms.
        const bool processGone = i->view->hasPageProcessExited() || now - i->closedAt >= longestWaitForTheProcessMs;

        if (i->view->isQuiet() && processGone)
        {
            going.push_back (std::move (i->view));
            i = views.erase (i);
        }
        else
        {
            ++i;
        }
    }

    if (views.empty())
        stopTimer();

    // Behind whatever the views posted themselves before they closed.
    if (! going.empty() && ! deletionPosted)
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<ClosingPageViews> (this)] {
            if (auto* closingViews = weakThis.get())
                closingViews->deleteTheViewsGoing();
        });
}

void ClosingPageViews::deleteTheViewsGoing()
{
    going.clear();

    if (! isEmpty())
        return;

    // Moved out first, so a callback can register another without changing the list being walked.
    auto callbacks = std::move (whenEmpty);
    whenEmpty.clear();

    for (auto& callback : callbacks)
        callback();
}
