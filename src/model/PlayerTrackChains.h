#pragma once

#include "model/ProjectTracks.h"

class AudioMediator;

/**
    The project's tracks while no plug-in tracks window exists: the player's
    track chains, used directly. Without a player there are no tracks, and
    adding one only registers its "Track" node.
*/
class PlayerTrackChains : public ProjectTracks
{
public:
    explicit PlayerTrackChains (AudioMediator& mediator) : mediator (mediator) {}

    int getNumTrackEditors() override;
    AudioTrackGraph* getTrackGraph (int index) override;
    std::unique_ptr<juce::XmlElement> createMixerSettingsXml (int index) override;
    void addTrackEditor (int trackNumber) override;
    void removeTrackEditor (int index) override;

private:
    AudioMediator& mediator;
};
