#pragma once

/**
    The time axis of the canvases: a piece lies between 0 and 3600 seconds.
    Gestures loaded from a file are brought inside it, and playback and
    rendering never go past its end.
*/
namespace TimeLimits
{
    constexpr double pieceSeconds = 3600.0;
}
