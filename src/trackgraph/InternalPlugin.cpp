/*
 * Presents a processor to the host as a plug-in instance, passing most calls straight to the inner
 * object. Buses are held on both sides and have to agree. The constructor copies the inner layout
 * outwards; once mirroringInnerBuses is cleared, changes travel the other way: the inner processor
 * is asked first, and the layout that results is handed to it. Parameters are not copied to the
 * wrapper, so code that wants them goes through parametersOf or parameterOwnerOf.
 */
#include "trackgraph/InternalPlugin.h"
#include "trackgraph/StereoAdapter.h"

InternalPlugin::InternalPlugin (std::unique_ptr<juce::AudioProcessor> innerProcessor)
    : inner (std::move (innerProcessor))
{
    // A non-null processor is a precondition: the loops below and the forwarding methods
    // dereference it directly.
    jassert (inner != nullptr);

    for (const bool isInput : { true, false })
    {
        // Bus counts are matched before the layout is set, since a layout describes a given number
        // of buses. Each loop stops at the first refusal; without the break, a refused change
        // would leave the count as it was and the loop would never end.
        while (getBusCount (isInput) < inner->getBusCount (isInput))
            if (! addBus (isInput))
                break;

        while (getBusCount (isInput) > inner->getBusCount (isInput))
            if (! removeBus (isInput))
                break;
    }

    // This must come before the flag is cleared: processorLayoutsChanged can run during the call,
    // and with the flag still set it does not send the layout back to the processor it came from.
    setBusesLayout (inner->getBusesLayout());
    mirroringInnerBuses = false;
}

InternalPlugin::~InternalPlugin() = default;

const juce::Array<juce::AudioProcessorParameter*>& InternalPlugin::parametersOf (juce::AudioProcessor& processor)
{
    return parameterOwnerOf (processor).getParameters();
}

// Unwraps by dynamic type. An adapter is followed recursively, so an adapter around a wrapper ends
// at the wrapper's inner processor. The result is a reference into the object passed in and is
// valid only while that object keeps its hosted processor.
juce::AudioProcessor& InternalPlugin::parameterOwnerOf (juce::AudioProcessor& processor)
{
    if (auto* wrapper = dynamic_cast<InternalPlugin*> (&processor))
        return wrapper->getInnerProcessor();

    if (auto* adapter = dynamic_cast<StereoAdapter*> (&processor))
        return parameterOwnerOf (adapter->getPlugin());

    return processor;
}

const juce::String InternalPlugin::getName() const                        { return inner->getName(); }
juce::StringArray InternalPlugin::getAlternateDisplayNames() const         { return inner->getAlternateDisplayNames(); }

void InternalPlugin::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The host sets rate and block size on the wrapper, so the inner processor has to be told them
    // here, before it prepares, or its getSampleRate and getBlockSize would be out of date inside
    // prepareToPlay.
    inner->setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);
    inner->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
}

void InternalPlugin::releaseResources()                                    { inner->releaseResources(); }
void InternalPlugin::memoryWarningReceived()                               { inner->memoryWarningReceived(); }
// The buffer goes through without any channel remapping, which is why the two bus layouts have to
// match.
void InternalPlugin::processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer& m)          { inner->processBlock (b, m); }
void InternalPlugin::processBlock (juce::AudioBuffer<double>& b, juce::MidiBuffer& m)         { inner->processBlock (b, m); }
void InternalPlugin::processBlockBypassed (juce::AudioBuffer<float>& b, juce::MidiBuffer& m)  { inner->processBlockBypassed (b, m); }
void InternalPlugin::processBlockBypassed (juce::AudioBuffer<double>& b, juce::MidiBuffer& m) { inner->processBlockBypassed (b, m); }

// Both answers are an unconditional yes because the inner processor decides later, in
// canApplyBusCountChange.
bool InternalPlugin::canAddBus (bool) const                                { return true; }
bool InternalPlugin::canRemoveBus (bool) const                             { return true; }

bool InternalPlugin::canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& outNewBusProperties)
{
    // The base class goes first: it fills in the new bus's properties, and if it refuses, the
    // inner processor has not been touched yet.
    if (! juce::AudioPluginInstance::canApplyBusCountChange (isInput, isAddingBuses, outNewBusProperties))
        return false;

    // While the constructor copies the inner buses, the wrapper changes alone.
    // Afterwards a change counts only when the inner processor makes it too.
    if (mirroringInnerBuses)
        return true;

    // This changes the inner processor as well as asking it, and its success is what permits the
    // wrapper's own change. During construction that would be wrong: with two inner inputs and one
    // on the wrapper, adding the missing bus would take the inner processor to three.
    return isAddingBuses ? inner->addBus (isInput) : inner->removeBus (isInput);
}

