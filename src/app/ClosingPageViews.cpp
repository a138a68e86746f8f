#include "app/ClosingPageViews.h"

ClosingPageViews::~ClosingPageViews()
{
    stopTimer();
    views.clear();
}

void ClosingPageViews::add (std::unique_ptr<PageView> view)
{
    if (view == nullptr)
        return;

    view->startClosing();
    views.push_back ({ std::move (view), juce::Time::getMillisecondCounter() + longestWaitMs });
    startTimer (20);
}

void ClosingPageViews::callWhenEmpty (std::function<void()> callback)
{
    if (callback == nullptr)
        return;

    if (views.empty())
        callback();
    else
        whenEmpty.push_back (std::move (callback));
}

void ClosingPageViews::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    std::vector<std::unique_ptr<PageView>> going;

    for (auto i = views.begin(); i != views.end();)
    {
        if (i->view->hasLastPageCome() || (juce::int32) (now - i->deadline) >= 0)
        {
            going.push_back (std::move (i->view));
            i = views.erase (i);
        }
        else
        {
            ++i;
        }
    }

    going.clear();

    if (! views.empty())
        return;

    stopTimer();
    auto callbacks = std::move (whenEmpty);
    whenEmpty.clear();

    for (auto& callback : callbacks)
        callback();
}
