#include "pluginhost/ToggleImages.h"

#include "app/EmbeddedImages.h"

namespace ToggleImages
{
juce::Image get (const juce::String& fileName)
{
    int size = 0;
    const auto resourceName = fileName.replaceCharacter ('.', '_');

    if (auto* data = EmbeddedImages::getResource (resourceName.toRawUTF8(), size))
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

void draw (juce::Graphics& g, const juce::String& fileName, juce::Rectangle<float> area)
{
    g.drawImage (get (fileName), area, juce::RectanglePlacement::stretchToFit, false);
}
} // namespace ToggleImages
