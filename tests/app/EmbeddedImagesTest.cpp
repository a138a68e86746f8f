/*
 * Checks the pictures compiled into the program against a table written by hand here. One table
 * row holds what a picture should be (names, pixel size) next to the symbols the module exports
 * for it (bytes, byte count). The first test walks the module's own lists and the table in step,
 * so the order of the rows matters as much as their content. The second probes the two lookups
 * with names that should miss, and the third decodes neighbouring rows in pairs and measures how
 * different they look.
 */
#include "app/EmbeddedImages.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// One row of the table. The two pointers to names are literals made by the macro below, while data
// points straight at the module's bytes, so a row owns nothing and can be compared by address.
struct Picture
{
    const char* resourceName;
    const char* sourceFile;
    int width, height;
    const char* data;
    int size;
};

// Builds a whole row from one stem, so names and symbols can not drift apart: PICTURE (EyeOpen,
// 138, 83) gives "EyeOpen_png", "EyeOpen.png", 138, 83, EmbeddedImages::EyeOpen_png and
// EmbeddedImages::EyeOpen_pngSize.
#define PICTURE(stem, w, h) { #stem "_png", #stem ".png", w, h, EmbeddedImages::stem##_png, EmbeddedImages::stem##_pngSize }

// Every picture the program draws, in the module's order, with the size its users expect.
const Picture pictures[] = {
    PICTURE (ButtonAbout, 170, 170),     PICTURE (ButtonAboutClicked, 170, 170),
    PICTURE (ButtonClear, 170, 170),     PICTURE (ButtonClearClicked, 170, 170),
    PICTURE (ButtonDraw, 170, 170),      PICTURE (ButtonDrawClicked, 170, 170),
    PICTURE (ButtonExport, 170, 170),    PICTURE (ButtonExportClicked, 170, 170),
    PICTURE (ButtonHelp, 170, 170),      PICTURE (ButtonHelpClicked, 170, 170),
    PICTURE (ButtonLanguage, 360, 360),  PICTURE (ButtonLanguageClicked, 360, 360),
    PICTURE (ButtonNav, 170, 170),       PICTURE (ButtonNavClicked, 170, 170),
    PICTURE (ButtonOpen, 170, 170),      PICTURE (ButtonOpenClicked, 170, 170),
    PICTURE (ButtonPlay, 170, 170),      PICTURE (ButtonPlayClicked, 170, 170),
    PICTURE (ButtonREC, 170, 170),       PICTURE (ButtonRecClicked, 170, 170),
    PICTURE (ButtonRedo, 170, 170),      PICTURE (ButtonRedoClicked, 170, 170),
    PICTURE (ButtonReset, 170, 170),     PICTURE (ButtonResetClicked, 170, 170),
    PICTURE (ButtonSave, 170, 170),      PICTURE (ButtonSaveClicked, 170, 170),
    PICTURE (ButtonSelect, 170, 170),    PICTURE (ButtonSelectClicked, 170, 170),
    PICTURE (ButtonSettings, 170, 170),  PICTURE (ButtonSettingsClicked, 170, 170),
    PICTURE (ButtonSoundLibs, 170, 170), PICTURE (ButtonSoundLibsClicked, 170, 170),
    PICTURE (ButtonStop, 170, 170),      PICTURE (ButtonStopClicked, 170, 170),
    PICTURE (ButtonSwitch, 170, 170),    PICTURE (ButtonSwitchClicked, 170, 170),
    PICTURE (ButtonUndo, 170, 170),      PICTURE (ButtonUndoClicked, 170, 170),
    PICTURE (EyeClosed, 135, 96),
    PICTURE (EyeOpen, 138, 83),
    PICTURE (IconAppStore1024Bleue, 1024, 1024),
    PICTURE (ToggleLoudspeakerOff, 512, 512),
    PICTURE (ToggleLoudspeakerOn, 512, 512),
};

#undef PICTURE

// Data that is no PNG gives an invalid image rather than an error, so callers check isValid() or
// rely on a measure that fails for it.
juce::Image decode (const char* data, int size)
{
    return juce::PNGImageFormat::loadFrom (data, (size_t) size);
}

