#include "model/PlayerTrackChains.h"

#include "app/AppServices.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "trackgraph/AudioTrackGraph.h"

int PlayerTrackChains::getNumTrackEditors()
{
    if (auto* player = getSoundsPlayer())
        return player->getTracks().size();

    return 0;
}

AudioTrackGraph* PlayerTrackChains::getTrackGraph (int index)
{
    if (auto* player = getSoundsPlayer())
        if (juce::isPositiveAndBelow (index, player->getTracks().size()))
            return player->getTracks()[index];

    return nullptr;
}

std::unique_ptr<juce::XmlElement> PlayerTrackChains::createMixerSettingsXml (int index)
{
    if (auto* graph = getTrackGraph (index))
        return graph->createXml (index);

    return std::make_unique<juce::XmlElement> ("MixerSettingsForTrack");
}

void PlayerTrackChains::addTrackEditor (int trackNumber)
{
    if (auto* player = getSoundsPlayer())
        player->addTrack (trackNumber);

    mediator.addTrackTree (trackNumber);
}

void PlayerTrackChains::removeTrackEditor (int index)
{
    if (auto* graph = getTrackGraph (index))
        getSoundsPlayer()->removeTrack (graph);
}
