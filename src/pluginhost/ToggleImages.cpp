#include "pluginhost/ToggleImages.h"

namespace ToggleImages
{
namespace
{
constexpr int size = 64;

juce::Image drawEye (bool open)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const juce::Colour ink (0xffd8d8d8);

    juce::Path lids;
    lids.startNewSubPath (4.0f, 32.0f);
    lids.quadraticTo (32.0f, open ? 6.0f : 20.0f, 60.0f, 32.0f);
    lids.quadraticTo (32.0f, open ? 58.0f : 44.0f, 4.0f, 32.0f);
    lids.closeSubPath();

    if (open)
    {
        g.setColour (ink);
        g.strokePath (lids, juce::PathStrokeType (4.0f));
        g.fillEllipse (22.0f, 22.0f, 20.0f, 20.0f);
        g.setColour (juce::Colours::black);
        g.fillEllipse (28.0f, 28.0f, 8.0f, 8.0f);
    }
    else
    {
        g.setColour (ink.withAlpha (0.6f));
        g.strokePath (lids, juce::PathStrokeType (4.0f));
        g.setColour (juce::Colour (0xffe04030));
        g.drawLine (10.0f, 54.0f, 54.0f, 10.0f, 5.0f);
    }

    return image;
}

juce::Image drawLoudspeaker (bool on)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const juce::Colour ink (0xffd8d8d8);

    juce::Path body;
    body.addRectangle (6.0f, 24.0f, 12.0f, 16.0f);
    body.startNewSubPath (18.0f, 24.0f);
    body.lineTo (34.0f, 10.0f);
    body.lineTo (34.0f, 54.0f);
    body.lineTo (18.0f, 40.0f);
    body.closeSubPath();
    g.setColour (on ? ink : ink.withAlpha (0.6f));
    g.fillPath (body);

    if (on)
    {
        for (float radius : { 10.0f, 19.0f })
        {
            juce::Path wave;
            wave.addCentredArc (34.0f, 32.0f, radius, radius, 0.0f, 0.6f, juce::MathConstants<float>::pi - 0.6f, true);
            g.strokePath (wave, juce::PathStrokeType (4.0f));
        }
    }
    else
    {
        g.setColour (juce::Colour (0xffe04030));
        g.drawLine (42.0f, 22.0f, 58.0f, 42.0f, 5.0f);
        g.drawLine (42.0f, 42.0f, 58.0f, 22.0f, 5.0f);
    }

    return image;
}
} // namespace

juce::Image get (const juce::String& name)
{
    const auto hashCode = (juce::int64) name.hashCode64();

    if (auto cached = juce::ImageCache::getFromHashCode (hashCode); cached.isValid())
        return cached;

    juce::Image image;

    if (name == "EyeOpen.png" || name == "EyeClosed.png")
        image = drawEye (name == "EyeOpen.png");
    else if (name == "ToggleLoudspeakerOn.png" || name == "ToggleLoudspeakerOff.png")
        image = drawLoudspeaker (name == "ToggleLoudspeakerOn.png");

    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hashCode);

    return image;
}

void draw (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area)
{
    g.drawImage (get (name), area, juce::RectanglePlacement::stretchToFit, false);
}
} // namespace ToggleImages
