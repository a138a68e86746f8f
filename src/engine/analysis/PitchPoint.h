#pragma once

/** One point of a segment's pitch track: samples from the segment's start, and Hz. */
struct PitchPoint
{
    float offset = 0.0f;
    float frequency = 0.0f;
};
