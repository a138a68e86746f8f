#pragma once

#include "model/Identifiers.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

/**
    A curve given by points: an ordered list of (x, y) pairs with value lookup by
    interpolation, point editing, change messages, weak references and storage
    as "Point" children of a value-tree node.

    Two kinds exist: Envelope<double, double> (x a time, y a value: gesture pitch
    and amplitude, plug-in parameter curves) and Envelope<int, double> (x a
    sample index, y a frequency in Hz: the detected pitch of an analysed sound).

    Envelopes are edited on the message thread and read on the audio thread, so
    every access to the points goes through the envelope's own re-entrant lock
    (getPoints() alone does not lock, and is for the message thread only).
    Change messages are asynchronous.

    Interpolation modes: 0 step (a point's y holds until the next point),
    1 linear, 2 cubic; any other value behaves as 1.
*/
template <typename X, typename Y>
class Envelope : public juce::ChangeBroadcaster
{
    static_assert ((std::is_same_v<X, double> || std::is_same_v<X, int>) && std::is_same_v<Y, double>,
                   "Envelope exists as <double, double> and <int, double> only");

public:
    struct Point
    {
        X x;
        Y y;
    };

    using PointArray = juce::Array<Point>;

    /** Creates an empty envelope with the given interpolation mode. */
    explicit Envelope (int interpolationMode = 1) : interpolation (interpolationMode) {}

    /** Copies the points and the mode; the copy has no listeners and no weak references. */
    Envelope (const Envelope& other)
        : juce::ChangeBroadcaster(),
          points (other.copyPoints()),
          interpolation (other.getInterpolation())
    {
    }

    /** Replaces the points and the mode; listeners and weak references stay. */
    Envelope& operator= (const Envelope& other)
    {
        if (&other != this)
        {
            auto newPoints = other.copyPoints();
            const int newMode = other.getInterpolation();

            const juce::ScopedLock sl (lock);
            points.swapWith (newPoints);
            interpolation = newMode;
        }

        return *this;
    }

    /** Rescaling conversion (sample-index envelopes only): each point becomes
        (xScale·x truncated towards zero, yMin + (yMax − yMin)·y), in order; the
        mode is the source's. */
    template <typename T = X, std::enable_if_t<std::is_same_v<T, int>, int> = 0>
    Envelope (const Envelope<double, double>& source, int xScale, double yMin, double yMax)
        : interpolation (source.getInterpolation())
    {
        for (auto& p : source.copyPoints())
            addPoint (truncateToInt ((double) xScale * p.x), yMin + (yMax - yMin) * p.y);
    }

    /** Simplifying copy: starts from the source's end points and keeps adding the
        source point that the copy misses most, until no point deviates by more
        than tolerance × (the source's value span). */
    Envelope (const Envelope& source, double tolerance)
        : interpolation (source.getInterpolation())
    {
        const auto sourcePoints = source.copyPoints();

        if (sourcePoints.isEmpty())
            return;

        const auto range = source.getValueRange();
        const Y allowed = (Y) (tolerance * (range.getEnd() - range.getStart()));

        addPoint (sourcePoints.getFirst().x, sourcePoints.getFirst().y);
        addPoint (sourcePoints.getLast().x, sourcePoints.getLast().y);

        // Each added point normally reproduces its own value, so this ends after
        // at most one round per source point; the bound also covers sources with
        // several points at one x, where that does not hold.
        for (int round = 0; round < sourcePoints.size(); ++round)
        {
            Y largest = 0;
            int worst = -1;

            for (int i = 0; i < sourcePoints.size(); ++i)
            {
                const auto& p = sourcePoints.getReference (i);
                const Y deviation = std::abs (getValueAt (p.x) - p.y);

                if (deviation > largest)
                {
                    largest = deviation;
                    worst = i;
                }
            }

            if (worst < 0 || ! (largest > allowed))
                break;

            addPoint (sourcePoints.getReference (worst).x, sourcePoints.getReference (worst).y);
        }
    }

    ~Envelope() override
    {
        masterReference.clear();
    }

    //==============================================================================
    /** Inserts a point before the first point with a strictly greater x (so after
        every point with the same x) and returns its index. No change message. */
    int addPoint (X x, Y y)
    {
        const juce::ScopedLock sl (lock);

        int index = 0;
        const int size = points.size();

        while (index < size && ! (x < points.getReference (index).x))
            ++index;

        points.insert (index, { x, y });
        return index;
    }

