#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A part of the interface that shows texts from the translation table and
    lives on across a change of the interface language (windows, panels,
    buttons, tooltips made once): updateTexts() shows its texts again in the
    current language. Texts made each time they are shown (menus, alerts,
    painted labels) need none of this.

    The language switch tells every such component of every window on the
    desktop (updateAllWindows); an owner tells the ones it keeps out of any
    window itself.

    Message thread only.
*/
class TranslatedTexts
{
public:
    virtual ~TranslatedTexts() = default;

    /** Sets the texts again through the translation table. */
    virtual void updateTexts() = 0;

    /** Calls updateTexts() on the component and every component inside it
        that is a TranslatedTexts, outer ones first. A component may rebuild
        its children while it does so: the ones gone by then are skipped. */
    static void updateAllIn (juce::Component& root);

    /** updateAllIn for every window on the desktop, shown or hidden. */
    static void updateAllWindows();
};
