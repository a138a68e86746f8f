#pragma once

#include <memory>

#include <sys/types.h>

/**
    The pipes of one help or about page view, and the only way in which the
    view's page thread may stop handling page events.

    The framework's view makes three pipes as it is made: two to its page
    process (the view's end of each stays with the view, the other end goes
    to the process) and one on which the view asks its page thread to stop.
    It never closes the view's four ends, and its page process inherits every
    descriptor the program has open; where a pipe cannot be made, it goes on
    with whatever the array held and closes that. So the pipes are made here
    first, all at once, before the view is (make: none when the program has
    run out of descriptors, and no view is made), and the framework is handed
    these while the view is made (Handout). The view's ends are closed when
    this goes, which is after the view; the page process gets its two ends
    and the standard descriptors, nothing else.

    The framework's page thread hands each page event to the message thread
    and waits until it has been handled; the view's deletion stops that thread
    and waits for it. An event that comes just before the deletion would have
    the two threads wait for each other for ever, and so would every event
    once the application has begun to quit (the framework then drops it).
    cutOff() ends that: from then on the page thread reads no more page
    events and stops, and once it has seen that (isQuiet) it waits for
    nothing: the view may go.

    A page process that has ended (crashed, or killed) is noticed by the page
    thread as its pipe ends (hasPageProcessEnded), and its view goes without
    waiting for it.

    Made and deleted on the message thread; the page thread reaches the
    shared state through onPageThreadRead and notePipeEnded (PageViewThread),
    lock-free.
*/
class PageViewPipes
{
public:
    /** The pipes of a new view; none when they cannot be made (errno says
        why), in which case nothing was opened. */
    static std::unique_ptr<PageViewPipes> make();

    /** Closes every end the view kept, and whatever was not handed out. */
    ~PageViewPipes();

    /** While one lives, pipe() on this thread takes this view's pipes, in
        order, and fork() on this thread gives the new process only its own
        ends and the standard descriptors. */
    class Handout
    {
    public:
        explicit Handout (PageViewPipes& pipes);
        ~Handout();

        Handout (const Handout&) = delete;
        Handout& operator= (const Handout&) = delete;
    };

    /** The page thread reads no more page events and is asked to stop, and
        the page process to end. */
    void cutOff();

    /** Whether the page thread has seen the cut-off: it handles no page event
        and waits for nothing any more. */
    bool isQuiet() const noexcept;

    /** Whether the page process's pipe has reached its end. */
    bool hasPageProcessEnded() const noexcept;

    /** The page process, once it is started; 0 before. */
    pid_t getPageProcess() const noexcept;

    /** Whether the page process has exited (it is not waited for: the
        framework does that); true when none was started. */
    bool hasPageProcessExited() const noexcept;

    //==============================================================================
    /** What the page thread's read of a descriptor is to do. */
    enum class ReadAnswer
    {
        pass,      // read it
        nothingYet // the page events of a cut-off view: read nothing
    };

    /** Called on the page thread before each read: notes that the thread has
        seen the cut-off of its view. */
    static ReadAnswer onPageThreadRead (int descriptor) noexcept;

    /** Called on the page thread when a pipe it reads has reached its end. */
    static void notePipeEnded (int descriptor) noexcept;

    /** How many views' pipes can be open at once. */
    static constexpr int maxViews = 32;

    /** A view's first base: holds its pipes from before the framework's view
        is made (handing them out meanwhile) until after it has gone. */
    class Owner
    {
    protected:
        explicit Owner (std::unique_ptr<PageViewPipes> pipesToHandOut);
        ~Owner();

        /** The framework's view has been made: pipe() and fork() are the
            system's again. */
        void endHandout();

        /** From now until this goes, a write to a page process that has gone
            fails on this thread instead of ending the program (the view
            says goodbye to its page process as it goes). */
        void holdBackBrokenPipes();

        PageViewPipes& getPipes() const noexcept { return *pipes; }

    private:
        std::unique_ptr<PageViewPipes> pipes;
        std::unique_ptr<Handout> handout;
        bool holdingBackBrokenPipes = false, brokenPipeWasHeldBack = false;
    };

    PageViewPipes (const PageViewPipes&) = delete;
    PageViewPipes& operator= (const PageViewPipes&) = delete;

private:
    PageViewPipes (int slot, const int (&ends)[3][2]);

    friend struct PageViewPipesAccess;

    int slot;
    int ends[3][2];        // in the framework's order: events in, commands out, stop requests
    int handedOut = 0;     // how many of the three pipes the framework has taken
};
