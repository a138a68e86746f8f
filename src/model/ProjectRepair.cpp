#include "model/ProjectRepair.h"

#include "canvas/ParamEnvelopeEditor.h"
#include "model/CountedText.h"
#include "model/Gesture.h"
#include "model/Identifiers.h"
#include "model/TimeLimits.h"

#include <cmath>
#include <unordered_set>

namespace
{
// The pitch range of projects from before "MinMidics" and "MaxMidics".
constexpr double defaultLowMidics = 31.349958, defaultHighMidics = 95.213097;

/** A stored number: true with its value when the property holds a number
    (a number, or text spelling one); false when missing or anything else. */
bool readNumber (const juce::var& stored, double& result)
{
    if (stored.isVoid())
        return false;

    if (stored.isString())
    {
        // Read where it lies, without trimmed or lower-case copies: a large
        // project holds a few hundred thousand of these.
        const auto text = stored.toString();
        auto start = text.getCharPointer();
        start.incrementToEndOfWhitespace();
        auto end = start.findTerminatingNull();

        while (end != start && (end - 1).isWhitespace())
            --end;

        if (start == end)
            return false;

        auto word = start;

        while (word != end && (*word == '+' || *word == '-'))
            ++word;

        const auto isWord = [&word, &end] (const char* name)
        {
            auto p = word;

            for (auto* n = name; *n != 0; ++n, ++p)
                if (p == end || juce::CharacterFunctions::toLowerCase (*p) != (juce::juce_wchar) *n)
                    return false;

            return p == end;
        };

        bool onlyNumberCharacters = true;

        for (auto p = start; p != end && onlyNumberCharacters; ++p)
            onlyNumberCharacters = (*p >= '0' && *p <= '9') || *p == '+' || *p == '-' || *p == '.'
                                || *p == 'e' || *p == 'E';

        if (! (onlyNumberCharacters || isWord ("nan") || isWord ("inf")))
            return false;

        result = text.getDoubleValue();
        return true;
    }

    if (! (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool()))
        return false;

    result = (double) stored;
    return true;
}

bool isUsable (const juce::var& stored, double& result)
{
    return readNumber (stored, result) && std::isfinite (result);
}

/** Keeps maximum children spread evenly over the node's children, first and last included. */
void thinChildren (juce::ValueTree& node, int maximum)
{
    const int count = node.getNumChildren();

    if (count <= maximum || maximum < 2)
        return;

    std::vector<bool> keep ((size_t) count, false);

    for (int i = 0; i < maximum; ++i)
        keep[(size_t) std::llround ((double) i * (count - 1) / (maximum - 1))] = true;

    for (int i = count; --i >= 0;)
        if (! keep[(size_t) i])
            node.removeChild (i, nullptr);
}

struct ByTime
{
    static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        const double ta = a[IDs::time], tb = b[IDs::time];
        return ta < tb ? -1 : (tb < ta ? 1 : 0);
    }
};
} // namespace

//==============================================================================
bool ProjectRepair::Report::isEmpty() const noexcept
{
    return foreignNodes == 0 && repairedGestures == 0 && repairedPoints == 0 && thinnedEnvelopes == 0
        && displaySettings == 0 && tracksWithoutChain.isEmpty() && joinedUpChains.isEmpty() && untakenChains.isEmpty();
}

