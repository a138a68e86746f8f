#pragma once

/*
    The program's pictures, compiled in as PNG files so that it needs no image
    files at run time. They are drawn in src/app/images (SVG sources rendered at
    build time); EmbeddedImageData.h, generated from them, declares one byte
    array and one size per picture, named after its file:

        juce::ImageCache::getFromMemory (EmbeddedImages::ButtonPlay_png,
                                         EmbeddedImages::ButtonPlay_pngSize);

    and the lists resourceNames / sourceFileNames (resourceCount entries, in byte
    order of the file names).
*/

#include "EmbeddedImageData.h"

namespace EmbeddedImages
{
/** The bytes of the picture with this resource name ("ButtonPlay_png"), and
    their count in dataSizeInBytes; null and 0 when there is no such resource.
    The name is matched by its hash alone, as resources are looked up often. */
const char* getResource (const char* resourceName, int& dataSizeInBytes);

/** The file a resource was made from ("ButtonPlay.png"), for the very text
    objects of resourceNames (compared by address); null for any other text. */
const char* getSourceFileName (const char* resourceName);
} // namespace EmbeddedImages
