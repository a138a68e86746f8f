#pragma once

#include <juce_core/juce_core.h>

/**
    How a plug-in parameter curve runs between its points: held in steps,
    linear, or cubic. A curve's envelope takes the number; a parameter's node
    in the project stores the name under "Interpolation", so that a stored
    curve comes back the way it was drawn.
*/
namespace CurveInterpolation
{
enum Kind
{
    step = 0,
    linear = 1,
    cubic = 2
};

/** "discrete", "linear" and "smooth", in the order of the kinds. */
inline const juce::StringArray& storedNames()
{
    static const juce::StringArray names { "discrete", "linear", "smooth" };
    return names;
}

/** The name a parameter's node stores for a kind (linear for any other number). */
inline juce::String toStored (int kind)
{
    return storedNames()[kind >= step && kind <= cubic ? kind : (int) linear];
}

/** The kind a stored value names: one of the three names, or the number of a
    kind; anything else (nothing stored, an unknown text) is linear. */
inline int fromStored (const juce::var& stored)
{
    const auto text = stored.toString().trim();
    const int index = storedNames().indexOf (text, true);

    if (index >= 0)
        return index;

    if (text.containsOnly ("0123456789") && text.isNotEmpty())
        if (const int number = text.getIntValue(); number >= step && number <= cubic)
            return number;

    return linear;
}
} // namespace CurveInterpolation
