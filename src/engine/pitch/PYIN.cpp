/*
 * Estimates the likely fundamental frequencies of each block of samples and returns them as Vamp
 * features. process() does the work: it copies the block, has the Yin estimator find candidates,
 * keeps them as pitches in a history and returns the raw estimates. Block size and threshold
 * distribution reach the estimator through reset(), which initialise() calls.
 * getOutputDescriptors() assigns the output numbers that process() files its features under, so
 * calling it changes where they go. The remaining methods describe the plug-in to a host.
 */
#include "engine/pitch/PYIN.h"

#include <cmath>

// The estimator's frame size of 2048 matches the default blockSize, so process() can run without
// initialise().
PYIN::PYIN (float inputSampleRate)
    : Vamp::Plugin (inputSampleRate),
      yin (2048, (std::uint64_t) inputSampleRate)
{
}

PYIN::~PYIN() = default;

std::string PYIN::getIdentifier() const   { return "pyin"; }
std::string PYIN::getName() const         { return "pYin"; }
std::string PYIN::getDescription() const  { return "Monophonic pitch and note tracking based on a probabilistic Yin extension."; }
std::string PYIN::getMaker() const        { return "Quilltone"; }
std::string PYIN::getCopyright() const    { return "Part of Quilltone; distributed under the program's licence."; }
int PYIN::getPluginVersion() const        { return 1; }

PYIN::ParameterList PYIN::getParameterDescriptors() const
{
    auto make = [] (const char* identifier, const char* name, float maximum, float defaultValue,
                    std::vector<std::string> valueNames)
    {
        ParameterDescriptor d;
        d.identifier = identifier;
        d.name = name;
        d.description = ".";
        d.unit = "";
        d.minValue = 0.0f;
        d.maxValue = maximum;
        d.defaultValue = defaultValue;
        d.isQuantized = true;
        d.quantizeStep = 1.0f;
        d.valueNames = std::move (valueNames);
        return d;
    };

    // A name's position in its list is the parameter's value: the default 2 of the first one means
    // "Beta (mean 0.15)".
    return { make ("threshdistr", "Yin threshold distribution", 7.0f, 2.0f,
                   { "Uniform", "Beta (mean 0.10)", "Beta (mean 0.15)", "Beta (mean 0.20)",
                     "Beta (mean 0.30)", "Single Value 0.10", "Single Value 0.15", "Single Value 0.20" }),
             make ("outputunvoiced", "Output estimates classified as unvoiced?", 2.0f, 0.0f,
                   { "No", "Yes", "Yes, as negative frequencies" }) };
}

float PYIN::getParameter (std::string identifier) const
{
    if (identifier == "threshdistr")        return thresholdDistribution;
    if (identifier == "outputunvoiced")     return outputUnvoiced;
    if (identifier == "lowampsuppression")  return lowAmplitudeThreshold;
    return 0.0f;
}

// Unknown identifiers are ignored. A new threshold distribution reaches the estimator only at the
// next reset(), while a new low-amplitude threshold already counts in the next process().
void PYIN::setParameter (std::string identifier, float value)
{
    if (identifier == "threshdistr")
        thresholdDistribution = value;
    else if (identifier == "outputunvoiced")
        outputUnvoiced = value;
    else if (identifier == "lowampsuppression")
        lowAmplitudeThreshold = value;
}

PYIN::ProgramList PYIN::getPrograms() const   { return {}; }
std::string PYIN::getCurrentProgram() const   { return ""; }
void PYIN::selectProgram (std::string)        {}

bool PYIN::initialise (size_t channelCount, size_t newStepSize, size_t newBlockSize)
{
    // Both limits are 1, so anything but a single channel is refused and the earlier settings
    // stay.
    if (channelCount < getMinChannelCount() || channelCount > getMaxChannelCount())
        return false;

    channels = channelCount;
    stepSize = newStepSize;
    blockSize = newBlockSize;
    // Has to follow the assignments above, because reset() passes blockSize on to the estimator.
    reset();
    return true;
}

void PYIN::reset()
{
    yin.setDistribution (thresholdDistribution);
    yin.setFrameSize (blockSize);
    // Both histories are cleared together, since equal indices in them belong to the same frame.
    candidateHistory.clear();
    timestampHistory.clear();
}

PYIN::InputDomain PYIN::getInputDomain() const  { return TimeDomain; }
size_t PYIN::getPreferredBlockSize() const      { return 2048; }
size_t PYIN::getPreferredStepSize() const       { return 256; }
size_t PYIN::getMinChannelCount() const         { return 1; }
size_t PYIN::getMaxChannelCount() const         { return 1; }

