/*
 * Converts display settings between a project's node and a DisplaySettings record. Reading starts
 * from the defaults and replaces a field only when the stored value is usable. Writing reads the
 * stored values back through the same helpers, compares them with the record, and touches just the
 * keys that say something else.
 */
#include "model/DisplaySettings.h"

#include <cmath>


const juce::String DisplaySettings::pitchMidics ("PitchMidics");
const juce::String DisplaySettings::pitchNames ("PitchNames");
const juce::String DisplaySettings::pitchFrequency ("PitchFrequency");

bool DisplaySettings::isPitchStyle (const juce::String& text)
{
    return text == pitchMidics || text == pitchNames || text == pitchFrequency;
}

namespace
{
/** A grid density from a stored value: usable when it is a finite number whose
    whole part is not 0; brought into [minimum, maximum]. */
bool readDensity (const juce::var& stored, float minimum, float maximum, float& result)
{
    if (stored.isVoid() || stored.toString().isEmpty())
        return false;

    const double value = stored;

    // Tested before the limits are applied: 0.9 has the whole part 0 and is refused, so the
    // caller's default stays, while 40 lines per second passes and becomes 25 below.
    if (! std::isfinite (value) || std::trunc (value) == 0.0)
        return false;

    result = (float) juce::jlimit ((double) minimum, (double) maximum, value);
    return true;
}

bool readFlag (const juce::var& stored, bool& result)
{
    if (stored.isVoid() || stored.toString().isEmpty())
        return false;

    result = (bool) stored;
    return true;
}

juce::var densityValue (float value)
{
    // A whole density goes out as an int, so 12.0f is stored as 12 without a decimal part; 2.5f
    // stays a double.
    if (value == std::trunc (value))
        return (int) value;

    return (double) value;
}
} // namespace

DisplaySettings readDisplaySettings (const juce::ValueTree& node)
{
    DisplaySettings settings;

    readDensity (node[DisplaySettings::vertLinesPerSecKey], DisplaySettings::minLinesPerSec,
                 DisplaySettings::maxLinesPerSec, settings.vertLinesPerSec);
    readDensity (node[DisplaySettings::horizLinesPerOctKey], DisplaySettings::minLinesPerOct,
                 DisplaySettings::maxLinesPerOct, settings.horizLinesPerOct);

    const auto style = node[DisplaySettings::pitchStyleKey].toString();

    if (style.isNotEmpty())
        settings.pitchStyle = style;

    readFlag (node[DisplaySettings::onlyPitchCurvesAreDisplayedKey], settings.onlyPitchCurvesAreDisplayed);

    // Without a usable stored flag the three grid flags keep their defaults.
    if (readFlag (node[DisplaySettings::shouldShowGridKey], settings.shouldShowGrid))
        settings.gridFlag1 = settings.gridFlag2 = settings.shouldShowGrid;

    return settings;
}

int writeDisplaySettings (juce::ValueTree& node, const DisplaySettings& settings)
{
    int written = 0;

    auto write = [&] (const juce::Identifier& key, const juce::var& value, bool storedSaysIt)
    {
        // A key the node lacks is not added, so a node with none of the five keys stays as it is
        // and the count is 0.
        if (! node.hasProperty (key) || storedSaysIt)
            return;

        node.setProperty (key, value, nullptr);
        ++written;
    };

    float density = 0.0f;
    bool flag = false;

    // The wide limits keep the stored number as it is for the comparison. With the panel's limits
    // a stored 100 would read as 25, seem equal to a record of 25, and stay in the node.
    write (DisplaySettings::vertLinesPerSecKey, densityValue (settings.vertLinesPerSec),
           readDensity (node[DisplaySettings::vertLinesPerSecKey], -1.0e9f, 1.0e9f, density)
               && density == settings.vertLinesPerSec);
    write (DisplaySettings::horizLinesPerOctKey, densityValue (settings.horizLinesPerOct),
           readDensity (node[DisplaySettings::horizLinesPerOctKey], -1.0e9f, 1.0e9f, density)
               && density == settings.horizLinesPerOct);
    write (DisplaySettings::pitchStyleKey, settings.pitchStyle,
           node[DisplaySettings::pitchStyleKey].toString() == settings.pitchStyle);
    write (DisplaySettings::onlyPitchCurvesAreDisplayedKey, settings.onlyPitchCurvesAreDisplayed,
           readFlag (node[DisplaySettings::onlyPitchCurvesAreDisplayedKey], flag)
               && flag == settings.onlyPitchCurvesAreDisplayed);
    write (DisplaySettings::shouldShowGridKey, settings.shouldShowGrid,
           readFlag (node[DisplaySettings::shouldShowGridKey], flag) && flag == settings.shouldShowGrid);

    return written;
}
