#pragma once

/**
    How the program's allocator (mimalloc, linked into every program built on
    the application) hands memory back to the system.

    By default it gives back pages a few milliseconds after they were freed.
    Opening or emptying a large project frees and allocates hundreds of
    megabytes in quick succession; on a busy machine, where the program is
    often waiting for a core, those milliseconds pass between its own steps,
    and memory given back is faulted in again (zeroed by the system) moments
    later. Freed memory therefore stays with the program until it has been
    unused for a few seconds.

    The settings are applied as the program loads, before any of its code
    runs. A setting given in the environment (MIMALLOC_DECOMMIT_DELAY, or its
    older name MIMALLOC_RESET_DELAY) is left as given. In builds without the
    allocator (the sanitizer builds) nothing happens.
*/
namespace AllocatorSettings
{
/** How long freed memory stays with the program, in milliseconds. */
constexpr long decommitDelayMs = 10000;

/** Applies the settings (again); the program does it once as it loads. */
void apply();

} // namespace AllocatorSettings
