#pragma once

#include <algorithm>

/**
    The time axis of the canvases: a piece lies between 0 and 3600 seconds.
    Gestures loaded from a file are brought inside it, edits stop at its ends,
    and playback and rendering never go past its end.
*/
namespace TimeLimits
{
    constexpr double pieceSeconds = 3600.0;

    /** The part of a shift by delta seconds that something spanning start to
        end (a gesture, or gestures moving together) can make without leaving
        the axis: it stops at 0 and at the end, keeping its length. What
        already lies past an end is never pushed further out, nor pulled in. */
    inline double shiftWithinAxis (double delta, double start, double end) noexcept
    {
        const double earliest = std::min (-start, 0.0);
        const double latest = std::max (pieceSeconds - end, 0.0);

        if (! (delta == delta))
            return 0.0;

        return std::clamp (delta, earliest, latest);
    }
}