juce::StringArray ProjectRepair::Report::describe() const
{
    juce::StringArray lines;
    auto add = [&lines] (int count, const char* one, const char* several)
    {
        if (count > 0)
            lines.add (CountedText::format (count, one, several));
    };

    add (foreignNodes, NEEDS_TRANS ("NNN part of an unknown kind was left out."),
         NEEDS_TRANS ("NNN parts of an unknown kind were left out."));
    add (repairedGestures, NEEDS_TRANS ("NNN gesture had an unusable time, length, pitch or name and was repaired."),
         NEEDS_TRANS ("NNN gestures had unusable times, lengths, pitches or names and were repaired."));
    add (repairedPoints, NEEDS_TRANS ("NNN curve point was out of range or out of order and was repaired or left out."),
         NEEDS_TRANS ("NNN curve points were out of range or out of order and were repaired or left out."));
    add (thinnedEnvelopes, NEEDS_TRANS ("NNN curve had too many points and was thinned."),
         NEEDS_TRANS ("NNN curves had too many points and were thinned."));
    add (displaySettings, NEEDS_TRANS ("NNN display setting was out of range and was brought into range."),
         NEEDS_TRANS ("NNN display settings were out of range and were brought into range."));

    // Tracks are shown counting from 1, as everywhere else.
    auto addTracks = [&lines] (const juce::Array<int>& tracks, const char* one, const char* several)
    {
        juce::StringArray numbers;

        for (auto track : tracks)
            numbers.add (juce::String (track + 1));

        if (! numbers.isEmpty())
            lines.add (CountedText::format (numbers.size(), one, several).replace ("TTT", numbers.joinIntoString (", ")));
    };

    addTracks (tracksWithoutChain, NEEDS_TRANS ("Track TTT had no plug-in chain and got the one a new project starts with."),
               NEEDS_TRANS ("Tracks TTT had no plug-in chain and got the one a new project starts with."));
    addTracks (joinedUpChains, NEEDS_TRANS ("The plug-in chain of track TTT was broken and was joined up in its order."),
               NEEDS_TRANS ("The plug-in chains of tracks TTT were broken and were joined up in their order."));

    if (! untakenChains.isEmpty())
        lines.add (CountedText::format (untakenChains.size(), NEEDS_TRANS ("The plug-in chain CCC belongs to no track and was left out."),
                                        NEEDS_TRANS ("The plug-in chains CCC belong to no track and were left out."))
                       .replace ("CCC", untakenChains.joinIntoString (", ")));

    return lines;
}

//==============================================================================
void ProjectRepair::repairGestures (juce::ValueTree& gestures, Report& report)
{
    for (int i = gestures.getNumChildren(); --i >= 0;)
    {
        if (! gestures.getChild (i).hasType (IDs::Gesture))
        {
            gestures.removeChild (i, nullptr);
            ++report.foreignNodes;
        }
    }

    std::unordered_set<juce::String> usedUuids;

    for (auto gesture : gestures)
        repairGesture (gesture, usedUuids, report);
}

void ProjectRepair::repairGesture (juce::ValueTree& gesture, std::unordered_set<juce::String>& usedUuids, Report& report)
{
    bool repaired = false;
    auto set = [&] (const juce::Identifier& key, const juce::var& value)
    {
        gesture.setProperty (key, value, nullptr);
        repaired = true;
    };

    // Every gesture lies on the canvases' time axis and ends by its end: a
    // time or length past it would make a rendering run without end.
    constexpr double end = TimeLimits::pieceSeconds;
    constexpr double latestStart = end - Gesture::minimumDuration;
    double value = 0.0;

    if (gesture.hasProperty (IDs::CueTime))
        if (! isUsable (gesture[IDs::CueTime], value) || value < 0.0 || value > latestStart)
            set (IDs::CueTime, std::isfinite (value) && value > latestStart ? latestStart : 0.0);

    const double start = gesture.hasProperty (IDs::CueTime) ? (double) gesture[IDs::CueTime] : 0.0;

    if (gesture.hasProperty (IDs::CueLength))
        if (! isUsable (gesture[IDs::CueLength], value) || value <= 0.0 || value > end - start)
            set (IDs::CueLength, std::isfinite (value) && value > end - start ? end - start : Gesture::minimumDuration);

    const bool hasLow = gesture.hasProperty (IDs::MinMidics), hasHigh = gesture.hasProperty (IDs::MaxMidics);
    double low = 0.0, high = 0.0;
    const bool lowUsable = isUsable (gesture[IDs::MinMidics], low);
    const bool highUsable = isUsable (gesture[IDs::MaxMidics], high);

    if ((hasLow && ! lowUsable) || (hasHigh && ! highUsable))
    {
        if (! lowUsable && ! highUsable)
        {
            low = defaultLowMidics;
            high = defaultHighMidics;
        }
        else if (! lowUsable)
        {
            low = high - Gesture::minimumPitchRange;
        }
        else
        {
            high = low + Gesture::minimumPitchRange;
        }

        set (IDs::MinMidics, low);
        set (IDs::MaxMidics, high);
    }
    else if (hasLow && hasHigh && high < low)
    {
        set (IDs::MinMidics, high);
        set (IDs::MaxMidics, low);
    }

    // Compared as the gestures read them: two spellings of one identifier
    // (capitals, dashes) are one, and the second would get no gesture.
    if (const auto text = gesture[IDs::UUID].toString().trim(); text.isNotEmpty())
    {
        const juce::Uuid parsed (text);
        const auto key = parsed.isNull() ? text.toLowerCase() : parsed.toString();

        if (! usedUuids.insert (key).second)
            set (IDs::UUID, juce::Uuid().toString());
    }

    for (auto* type : { &IDs::Pitch, &IDs::Amplitude })
        if (auto envelope = gesture.getChildWithName (*type); envelope.isValid())
            repaired = repairEnvelope (envelope, { 0.0, 1.0 }, report) || repaired;

    if (auto drawn = gesture.getChildWithName (IDs::DrawnPitchValues); drawn.isValid())
    {
        // Their times become the gesture's start and length.
        for (auto point : drawn)
        {
            if (point.hasProperty (IDs::X) && (! isUsable (point[IDs::X], value) || value < 0.0 || value > end))
            {
                point.setProperty (IDs::X, std::isfinite (value) ? juce::jlimit (0.0, end, value) : 0.0, nullptr);
                repaired = true;
            }
        }

        if (drawn.getNumChildren() > maxPointsPerEnvelope)
        {
            thinChildren (drawn, maxPointsPerEnvelope);
            ++report.thinnedEnvelopes;
        }
    }

    if (repaired)
        ++report.repairedGestures;
}