    /** Moves one point. An inner point's x stays strictly between its neighbours'
        (by the x type's epsilon); the end points keep their x. Invalid indices
        change nothing. Always sends a change message. */
    void movePoint (int index, X x, Y y)
    {
        {
            const juce::ScopedLock sl (lock);

            if ((unsigned int) index < (unsigned int) points.size())
            {
                auto& p = points.getReference (index);
                const int last = points.size() - 1;

                if (index > 0 && index < last)
                {
                    constexpr X eps = std::numeric_limits<X>::epsilon();

                    if (! isNaN (x))
                    {
                        x = std::min (x, (X) (points.getReference (index + 1).x - eps));
                        x = std::max (x, (X) (points.getReference (index - 1).x + eps));
                        p.x = x;
                    }
                }

                p.y = y;
            }
        }

        sendChangeMessage();
    }

    /** Removes an inner point; the end points cannot be removed. Always sends a
        change message. */
    void removePoint (int index)
    {
        {
            const juce::ScopedLock sl (lock);

            if (index > 0 && index < points.size() - 1)
                points.remove (index);
        }

        sendChangeMessage();
    }

    /** Removes every point. */
    void clear()
    {
        {
            const juce::ScopedLock sl (lock);
            points.clearQuick();
        }

        sendChangeMessage();
    }

    /** Replaces the points by the source's, with each y passed through mapValue. */
    void setPointsFrom (const Envelope& source, std::function<Y (Y)> mapValue)
    {
        auto sourcePoints = source.copyPoints();

        {
            const juce::ScopedLock sl (lock);
            points.clearQuick();

            for (auto& p : sourcePoints)
                points.add ({ p.x, mapValue != nullptr ? mapValue (p.y) : p.y });
        }

        sendChangeMessage();
    }

    /** The points, without locking: for reading on the message thread only. */
    const PointArray& getPoints() const noexcept { return points; }

    /** The number of points. */
    int size() const
    {
        const juce::ScopedLock sl (lock);
        return points.size();
    }

    //==============================================================================
    /** The interpolated value at x; 20 when the envelope has no points. */
    Y getValueAt (X x) const
    {
        const juce::ScopedLock sl (lock);
        return valueAtWhileLocked (x);
    }

    /** The audio thread's form of getValueAt(): it never waits. When an edit on
        the message thread holds the points at this moment it answers false and
        leaves result alone, and the caller keeps what it had. */
    bool tryGetValueAt (X x, Y& result) const
    {
        const juce::ScopedTryLock sl (lock);

        if (! sl.isLocked())
            return false;

        result = valueAtWhileLocked (x);
        return true;
    }

    /** The lock that guards the points, for a caller that needs several
        operations to see the same points. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** The x of the last point; 0 when empty. */
    X getLastX() const
    {
        const juce::ScopedLock sl (lock);
        return points.isEmpty() ? X() : points.getLast().x;
    }

    /** The smallest and largest y over all points; (0, 0) when empty. */
    juce::Range<Y> getValueRange() const
    {
        const juce::ScopedLock sl (lock);

        if (points.isEmpty())
            return {};

        Y lowest = points.getReference (0).y;
        Y highest = lowest;

        for (auto& p : points)
        {
            lowest = std::min (lowest, p.y);
            highest = std::max (highest, p.y);
        }

        return { lowest, highest };
    }

    void setInterpolation (int newMode)
    {
        const juce::ScopedLock sl (lock);
        interpolation = newMode;
    }

    int getInterpolation() const
    {
        const juce::ScopedLock sl (lock);
        return interpolation;
    }

    //==============================================================================
    /** Stores the points as the children of parent: existing children get "time"
        and "value" set, missing ones are appended as "Point" nodes, surplus ones
        are removed, all through the undo manager. No change message. */
    void writeToValueTree (juce::ValueTree& parent, juce::UndoManager* undoManager)
    {
        const bool wasWriting = writingToTree;
        writingToTree = true;

        // Written from a copy: the tree's listeners run while it is written, and
        // the audio thread must not wait for them to read the points.
        {
            const auto copy = copyPoints();
            const int size = copy.size();

            for (int i = 0; i < size; ++i)
            {
                const auto& p = copy.getReference (i);

                if (i < parent.getNumChildren())
                {
                    auto child = parent.getChild (i);
                    child.setProperty (IDs::time, p.x, undoManager);
                    child.setProperty (IDs::value, p.y, undoManager);
                }
                else
                {
                    juce::ValueTree child (IDs::Point);
                    child.setProperty (IDs::time, p.x, nullptr);
                    child.setProperty (IDs::value, p.y, nullptr);
                    parent.appendChild (child, undoManager);
                }
            }

            while (parent.getNumChildren() > size)
                parent.removeChild (size, undoManager);
        }

        writingToTree = wasWriting;
    }

