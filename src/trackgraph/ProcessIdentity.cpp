#include "trackgraph/ProcessIdentity.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace
{
// Files of /proc tell no size, so they are read as streams to their end
// (the framework's file reading goes by the size).
juce::String readProcFile (const std::string& path)
{
    std::ifstream in (path);

    if (! in)
        return {};

    std::ostringstream text;
    text << in.rdbuf();
    return juce::String (text.str());
}

juce::String statTextOf (int pid)
{
    return readProcFile ("/proc/" + std::to_string (pid) + "/stat");
}

bool isDecimal (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= 18 && text.containsOnly ("0123456789");
}
} // namespace

ProcessIdentity ProcessIdentity::self()
{
    ProcessIdentity identity;
    identity.boot = currentBoot();
    identity.pid = (int) getpid();
    identity.startTime = startTimeOfLiveProcess (statTextOf (identity.pid)).value_or (0);
    return identity;
}

std::optional<ProcessIdentity> ProcessIdentity::running (int pid)
{
    if (pid <= 0)
        return {};

    const auto start = startTimeOfLiveProcess (statTextOf (pid));

    if (! start.has_value())
        return {};

    ProcessIdentity identity;
    identity.boot = currentBoot();
    identity.pid = pid;
    identity.startTime = *start;
    return identity;
}

bool ProcessIdentity::isRunning() const
{
    const auto now = running (pid);
    return now.has_value() && *now == *this;
}

juce::String ProcessIdentity::toText() const
{
    return juce::String (pid) + "-" + juce::String (startTime) + "-" + boot;
}

std::optional<ProcessIdentity> ProcessIdentity::fromText (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, "-", "");

    if (parts.size() != 3 || ! isDecimal (parts[0]) || ! isDecimal (parts[1]) || parts[2].isEmpty()
        || ! parts[2].containsOnly ("0123456789abcdef"))
        return {};

    ProcessIdentity identity;
    identity.pid = parts[0].getIntValue();
    identity.startTime = parts[1].getLargeIntValue();
    identity.boot = parts[2];

    if (identity.pid <= 0)
        return {};

    return identity;
}

std::optional<juce::int64> ProcessIdentity::startTimeOfLiveProcess (const juce::String& statText)
{
    // "pid (name) state ppid ... starttime ...": the name may hold blanks and
    // brackets of its own, so the fields are counted from its last bracket.
    const int nameEnd = statText.lastIndexOfChar (')');

    if (nameEnd < 0)
        return {};

    const auto fields = juce::StringArray::fromTokens (statText.substring (nameEnd + 1).trim(), " ", "");
    constexpr int stateField = 0, startTimeField = 19;   // the 3rd and the 22nd field of the line

    if (fields.size() <= startTimeField || ! isDecimal (fields[startTimeField]))
        return {};

    const auto& state = fields[stateField];

    if (state == "Z" || state == "X" || state == "x")
        return {};

    return fields[startTimeField].getLargeIntValue();
}

bool ProcessIdentity::operator== (const ProcessIdentity& other) const noexcept
{
    return pid == other.pid && startTime == other.startTime && boot == other.boot;
}

juce::String ProcessIdentity::currentBoot()
{
    // Without a boot id, runs are told apart by their ids and start times alone.
    const auto boot = readProcFile ("/proc/sys/kernel/random/boot_id").trim().removeCharacters ("-").toLowerCase();
    return boot.containsOnly ("0123456789abcdef") && boot.isNotEmpty() ? boot : juce::String ("0");
}
