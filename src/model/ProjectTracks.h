#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class AudioTrackGraph;

/**
    The project's tracks as the project file reads and writes them: one plug-in
    chain (AudioTrackGraph) per track, in track order.

    The plug-in tracks window keeps a track editor per track and implements
    this itself, registering with AudioMediator::setProjectTracks() while it
    exists, so that tracks are added and removed together with their editors.
    Until then the mediator uses the player's tracks directly (PlayerTrackChains).
*/
class ProjectTracks
{
public:
    virtual ~ProjectTracks() = default;

    /** The number of tracks (of track editors, for the window). */
    virtual int getNumTrackEditors() = 0;

    /** The plug-in chain of track i; null for an index that names no track. */
    virtual AudioTrackGraph* getTrackGraph (int index) = 0;

    /** The settings element the project file keeps for track i: a copy of the
        "FILTERGRAPH" + i element of its chain, or an empty
        "MixerSettingsForTrack" element for an index that names no track. */
    virtual std::unique_ptr<juce::XmlElement> createMixerSettingsXml (int index) = 0;

    /** Creates a track with that number (and registers its "Track" node). */
    virtual void addTrackEditor (int trackNumber) = 0;

    /** Removes and deletes track i. */
    virtual void removeTrackEditor (int index) = 0;

    /** Deletes the block components of track i's chain editor; the chain itself
        is left alone. Nothing to do without the window. */
    virtual void deleteAllBlocks (int /*index*/) {}

    /** The open parameter windows of that plug-in (node id) of that track
        show its curve flags again. Nothing to do without the window; a track
        or plug-in that does not exist does nothing. */
    virtual void refreshCurveToggles (int /*trackNumber*/, int /*nodeID*/) {}
};