bool InternalPlugin::supportsDoublePrecisionProcessing() const             { return inner->supportsDoublePrecisionProcessing(); }
double InternalPlugin::getTailLengthSeconds() const                        { return inner->getTailLengthSeconds(); }
bool InternalPlugin::acceptsMidi() const                                   { return inner->acceptsMidi(); }
bool InternalPlugin::producesMidi() const                                  { return inner->producesMidi(); }
bool InternalPlugin::supportsMPE() const                                   { return inner->supportsMPE(); }
bool InternalPlugin::isMidiEffect() const                                  { return inner->isMidiEffect(); }
void InternalPlugin::reset()                                               { inner->reset(); }
void InternalPlugin::setNonRealtime (bool isNonRealtime) noexcept          { inner->setNonRealtime (isNonRealtime); }

juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    // The inner processor's own editor, registered as its active editor so that
    // the processor can reach it.
    return inner->createEditorIfNeeded();
}

bool InternalPlugin::hasEditor() const                                     { return inner->hasEditor(); }
void InternalPlugin::refreshParameterList()                                { inner->refreshParameterList(); }
int InternalPlugin::getNumPrograms()                                       { return inner->getNumPrograms(); }
int InternalPlugin::getCurrentProgram()                                    { return inner->getCurrentProgram(); }
void InternalPlugin::setCurrentProgram (int index)                         { inner->setCurrentProgram (index); }
const juce::String InternalPlugin::getProgramName (int index)              { return inner->getProgramName (index); }
void InternalPlugin::changeProgramName (int index, const juce::String& n)  { inner->changeProgramName (index, n); }
void InternalPlugin::getStateInformation (juce::MemoryBlock& d)            { inner->getStateInformation (d); }
void InternalPlugin::getCurrentProgramStateInformation (juce::MemoryBlock& d) { inner->getCurrentProgramStateInformation (d); }
void InternalPlugin::setStateInformation (const void* data, int size)      { inner->setStateInformation (data, size); }
void InternalPlugin::setCurrentProgramStateInformation (const void* data, int size) { inner->setCurrentProgramStateInformation (data, size); }

void InternalPlugin::processorLayoutsChanged()
{
    // Every layout the wrapper takes was accepted by the inner rule; hand it on.
    const auto layout = getBusesLayout();

    // While mirroring, the wrapper passes through half-copied layouts that must not reach the
    // inner processor. The support check is repeated because a bus-count change can also lead
    // here, not only a layout approved through isBusesLayoutSupported.
    if (! mirroringInnerBuses && inner->checkBusesLayoutSupported (layout))
        inner->setBusesLayout (layout);
}

void InternalPlugin::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // Both objects need the play head: the base call keeps the wrapper's own getPlayHead right,
    // and the inner processor reads its own copy while processing.
    juce::AudioPluginInstance::setPlayHead (newPlayHead);
    inner->setPlayHead (newPlayHead);
}

void InternalPlugin::updateTrackProperties (const TrackProperties& properties) { inner->updateTrackProperties (properties); }

bool InternalPlugin::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return inner->checkBusesLayoutSupported (layouts);
}

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& d) const
{
    const int ins = inner->getTotalNumInputChannels();
    const int outs = inner->getTotalNumOutputChannels();
    const auto name = inner->getName();
    const bool midiIn = inner->acceptsMidi();

    // Starts from a blank description so that nothing the caller left in the object survives in a
    // field not set below.
    d = juce::PluginDescription();
    // There is no file behind the plug-in, so its name also serves as identifier.
    // InternalPluginFormat finds the type by this name, so renaming a processor breaks the match
    // with descriptions stored earlier.
    d.name = d.descriptiveName = d.fileOrIdentifier = name;
    d.pluginFormatName = "Internal";
    d.manufacturerName = "JUCE";
    d.version = "2.5";
    // Inputs take precedence over MIDI: 2 inputs give "Effect" even if MIDI is accepted; 0 inputs
    // give "Synth" with MIDI and "Generator" without. Only the "Synth" case counts as an
    // instrument.
    d.category = ins > 0 ? "Effect" : (midiIn ? "Synth" : "Generator");
    d.isInstrument = ins == 0 && midiIn;
    d.numInputChannels = ins;
    d.numOutputChannels = outs;
    // Derived from the name alone, so the id is the same in each session but changes with the
    // name.
    d.uniqueId = name.hashCode();
    d.deprecatedUid = 0;
    d.lastFileModTime = juce::Time();
    d.lastInfoUpdateTime = juce::Time();
    d.hasSharedContainer = false;
}
