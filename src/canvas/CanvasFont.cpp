/*
 * Picks the label typeface on first use and keeps it for the rest of the run; the accessors read
 * one cached name and style pair, so the label font and the reported names agree.
 */
#include "canvas/CanvasFont.h"

namespace
{
struct Face
{
    juce::String name, style;
};

const Face& chosenFace()
{
    static const Face face = []
    {
        const auto families = juce::Font::findAllTypefaceNames();

        // Narrow faces first: the labels sit in boxes sized for a narrow face.
        const Face preferred[] = {
            { "DejaVu Sans", "Condensed" },
            { "Liberation Sans Narrow", "Regular" },
            { "Liberation Sans", "Regular" },
            { "DejaVu Sans", "Book" },
        };

        // Family and style must both be installed, since a family can be present without its
        // condensed cut; the first full match wins.
        for (auto& candidate : preferred)
            if (families.contains (candidate.name)
                && juce::Font::findAllTypefaceStyles (candidate.name).contains (candidate.style))
                return candidate;

        return Face { juce::Font::getDefaultSansSerifFontName(), juce::Font::getDefaultStyle() };
    }();

    return face;
}
} // namespace

const juce::String& CanvasFont::getTypefaceName()  { return chosenFace().name; }
const juce::String& CanvasFont::getTypefaceStyle() { return chosenFace().style; }

juce::Font CanvasFont::getLabelFont()
{
    return juce::Font (getTypefaceName(), getTypefaceStyle(), 18.0f);
}
