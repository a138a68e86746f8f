/*
 * Each plug-in here is one shared class wrapped around a function that edits the audio block in
 * place, so the factory functions differ mainly in the function they pass in. The format class
 * turns a name into an instance through a single lookup, which serves descriptions, identifier
 * checks and instance creation alike. A test usually gets a description by name, asks the format
 * for an instance, then calls prepareToPlay before processing so that the tone is computed at the
 * right rate. Between blocks an instance keeps its oscillator phase and sample rate, and nothing
 * is written to saved state.
 */
#pragma once

// Small in-process plug-ins for the plug-in host tests, offered through a
// format of their own ("Test"): a tone source, two order-sensitive stages and
// a plug-in with one parameter of every kind the parameter rows tell apart.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>

namespace testplugins
{
/** A plug-in (stereo unless told otherwise) whose audio is one function of the block. */
class TestPlugin : public juce::AudioPluginInstance
{
public:
    using Process = std::function<void (juce::AudioBuffer<float>&, double& phase, double sampleRate)>;

    // The function is called for every block and must not be empty. Both buses start enabled with
    // the given layouts, and the channel counts in the description come from them.
    TestPlugin (const juce::String& pluginName, Process processFunction,
                juce::AudioChannelSet input = juce::AudioChannelSet::stereo(),
                juce::AudioChannelSet output = juce::AudioChannelSet::stereo())
        : juce::AudioPluginInstance (BusesProperties().withInput ("Input", input, true).withOutput ("Output", output, true)),
          name (pluginName), process (std::move (processFunction))
    {
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        // The identifier is the plain name, so a description can be turned back into an instance
        // by name alone.
        d.name = d.descriptiveName = d.fileOrIdentifier = name;
        d.pluginFormatName = "Test";
        d.category = "Effect";
        d.manufacturerName = "Quilltone tests";
        d.numInputChannels = getTotalNumInputChannels();
        d.numOutputChannels = getTotalNumOutputChannels();
        // Hashing the name gives every instance of the same plug-in the same id, while renaming a
        // plug-in changes it.
        d.uniqueId = d.deprecatedUid = name.hashCode();
    }

