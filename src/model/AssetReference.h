#pragma once

#include "model/QltAssetManager.h"

/**
    A sound or synthesis file as the model names it: a location (one of the
    asset folders) and a path relative to that folder, with "/" as separator.
    For location 0 the path is absolute, or searched under every folder.
*/
struct AssetReference
{
    juce::String path;
    QltAssetManager::Location location = QltAssetManager::Absolute;

    AssetReference() = default;

    AssetReference (const juce::String& relativePath, QltAssetManager::Location where)
        : path (relativePath), location (where)
    {
    }

    AssetReference (const juce::String& relativePath, int where)
        : path (relativePath), location ((QltAssetManager::Location) where)
    {
    }

    bool operator== (const AssetReference& other) const { return location == other.location && path == other.path; }
    bool operator!= (const AssetReference& other) const { return ! operator== (other); }
};
