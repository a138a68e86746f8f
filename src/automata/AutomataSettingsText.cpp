/*
 * Reads automata settings from typed text and from a ValueTree, reporting bad input through return
 * values. The strict readers give nothing for a number they cannot use, while the lenient one
 * gives an int for any text; they share numberStart() for the leading white space and sign.
 * fromTree() starts from the defaults and overwrites only what the tree holds, so a missing
 * property keeps its default but an unreadable number becomes 0.
 */
#include "automata/AutomataSettingsText.h"

#include "automata/AutomataIDs.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace
{
/** The text after leading white space and one '+' (which from_chars does
    not take), as UTF-8; nothing for a '+' followed by a '-'. */
std::optional<std::string> numberStart (const juce::String& text)
{
    auto s = text.trimStart().toStdString();

    // "+5" goes on as "5". Without the check below, "+-5" would be read as -5.
    if (s.empty() || s.front() != '+')
        return s;

    s.erase (0, 1);
    return ! s.empty() && s.front() == '-' ? std::nullopt : std::optional<std::string> (s);
}

/** The leading number of a text, read by from_chars. */
template <typename Number, typename... Format>
std::optional<Number> leadingNumber (const juce::String& text, Format... format)
{
    const auto s = numberStart (text);

    if (! s)
        return std::nullopt;

    Number value {};
    // Reading stops at the first character that does not belong to the number, so "12 s" gives 12.
    // No digits, or a value out of the type's range, is an error.
    const auto [end, error] = std::from_chars (s->data(), s->data() + s->size(), value, format...);

    if (error != std::errc())
        return std::nullopt;

    return value;
}
} // namespace

std::optional<int> AutomataSettingsText::strictInteger (const juce::String& text)
{
    return leadingNumber<int> (text);
}

std::optional<float> AutomataSettingsText::strictNumber (const juce::String& text)
{
    const auto value = leadingNumber<float> (text, std::chars_format::general);

    // from_chars also accepts "inf" and "nan", which are refused here.
    if (! value || ! std::isfinite (*value))
        return std::nullopt;

    // A number that only a subnormal could hold has lost its precision.
    if (*value != 0.0f && std::abs (*value) < std::numeric_limits<float>::min())
        return std::nullopt;

    return value;
}

int AutomataSettingsText::lenientInteger (const juce::String& text)
{
    const auto s = numberStart (text).value_or (std::string());
    std::size_t i = 0;
    const bool negative = ! s.empty() && s.front() == '-';

    if (negative)
        ++i;

    std::int64_t value = 0;
    // The cap lies past both int limits, so a long row of digits can neither overflow the 64-bit
    // value nor hide that it was too large: "99999999999" ends at the largest int, and with a
    // minus at the lowest. Text without digits gives 0.
    constexpr std::int64_t beyond = (std::int64_t) std::numeric_limits<int>::max() + 2;

    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = std::min (beyond, value * 10 + (s[i] - '0'));

    value = negative ? -value : value;
    return (int) std::clamp<std::int64_t> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

float AutomataSettingsText::clampedPitch (float midics)
{
    // std::clamp would hand NaN back unchanged, as its comparisons are false; infinities do end at
    // the nearer limit.
    if (std::isnan (midics))
        return PitchLimits::lowestMidics;

    return std::clamp (midics, PitchLimits::lowestMidics, PitchLimits::highestMidics);
}

AutomataSettingsData AutomataSettingsText::fromTree (const juce::ValueTree& tree)
{
    AutomataSettingsData s;

    const auto text = [&] (const juce::Identifier& id, std::string& field) {
        if (tree.hasProperty (id))
            field = toStd (tree[id].toString());
    };

    // Ranges are not checked here: a duration of 0 gets through and is refused by
    // AutomataEvents::generate().
    const auto number = [&] (const juce::Identifier& id, float& field) {
        if (! tree.hasProperty (id))
            return;

        const auto& v = tree[id];
        field = v.isString() ? strictNumber (v.toString()).value_or (0.0f) : (float) (double) v;
    };

    const auto integer = [&] (const juce::Identifier& id, std::int32_t& field) {
        if (! tree.hasProperty (id))
            return;

        // A stored 3.9 becomes 3, as does the text "3.9". A stored double is clamped before the
        // cast, which is undefined for values outside int; NaN and infinities give 0.
        const auto& v = tree[id];
        const auto d = (double) v;
        field = v.isString() ? lenientInteger (v.toString())
                             : (std::isfinite (d) ? (int) std::clamp (d, (double) INT32_MIN, (double) INT32_MAX) : 0);
    };

    // In the order the panel has always read them.
    number (AutomataIDs::HighestPitchOutput, s.highestPitchOutput);
    number (AutomataIDs::LowestPitchOutput, s.lowestPitchOutput);
    text (AutomataIDs::TimeDistributionType, s.timeDistributionType);
    number (AutomataIDs::StartTime, s.startTime);
    text (AutomataIDs::SecondFiboSeed, s.secondFiboSeed);
    text (AutomataIDs::FirstFiboSeed, s.firstFiboSeed);
    integer (AutomataIDs::HowManyElements, s.howManyElements);
    integer (AutomataIDs::ChoosenLine, s.choosenLine);
    number (AutomataIDs::EventDuration, s.eventDuration);
    number (AutomataIDs::StartingNoteMidics, s.startingNoteMidics);
    integer (AutomataIDs::ColumnConstraint, s.columnConstraint);
    integer (AutomataIDs::ValueConstraint, s.valueConstraint);
    text (AutomataIDs::Suite, s.suite);
    text (AutomataIDs::SuiteType, s.suiteType);
    text (AutomataIDs::OperationType, s.operationType);

    return s;
}