    /** Loads the points from the children of parent, in child order, whatever
        their type ("time" and "value", 0 when missing or not a finite number).
        Does nothing while this envelope is writing to a tree; returns whether it
        read. */
    bool readFromValueTree (const juce::ValueTree& parent)
    {
        if (writingToTree)
            return false;

        {
            // Read into a new list first, so that the lock is held for the swap only.
            PointArray newPoints;
            const int count = parent.getNumChildren();
            newPoints.ensureStorageAllocated (count);

            for (int i = 0; i < count; ++i)
            {
                const auto child = parent.getChild (i);
                newPoints.add ({ readX (child[IDs::time]), finiteOrZero ((double) child[IDs::value]) });
            }

            const juce::ScopedLock sl (lock);
            points.swapWith (newPoints);
        }

        sendChangeMessage();
        return true;
    }

private:
    // The lookup itself; the caller holds the lock.
    Y valueAtWhileLocked (X x) const
    {
        const int size = points.size();

        if (size == 0)
            return (Y) 20;

        const auto& first = points.getReference (0);
        const auto& last = points.getReference (size - 1);

        if (x <= first.x)
            return first.y;

        if (x >= last.x)
            return last.y;

        // The first pair of neighbours with x0 <= x < x1: where several points
        // share an x, the segment starts at the last of them.
        int i = 0;

        while (i < size - 1 && ! (points.getReference (i).x <= x && x < points.getReference (i + 1).x))
            ++i;

        if (i >= size - 1)
            return last.y; // only reachable with an x that compares with nothing (NaN)

        const auto& p0 = points.getReference (i);
        const auto& p1 = points.getReference (i + 1);

        if (interpolation == 0)
            return p0.y;

        const double width = (double) (p1.x - p0.x);
        const double offset = (double) (x - p0.x);

        if (interpolation != 2)
            return p0.y + offset * (p1.y - p0.y) / width;

        const double t = offset / width;
        const double d = p1.y - p0.y;
        const double s = d / width;
        const double sL = i > 0 ? slope (points.getReference (i - 1), p0) : 0.0;
        const double sR = i + 2 < size ? slope (p1, points.getReference (i + 2)) : 0.0;
        const double m0 = tangent (sL, s);
        const double m1 = tangent (s, sR);

        return p0.y + m0 * t + (3.0 * d - 2.0 * m0 - m1) * t * t + (m0 + m1 - 2.0 * d) * t * t * t;
    }

    template <typename, typename>
    friend class Envelope;

    PointArray copyPoints() const
    {
        const juce::ScopedLock sl (lock);
        return points;
    }

    template <typename Value>
    static bool isNaN (Value v) noexcept
    {
        if constexpr (std::is_floating_point_v<Value>)
            return std::isnan (v);
        else
            return false;
    }

    static double finiteOrZero (double v) noexcept { return std::isfinite (v) ? v : 0.0; }

    static int truncateToInt (double v) noexcept
    {
        if (! std::isfinite (v))
            return 0;

        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                   (double) std::numeric_limits<int>::max(), v);
    }

    static X readX (const juce::var& v)
    {
        if constexpr (std::is_same_v<X, int>)
            return truncateToInt ((double) v);
        else
            return finiteOrZero ((double) v);
    }

    /** Slope between two points; a vertical step counts as infinitely steep. */
    static double slope (const Point& a, const Point& b) noexcept
    {
        const double dy = b.y - a.y;
        const double dx = (double) (b.x - a.x);

        if (dx > 0.0)
            return dy / dx;

        return dy == 0.0 ? 0.0 : std::copysign (std::numeric_limits<double>::infinity(), dy);
    }

    /** The tangent at a point between segments of slopes a and b: flat where the
        curve turns, else their mean limited to [-1, 1]. */
    static double tangent (double a, double b) noexcept
    {
        if (! (a * b > 0.0))
            return 0.0;

        return juce::jlimit (-1.0, 1.0, (a + b) / 2.0);
    }

    PointArray points;
    int interpolation = 1;
    juce::CriticalSection lock;
    bool writingToTree = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Envelope)
};
