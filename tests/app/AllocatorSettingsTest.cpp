#include "app/AllocatorSettings.h"

#include <gtest/gtest.h>
#include <mimalloc.h>

#include <dlfcn.h>

TEST (AllocatorSettings, FreedMemoryStaysWithTheProgramForAWhileWithoutAnyoneAsking)
{
    // Nothing in this program calls the settings: a program built on the
    // application gets them as it loads. Looked up by name, since a
    // sanitizer build has the sanitizer's allocator instead.
    using OptionGetter = long (*) (mi_option_t);
    const auto get = reinterpret_cast<OptionGetter> (dlsym (RTLD_DEFAULT, "mi_option_get"));

    if (get == nullptr)
        GTEST_SKIP() << "this build allocates without mimalloc";

    EXPECT_EQ (get (mi_option_decommit_delay), AllocatorSettings::decommitDelayMs);
}
