#include "app/AllocatorSettings.h"

#if QUILLTONE_MIMALLOC
 #include <mimalloc.h>
#endif

#include <cstdlib>

namespace AllocatorSettings
{
void apply()
{
#if QUILLTONE_MIMALLOC
    if (std::getenv ("MIMALLOC_DECOMMIT_DELAY") == nullptr && std::getenv ("MIMALLOC_RESET_DELAY") == nullptr)
        mi_option_set (mi_option_decommit_delay, decommitDelayMs);
#endif
}

} // namespace AllocatorSettings

// Applied while the program loads. The build makes the linker keep this file
// in every program built on the application by naming this symbol
// (src/CMakeLists.txt), though nothing else refers to it.
extern "C" const int quilltoneAllocatorSettings = (AllocatorSettings::apply(), 1);
