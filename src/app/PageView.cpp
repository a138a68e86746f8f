#include "app/PageView.h"

namespace
{
const juce::String lastPageAddress ("data:text/plain,");
}

PageView::PageView() : juce::WebBrowserComponent (Options {})
{
}

void PageView::showPage (const juce::String& address)
{
    // A page asked for after the last one would send events after it.
    if (! closing)
        goToURL (address);
}

void PageView::startClosing()
{
    if (closing)
        return;

    closing = true;
    setVisible (false);

    if (getNumChildComponents() == 0)
        lastPageCame = true;
    else
        goToURL (lastPageAddress);
}

void PageView::pageFinishedLoading (const juce::String& address)
{
    if (closing && address == lastPageAddress)
        lastPageCame = true;
}

bool PageView::pageLoadHadNetworkError (const juce::String&)
{
    return ! closing;
}
