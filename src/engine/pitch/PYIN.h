#pragma once

#include "engine/pitch/Yin.h"

#include <vamp-sdk/Plugin.h>

#include <string>
#include <utility>
#include <vector>

/**
    Frame-wise probabilistic Yin pitch tracking, written as a Vamp plug-in and
    compiled into the program.

    The analysis constructs it directly with a sample rate and calls process()
    once per frame of 2048 samples (without initialise()); the returned feature
    set holds, under output number 0, four features in this order: candidate
    frequencies, their probabilities, the voiced probability (their sum) and
    the per-lag salience. After getOutputDescriptors() the four features go to
    the output numbers 0 .. 3 instead.

    The end-of-stream smoothing and note tracking are not part of this program:
    getRemainingFeatures() returns nothing.
*/
class PYIN : public Vamp::Plugin
{
public:
    explicit PYIN (float inputSampleRate);
    ~PYIN() override;

    std::string getIdentifier() const override;
    std::string getName() const override;
    std::string getDescription() const override;
    std::string getMaker() const override;
    std::string getCopyright() const override;
    int getPluginVersion() const override;

    ParameterList getParameterDescriptors() const override;
    float getParameter (std::string identifier) const override;
    void setParameter (std::string identifier, float value) override;

    ProgramList getPrograms() const override;
    std::string getCurrentProgram() const override;
    void selectProgram (std::string name) override;

    bool initialise (size_t channels, size_t stepSize, size_t blockSize) override;
    void reset() override;

    InputDomain getInputDomain() const override;
    size_t getPreferredBlockSize() const override;
    size_t getPreferredStepSize() const override;
    size_t getMinChannelCount() const override;
    size_t getMaxChannelCount() const override;

    OutputList getOutputDescriptors() const override;

    /** Reads block-size samples of the first channel; the caller provides them. */
    FeatureSet process (const float* const* inputBuffers, Vamp::RealTime timestamp) override;

    FeatureSet getRemainingFeatures() override;

    //==============================================================================
    using PitchCandidates = std::vector<std::pair<double, double>>;

    size_t getBlockSize() const noexcept                        { return blockSize; }
    size_t getStepSize() const noexcept                         { return stepSize; }
    const Yin& getEstimator() const noexcept                    { return yin; }

    /** Per processed frame: (MIDI pitch, probability weighted by the level). */
    const std::vector<PitchCandidates>& getCandidateHistory() const noexcept { return candidateHistory; }
    const std::vector<Vamp::RealTime>& getTimestampHistory() const noexcept  { return timestampHistory; }

private:
    size_t channels = 0;
    size_t stepSize = 256;
    size_t blockSize = 2048;
    float lowestFrequency = 50.0f;

    Yin yin;

    mutable int outputF0Candidates = 0;
    mutable int outputF0Probabilities = 0;
    mutable int outputVoicedProbability = 0;
    mutable int outputCandidateSalience = 0;
    mutable int outputSmoothedPitchTrack = 0;
    mutable int outputNotes = 0;

    float thresholdDistribution = 2.0f;
    float outputUnvoiced = 0.0f;
    float lowAmplitudeThreshold = 0.3f;

    std::vector<PitchCandidates> candidateHistory;
    std::vector<Vamp::RealTime> timestampHistory;

    PYIN (const PYIN&) = delete;
    PYIN& operator= (const PYIN&) = delete;
};
