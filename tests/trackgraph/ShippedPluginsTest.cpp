#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

// The bundles come from the normal build: the thread sanitizer cannot see
// into them, and reports the threads of their own copy of the framework.
#if defined(__SANITIZE_THREAD__)
 #define SKIP_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "plug-in bundles are not instrumented"
#else
 #define SKIP_UNDER_THREAD_SANITIZER()
#endif

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

juce::File shippedPlugin (const char* bundle)
{
    return juce::File (QUILLTONE_TEST_PLUGIN_DIR).getChildFile (bundle);
}

/** The plug-in's own parameters: all but the bypass switch the host adds. */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> own;

    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter())
            own.add (p);

    return own;
}

/** Scans one bundle with the VST3 format, checks that it holds exactly one
    plug-in with the expected name and one parameter of its own with the
    expected name, and instantiates it. */
std::unique_ptr<juce::AudioPluginInstance> loadShippedPlugin (const char* bundle, const char* pluginName,
                                                              const char* parameterName)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    const auto file = shippedPlugin (bundle);

    if (! file.exists())
    {
        ADD_FAILURE() << "missing " << file.getFullPathName();
        return {};
    }

    format.findAllTypesForFile (types, file.getFullPathName());

    if (types.size() != 1)
    {
        ADD_FAILURE() << bundle << " holds " << types.size() << " plug-in types, not one";
        return {};
    }

    EXPECT_EQ (types[0]->name, pluginName);
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], rate, blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }

    const auto parameters = ownParameters (*instance);

    if (parameters.size() != 1 || parameters[0]->getName (32) != parameterName)
    {
        ADD_FAILURE() << bundle << " should have the one parameter " << parameterName;
        return {};
    }

    return instance;
}

/** Sets the plug-in's only parameter (normalised), then plays enough constant
    blocks of (left, right) for its smoothing to settle; returns the last output. */
std::pair<float, float> settle (juce::AudioPluginInstance& plugin, float normalised, float left = 0.5f, float right = 0.5f)
{
    const auto parameters = ownParameters (plugin);

    if (parameters.isEmpty())
        return { NAN, NAN };

    parameters[0]->setValueNotifyingHost (normalised);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < 12; ++b)   // 64 ms, past the 20 ms ramp
    {
        juce::FloatVectorOperations::fill (block.getWritePointer (0), left, blockSize);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), right, blockSize);
        plugin.processBlock (block, midi);
    }

    // The settled block is flat.
    EXPECT_FLOAT_EQ (block.getSample (0, 0), block.getSample (0, blockSize - 1));
    return { block.getSample (0, blockSize - 1), block.getSample (1, blockSize - 1) };
}
} // namespace

TEST (ShippedPlugins, GainStageScalesByItsDecibelParameter)
{
    SKIP_UNDER_THREAD_SANITIZER();
    auto gain = loadShippedPlugin ("QuilltoneGain.vst3", "Quilltone Gain", "Gain");
    ASSERT_NE (gain, nullptr);

    gain->prepareToPlay (rate, blockSize);

    // The parameter runs from -60 dB (silence) to +12 dB.
    const std::pair<float, float> cases[] = { { 60.0f / 72.0f, 1.0f },      // 0 dB
                                              { 54.0f / 72.0f, 0.501187f }, // -6 dB
                                              { 1.0f, 3.981072f },          // +12 dB
                                              { 0.0f, 0.0f } };             // off

    for (auto [normalised, expected] : cases)
    {
        const auto [l, r] = settle (*gain, normalised);
        EXPECT_NEAR (l, 0.5f * expected, 1e-4f) << normalised;
        EXPECT_NEAR (r, 0.5f * expected, 1e-4f) << normalised;
    }

    gain->releaseResources();
}

TEST (ShippedPlugins, PannerKeepsThePowerOfASignalWhereverItIsPlaced)
{
    SKIP_UNDER_THREAD_SANITIZER();
    auto pan = loadShippedPlugin ("QuilltonePan.vst3", "Quilltone Pan", "Pan");
    ASSERT_NE (pan, nullptr);

    pan->prepareToPlay (rate, blockSize);

    // Normalised 0 is hard left, 0.5 the centre, 1 hard right.
    const std::pair<float, std::pair<float, float>> cases[] = {
        { 0.0f, { 1.0f, 0.0f } },
        { 0.25f, { std::cos (juce::MathConstants<float>::pi / 8), std::sin (juce::MathConstants<float>::pi / 8) } },
        { 0.5f, { std::sqrt (0.5f), std::sqrt (0.5f) } },
        { 1.0f, { 0.0f, 1.0f } },
    };

    for (auto [normalised, gains] : cases)
    {
        const auto [l, r] = settle (*pan, normalised, 1.0f, 1.0f);
        EXPECT_NEAR (l, gains.first, 1e-4f) << normalised;
        EXPECT_NEAR (r, gains.second, 1e-4f) << normalised;
        EXPECT_NEAR (l * l + r * r, 1.0f, 1e-4f) << normalised;
    }

    pan->releaseResources();
}

TEST (ShippedPlugins, RestoreTheirSettingsFromTheirState)
{
    SKIP_UNDER_THREAD_SANITIZER();
    const std::tuple<const char*, const char*, const char*> plugins[] = {
        { "QuilltoneGain.vst3", "Quilltone Gain", "Gain" },
        { "QuilltonePan.vst3", "Quilltone Pan", "Pan" },
    };

    for (auto [bundle, pluginName, parameterName] : plugins)
    {
        auto first = loadShippedPlugin (bundle, pluginName, parameterName);
        auto second = loadShippedPlugin (bundle, pluginName, parameterName);
        ASSERT_TRUE (first != nullptr && second != nullptr);

        ownParameters (*first)[0]->setValueNotifyingHost (0.3f);
        juce::MemoryBlock state;
        first->getStateInformation (state);
        second->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_NEAR (ownParameters (*second)[0]->getValue(), 0.3f, 1e-4f) << bundle;

        // A state that is not theirs changes nothing and breaks nothing.
        const char garbage[] = "not a state";
        second->setStateInformation (garbage, 2);
        EXPECT_NEAR (ownParameters (*second)[0]->getValue(), 0.3f, 1e-4f) << bundle;
    }
}