    const juce::String getName() const override { return name; }
    // Only the rate is stored. The phase is not reset, so a tone prepared again carries on from
    // where it stopped.
    void prepareToPlay (double rate, int) override { sampleRate = rate; }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { process (buffer, phase, sampleRate); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // With no names set this still reports one program, whose name then reads as an empty string
    // because StringArray returns that for an index out of range.
    int getNumPrograms() override { return juce::jmax (1, programNames.size()); }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override { return programNames[index]; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** The tests' plug-ins live in this process: plain parameters serve them. */
    void addPlainParameter (juce::AudioProcessorParameter* parameter) { juce::AudioProcessor::addParameter (parameter); }

    juce::StringArray programNames;

private:
    const juce::String name;
    Process process;
    // Passed to the function by reference, the phase survives from one block to the next and keeps
    // a tone continuous across block borders.
    double phase = 0.0, sampleRate = 48000.0;
};

/** A parameter with value texts of its own and a chosen number of steps. */
class ChoiceLikeParameter : public juce::AudioProcessorParameter
{
public:
    // The step count is independent of the number of texts, so the two can be made to disagree. It
    // is only reported: setValue stores what it is given without snapping or clamping.
    ChoiceLikeParameter (const juce::String& parameterName, juce::StringArray valueTexts, int numSteps)
        : name (parameterName), texts (std::move (valueTexts)), steps (numSteps)
    {
    }

    float getValue() const override { return value; }
    void setValue (float v) override { value = v; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
    juce::String getLabel() const override { return {}; }
    int getNumSteps() const override { return steps; }
    bool isDiscrete() const override { return true; }
    juce::StringArray getAllValueStrings() const override { return texts; }

    juce::String getText (float v, int) const override
    {
        // Spreads the texts evenly over 0 to 1 and picks the nearest: with three texts, 0.5 gives
        // index 1 and 0.8 gives round(1.6) = 2.
        return texts.isEmpty() ? juce::String (v) : texts[juce::roundToInt (v * (float) (texts.size() - 1))];
    }

    float getValueForText (const juce::String& text) const override
    {
        const int index = texts.indexOf (text);
        // The inverse of getText: the second of three texts gives 1 / 2 = 0.5. Unknown text is
        // read as a number, and so is everything when there are fewer than two texts, which also
        // avoids dividing by zero.
        return index < 0 || texts.size() < 2 ? text.getFloatValue() : (float) index / (float) (texts.size() - 1);
    }

private:
    const juce::String name;
    const juce::StringArray texts;
    const int steps;
    float value = 0.0f;
};

// Overwrites whatever input arrives with a 440 Hz sine peaking at 0.8, well above the limit in
// makeClip.
inline std::unique_ptr<TestPlugin> makeTone()
{
    return std::make_unique<TestPlugin> ("Tone", [] (juce::AudioBuffer<float>& b, double& phase, double rate)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto sample = (float) (0.8 * std::sin (phase));
            // Advances once per sample, outside the channel loop, so all channels carry the same
            // signal and the pitch does not depend on their number.
            phase += juce::MathConstants<double>::twoPi * 440.0 / rate;

            for (int c = 0; c < b.getNumChannels(); ++c)
                b.setSample (c, i, sample);
        }
    });
}

// Together with makeHalve this reveals the chain order: a 0.8 peak clipped then halved ends at
// 0.05, but halved to 0.4 then clipped it ends at 0.1.
inline std::unique_ptr<TestPlugin> makeClip()
{
    return std::make_unique<TestPlugin> ("Clip", [] (juce::AudioBuffer<float>& b, double&, double)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            juce::FloatVectorOperations::clip (b.getWritePointer (c), b.getReadPointer (c), -0.1f, 0.1f, b.getNumSamples());
    });
}

inline std::unique_ptr<TestPlugin> makeHalve()
{
    return std::make_unique<TestPlugin> ("Halve", [] (juce::AudioBuffer<float>& b, double&, double) { b.applyGain (0.5f); });
}

/** Parameters, in order: "Power" (boolean), "Mode" (two steps, "Off"/"On"),
    "Shape" (choice of three), "Steps" (five steps, no texts), "Level"
    (continuous), "Hidden" (not automatable). Three programs, the second
    without a name. The audio passes unchanged. */
inline std::unique_ptr<TestPlugin> makeParameterPlugin()
{
    auto plugin = std::make_unique<TestPlugin> ("Param Tester", [] (juce::AudioBuffer<float>&, double&, double) {});
    plugin->addPlainParameter (new juce::AudioParameterBool ("power", "Power", false));
    plugin->addPlainParameter (new ChoiceLikeParameter ("Mode", { "Off", "On" }, 2));
    plugin->addPlainParameter (new juce::AudioParameterChoice ("shape", "Shape", { "Sine", "Saw", "Square" }, 0));
    // The range 0 to 4 includes both ends, which makes the five steps.
    plugin->addPlainParameter (new juce::AudioParameterInt ("steps", "Steps", 0, 4, 0));
    plugin->addPlainParameter (new juce::AudioParameterFloat ("level", "Level", 0.0f, 1.0f, 0.25f));
    plugin->addPlainParameter (new juce::AudioParameterFloat (juce::ParameterID ("hidden", 1), "Hidden", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
                                                         juce::AudioParameterFloatAttributes().withAutomatable (false)));
    // The second name is two spaces rather than empty, so isEmpty() is false for it and only a
    // check that ignores whitespace finds it blank.
    plugin->programNames = { "First", "  ", "Third" };
    return plugin;
}

/** The format "Test" offering the plug-ins above by name. */
class TestPluginFormat : public juce::AudioPluginFormat
{
public:
    // Builds a temporary instance to fill the description. The name must be one that create knows,
    // since the result is used without a null check.
    static juce::PluginDescription describe (const juce::String& name)
    {
        juce::PluginDescription d;
        create (name)->fillInPluginDescription (d);
        return d;
    }

    // Matches exactly, including case, and returns null for an unknown name. A new plug-in needs a
    // line here to be reachable through the format.
    static std::unique_ptr<TestPlugin> create (const juce::String& name)
    {
        if (name == "Tone")         return makeTone();
        if (name == "Clip")         return makeClip();
        if (name == "Halve")        return makeHalve();
        if (name == "Param Tester") return makeParameterPlugin();
        return nullptr;
    }

    juce::String getName() const override { return "Test"; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType (const juce::String& id) override { return create (id) != nullptr; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

protected:
    // Calls back before returning, on the calling thread. The requested rate and block size are
    // ignored, so an instance stays at 48000 Hz until prepareToPlay is called.
    void createPluginInstance (const juce::PluginDescription& d, double, int, PluginCreationCallback callback) override
    {
        auto plugin = create (d.name);
        // Must be worked out before the move below, which leaves the pointer null. The text is
        // empty exactly when an instance is delivered.
        const juce::String error = plugin == nullptr ? "no such test plug-in" : "";
        callback (std::move (plugin), error);
    }
};
} // namespace testplugins