// Although const, this sets the mutable output numbers. Each must equal its descriptor's position
// in the list, so an output inserted in the middle shifts the numbers after it.
PYIN::OutputList PYIN::getOutputDescriptors() const
{
    OutputList outputs;
    // One frame per step: 44100 Hz with a step of 256 gives about 172.3 per second.
    const float outputRate = m_inputSampleRate / (float) stepSize;

    auto make = [&] (const char* identifier, const char* name, const char* description, const char* unit)
    {
        OutputDescriptor d;
        d.identifier = identifier;
        d.name = name;
        d.description = description;
        d.unit = unit;
        d.isQuantized = false;
        d.sampleType = OutputDescriptor::FixedSampleRate;
        d.sampleRate = outputRate;
        d.hasDuration = false;
        return d;
    };

    auto withExtents = [] (OutputDescriptor d, float minValue, float maxValue)
    {
        d.hasKnownExtents = true;
        d.minValue = minValue;
        d.maxValue = maxValue;
        return d;
    };

    auto withBins = [] (OutputDescriptor d, size_t bins)
    {
        d.hasFixedBinCount = true;
        d.binCount = bins;
        return d;
    };

    // No bin count is fixed here or for the probabilities, since the number of candidates can
    // differ between frames.
    outputs.push_back (withExtents (make ("f0candidates", "F0 Candidates",
                                          "Estimated fundamental frequency candidates.", "Hz"),
                                    lowestFrequency, 500.0f));
    outputF0Candidates = 0;

    outputs.push_back (withExtents (make ("f0probs", "Candidate Probabilities",
                                          "Probabilities  of estimated fundamental frequency candidates.", ""),
                                    0.0f, 1.0f));
    outputF0Probabilities = 1;

    outputs.push_back (withBins (withExtents (make ("voicedprob", "Voiced Probability",
                                                    "Probability that the signal is voiced according to Probabilistic Yin.", ""),
                                              0.0f, 1.0f), 1));
    outputVoicedProbability = 2;

    outputs.push_back (withBins (withExtents (make ("candidatesalience", "Candidate Salience",
                                                    "Candidate Salience", ""),
                                              0.0f, 1.0f), blockSize / 2));
    outputCandidateSalience = 3;

    outputs.push_back (withBins (make ("smoothedpitchtrack", "Smoothed Pitch Track", ".", "Hz"), 1));
    outputSmoothedPitchTrack = 4;

    auto notes = withBins (make ("notes", "Notes", "Derived fixed-pitch note frequencies", "Hz"), 1);
    notes.sampleType = OutputDescriptor::VariableSampleRate;
    notes.hasDuration = true;
    outputs.push_back (notes);
    outputNotes = 5;

    return outputs;
}

PYIN::FeatureSet PYIN::process (const float* const* inputBuffers, Vamp::RealTime timestamp)
{
    // Features are dated a quarter block after the block's start: 512 samples for a block of 2048,
    // about 11.6 ms at 44100 Hz.
    const auto featureTime = timestamp
                             + Vamp::RealTime::frame2RealTime ((long) (blockSize / 4),
                                                               (unsigned int) std::lround (m_inputSampleRate));

    std::vector<double> frame (blockSize);
    float sumOfSquares = 0.0f;

    for (size_t i = 0; i < blockSize; ++i)
    {
        const float sample = inputBuffers[0][i];
        frame[i] = sample;
        sumOfSquares += sample * sample;
    }

    const float rms = std::sqrt (sumOfSquares / (float) blockSize);
    const auto estimate = yin.analyseFrame (frame.data());

    // The history keeps the candidates as pitches, quietened below the low-amplitude threshold.
    PitchCandidates pitches;
    pitches.reserve (estimate.candidates.size());

    for (auto& [frequency, probability] : estimate.candidates)
    {
        // 440 Hz gives 69 and 220 Hz gives 57.
        const double pitch = 12.0 * std::log (frequency / 440.0) / 0.6931471805599453 + 69.0;
        double weighted = probability;

        if (lowAmplitudeThreshold > rms)
        {
            // The weight reaches 1 at the threshold, so there is no jump there, and stays just
            // above 0 for silence. With threshold 0.3 and rms 0.1 it is 0.103 / 0.303, about 0.34.
            // Only the history is weighted, not the returned probabilities.
            const auto weight = (float) ((0.01 * lowAmplitudeThreshold + rms) / (1.01 * lowAmplitudeThreshold));
            weighted *= weight;
        }

        pitches.emplace_back (pitch, weighted);
    }

    // Both histories gain one entry per call, even when there are no candidates, and keep growing
    // until reset().
    candidateHistory.push_back (std::move (pitches));
    timestampHistory.push_back (featureTime);

    FeatureSet features;
    Feature feature;
    feature.hasTimestamp = true;
    feature.timestamp = featureTime;
    feature.hasDuration = false;

    feature.values.clear();
    for (auto& candidate : estimate.candidates)
        feature.values.push_back ((float) candidate.first);
    // While the output numbers are all still 0, the four features share one list and only the
    // order of these push_back() calls tells them apart, so it must not change.
    features[outputF0Candidates].push_back (feature);

    // Sums the unweighted probabilities: 0.5 and 0.2 give 0.7, and no candidates give 0.
    float voicedProbability = 0.0f;
    feature.values.clear();
    for (auto& candidate : estimate.candidates)
    {
        feature.values.push_back ((float) candidate.second);
        voicedProbability = (float) ((double) voicedProbability + candidate.second);
    }
    features[outputF0Probabilities].push_back (feature);

    feature.values.assign (1, voicedProbability);
    features[outputVoicedProbability].push_back (feature);

    feature.values.clear();
    feature.values.reserve (estimate.salience.size());
    for (auto s : estimate.salience)
        feature.values.push_back ((float) s);
    features[outputCandidateSalience].push_back (feature);

    return features;
}

PYIN::FeatureSet PYIN::getRemainingFeatures()
{
    return {};
}
