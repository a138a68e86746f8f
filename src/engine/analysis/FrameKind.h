#pragma once

/**
    The kind of an analysis frame and of a segment, kept as a plain int.
    Unclassified is the kind of a frame before its features are computed;
    no frame keeps it.
*/
namespace FrameKind
{
enum : int
{
    silent = 0,
    onset = 1,
    noisy = 2,
    tonal = 3,
    unclassified = 4
};
} // namespace FrameKind
