/*
 * Looks pictures up by scanning the generated lists, in which one index stands for one picture.
 * getResource compares hashes, so any copy of a name's text will do; getSourceFileName compares
 * addresses and needs a pointer taken from resourceNames itself.
 */
#include "app/EmbeddedImages.h"

#include <cstdint>

namespace EmbeddedImages
{
namespace
{
uint32_t hashName (const char* text)
{
    // Unsigned, so long names wrap around; "ab" gives 31 * 97 + 98 = 3105.
    uint32_t hash = 0;

    // Each byte counts as a signed char, as the lookup has always hashed them.
    for (; *text != 0; ++text)
        hash = 31u * hash + (uint32_t) (int32_t) (signed char) *text;

    return hash;
}
} // namespace

const char* getResource (const char* resourceName, int& dataSizeInBytes)
{
    // Cleared first, so both null returns report 0 bytes.
    dataSizeInBytes = 0;

    if (resourceName == nullptr || *resourceName == 0)
        return nullptr;

    const auto hash = hashName (resourceName);

    for (int i = 0; i < resourceCount; ++i)
    {
        if (hashName (resourceNames[i]) == hash)
        {
            dataSizeInBytes = resourceSizes[i];
            return resourceData[i];
        }
    }

    return nullptr;
}

const char* getSourceFileName (const char* resourceName)
{
    for (int i = 0; i < resourceCount; ++i)
        if (resourceNames[i] == resourceName)
            return sourceFileNames[i];

    return nullptr;
}
} // namespace EmbeddedImages
