#include "model/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
// A static object of another file built from the identifiers at start-up: it
// must see them already constructed, whatever order the files start in.
const juce::Array<juce::Identifier> startupCopies { IDs::CueTime, IDs::parameterID, IDs::time };
} // namespace

TEST (Identifiers, AreReadyForOtherFilesStaticObjects)
{
    ASSERT_EQ (startupCopies.size(), 3);
    EXPECT_EQ (startupCopies[0].toString(), "CueTime");
    EXPECT_EQ (startupCopies[1].toString(), "parameterID");
    EXPECT_EQ (startupCopies[2].toString(), "time");
}

TEST (Identifiers, KeepTheProjectFilesExactSpelling)
{
    // Mixed case matters: files written by earlier versions use these texts.
    const std::pair<juce::Identifier, const char*> cases[] = {
        { IDs::parameterID, "parameterID" },         { IDs::value, "value" },
        { IDs::point, "point" },                     { IDs::X, "X" },
        { IDs::PluginParamIsEditableByCurve, "PluginParamIsEditableByCurve" },
        { IDs::GestureSynthMethod, "GestureSynthMethod" }, { IDs::UUID, "UUID" },
    };

    for (auto& [id, text] : cases)
        EXPECT_EQ (id.toString(), juce::String (text));
}
