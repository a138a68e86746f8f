#include "app/PageView.h"

#include "app/PageViewProcess.h"

std::unique_ptr<PageView> PageView::make()
{
    auto pipes = PageViewPipes::make();

    if (pipes == nullptr)
        return nullptr;

    // The view starts its page process; see PageViewProcess.
    std::unique_ptr<PageView> view;
    PageViewProcess::startHoldingBackTermination ([&] { view.reset (new PageView (std::move (pipes))); });
    return view;
}

PageView::PageView (std::unique_ptr<PageViewPipes> pipes)
    : PageViewPipes::Owner (std::move (pipes)),
      juce::WebBrowserComponent (Options {})
{
    endHandout();

    // The framework shows the page process's window as the view's one child,
    // once its page thread runs, and takes it away when that thread stops.
    pageThreadRuns = getNumChildComponents() > 0;

    if (pageThreadRuns)
        startTimer (100);
}

PageView::~PageView()
{
    stopTimer();

    // The framework tells the page process to quit, which has ended already.
    holdBackBrokenPipes();
}

bool PageView::hasPageProcess() const
{
    return pageThreadRuns && ! hasPageProcessEnded();
}

void PageView::showPage (const juce::String& address)
{
    if (! closing && pageThreadRuns)
        goToURL (address);
}

void PageView::startClosing()
{
    if (closing)
        return;

    closing = true;
    stopTimer();
    setVisible (false);
    getPipes().cutOff();

    // The framework's view answers the display's news of the page's window
    // with messages to itself, which must not come once it has gone: its
    // page window is no longer its own.
    for (auto* child : getChildren())
        if (auto* pageWindow = dynamic_cast<juce::XEmbedComponent*> (child))
            pageWindow->removeClient();
}

bool PageView::isQuiet() const
{
    return closing && (! pageThreadRuns || getPipes().isQuiet());
}

bool PageView::hasPageProcessEnded() const
{
    return getPipes().hasPageProcessEnded();
}

bool PageView::hasPageProcessExited() const
{
    return ! pageThreadRuns || getPipes().hasPageProcessExited();
}

pid_t PageView::getPageProcess() const
{
    return getPipes().getPageProcess();
}

bool PageView::pageLoadHadNetworkError (const juce::String&)
{
    return ! closing;
}

void PageView::timerCallback()
{
    if (! hasPageProcessEnded())
        return;

    stopTimer();

    if (onPageProcessEnded != nullptr)
        onPageProcessEnded();
}