/** How far apart two same-sized pictures are: the mean absolute difference of their channels, 0..255. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // The loops take their bounds from a alone, so b must have the same size. Two pixels that
    // differ by 255 in red, green and blue but share their alpha add 765, a mean of 191.25. An
    // invalid image has no pixels and gives 0/0, a NaN that fails a greater-than check.
    double sum = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
        }
    }

    return sum / (4.0 * a.getWidth() * a.getHeight());
}
} // namespace

TEST (EmbeddedImages, EveryPictureIsAPngOfItsSizeReachableByItsName)
{
    // Has to stop the test on a mismatch: the loop below counts to resourceCount but also indexes
    // the table with it.
    ASSERT_EQ (EmbeddedImages::resourceCount, (int) std::size (pictures));

    for (int i = 0; i < EmbeddedImages::resourceCount; ++i)
    {
        const auto& picture = pictures[i];
        SCOPED_TRACE (picture.resourceName);

        EXPECT_STREQ (EmbeddedImages::resourceNames[i], picture.resourceName);
        EXPECT_STREQ (EmbeddedImages::sourceFileNames[i], picture.sourceFile);
        EXPECT_STREQ (EmbeddedImages::getSourceFileName (EmbeddedImages::resourceNames[i]), picture.sourceFile);

        // Starts at a value no picture can have, which shows that the lookup really writes the
        // size.
        int size = -1;
        // Compares addresses, not bytes: the lookup must hand out the very array the module
        // exports under that symbol.
        EXPECT_EQ (EmbeddedImages::getResource (picture.resourceName, size), picture.data);
        EXPECT_EQ (size, picture.size);

        // Guards the comparison below, which reads eight bytes. Those are the fixed signature that
        // opens a PNG file.
        ASSERT_GT (picture.size, 8);
        EXPECT_EQ (std::memcmp (picture.data, "\x89PNG\r\n\x1a\n", 8), 0);

        const auto image = decode (picture.data, picture.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
    }
}

TEST (EmbeddedImages, NamesOutsideTheModuleFindNothingOrOnlyByResourceName)
{
    struct Case { const char* name; bool found; };
    const Case cases[] = {
        { "ButtonPlay_png", true },
        { "ButtonPlay.png", false },  // the file name is not a resource name
        { "", false },
        { nullptr, false },
        { "ButtonPlay", false },
    };

    for (const auto& c : cases)
    {
        // The null name needs a text of its own here, since the trace would otherwise be built
        // from a null pointer.
        SCOPED_TRACE (c.name == nullptr ? "(null)" : c.name);
        int size = -1;
        const char* data = EmbeddedImages::getResource (c.name, size);
        EXPECT_EQ (data != nullptr, c.found);
        // A miss must set the size to 0, not leave the -1 in place. The one case that is found is
        // ButtonPlay, hence its size for the other branch.
        EXPECT_EQ (size, c.found ? EmbeddedImages::ButtonPlay_pngSize : 0);
    }

    // The file-name lookup answers only for the module's own name texts.
    const std::string copy = EmbeddedImages::resourceNames[16];
    // Index 16 is ButtonPlay: eight buttons with two pictures each come before it. The copy has
    // the same text at another address and finds nothing, so callers must pass the pointer taken
    // from resourceNames.
    EXPECT_STREQ (EmbeddedImages::getSourceFileName (EmbeddedImages::resourceNames[16]), "ButtonPlay.png");
    EXPECT_EQ (EmbeddedImages::getSourceFileName (copy.c_str()), nullptr);
    EXPECT_EQ (EmbeddedImages::getSourceFileName (nullptr), nullptr);
}

TEST (EmbeddedImages, EveryPressedButtonLooksClearlyUnlikeItsNormalLook)
{
    // Normal and pressed pictures alternate among the first 38 resources.
    for (int i = 0; i + 1 < 38; i += 2)
    {
        SCOPED_TRACE (pictures[i].resourceName);
        // Proves that the row after a normal picture is its pressed one before the two are
        // compared. A picture inserted without its partner among the buttons would shift the pairs
        // and stop here.
        ASSERT_NE (std::strstr (pictures[i + 1].resourceName, "Clicked"), nullptr);

        const auto normal = decode (pictures[i].data, pictures[i].size);
        const auto pressed = decode (pictures[i + 1].data, pictures[i + 1].size);
        // 40 of 255 as a mean over four channels means that a pixel's channel differences add up
        // to more than 160 on average.
        EXPECT_GT (meanDifference (normal, pressed), 40.0);
    }
}
