#pragma once

/**
    The pitch range of the canvases, in midics: 50 Hz and 2000 Hz. The
    canvases, the automata, the main content and the project model share
    these single-precision values; nothing else spells them.
*/
namespace PitchLimits
{
    constexpr float lowestMidics = 31.349958f;
    constexpr float highestMidics = 95.213097f;
}