//==============================================================================
void ProjectRepair::repairCurves (juce::ValueTree& tracks, Report& report)
{
    const juce::Range<double> times (0.0, ParamEnvelopeEditor::curveDuration);

    for (auto track : tracks)
        for (auto block : track)
            for (auto parameter : block)
                for (auto curve : parameter)
                    if (curve.hasType (IDs::PluginParamCurvePoints))
                        if (auto pitch = curve.getChildWithName (IDs::Pitch); pitch.isValid())
                            repairEnvelope (pitch, times, report);
}

bool ProjectRepair::repairEnvelope (juce::ValueTree& envelope, juce::Range<double> times, Report& report)
{
    const int pointsBefore = report.repairedPoints, foreignBefore = report.foreignNodes;
    bool sorted = true;
    double previous = times.getStart();

    for (int i = 0; i < envelope.getNumChildren(); ++i)
    {
        auto point = envelope.getChild (i);
        double time = 0.0, value = 0.0;

        if (! point.hasType (IDs::Point))
        {
            envelope.removeChild (i--, nullptr);
            ++report.foreignNodes;
            continue;
        }

        if (! isUsable (point[IDs::time], time))
        {
            envelope.removeChild (i--, nullptr);
            ++report.repairedPoints;
            continue;
        }

        if (! times.contains (time) && time != times.getEnd())
        {
            time = juce::jlimit (times.getStart(), times.getEnd(), time);
            point.setProperty (IDs::time, time, nullptr);
            ++report.repairedPoints;
        }

        if (! isUsable (point[IDs::value], value) || value < 0.0 || value > 1.0)
        {
            point.setProperty (IDs::value, std::isfinite (value) ? juce::jlimit (0.0, 1.0, value) : 0.0, nullptr);
            ++report.repairedPoints;
        }

        sorted = sorted && ! (time < previous);
        previous = time;
    }

    if (! sorted)
    {
        ByTime byTime;
        envelope.sort (byTime, nullptr, true);
        ++report.repairedPoints;
    }

    if (envelope.getNumChildren() > maxPointsPerEnvelope)
    {
        thinChildren (envelope, maxPointsPerEnvelope);
        ++report.thinnedEnvelopes;
        return true;
    }

    return report.repairedPoints != pointsBefore || report.foreignNodes != foreignBefore;
}

//==============================================================================
DisplaySettings ProjectRepair::repairDisplaySettings (juce::ValueTree& node, Report& report)
{
    const auto settings = readDisplaySettings (node);
    report.displaySettings += writeDisplaySettings (node, settings);
    return settings;
}
