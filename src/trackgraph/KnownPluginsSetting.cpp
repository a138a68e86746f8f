/*
 * Passes a plug-in list between memory and one XML value of the settings. Restoring goes through
 * listIn, which vets the value; storing sets the value, saves, then parses the file afresh,
 * because asking the settings object would only give back what was just set.
 */
#include "trackgraph/KnownPluginsSetting.h"

namespace
{
// Null when the value is absent, is not XML or has another root tag, so restore then never touches
// the list.
std::unique_ptr<juce::XmlElement> listIn (const juce::PropertiesFile& settings)
{
    auto xml = settings.getXmlValue (KnownPluginsSetting::key);
    return xml != nullptr && xml->hasTagName ("KNOWNPLUGINS") ? std::move (xml) : nullptr;
}
} // namespace

void KnownPluginsSetting::restore (juce::KnownPluginList& list, const juce::PropertiesFile& settings)
{
    if (auto xml = listIn (settings))
        list.recreateFromXml (*xml);
}

bool KnownPluginsSetting::store (const juce::KnownPluginList& list, juce::PropertiesFile& settings)
{
    const auto xml = list.createXml();

    if (xml == nullptr)
        return false;

    settings.setValue (key, xml.get());

    if (! settings.save())
        return false;

    const auto onDisk = readBlacklistOnDisk (settings.getFile());

    // Only the blacklist is compared; further entries on the disk do no harm, and an empty
    // blacklist passes at once.
    for (auto& entry : list.getBlacklistedFiles())
        if (! onDisk.contains (entry))
            return false;

    return true;
}

juce::StringArray KnownPluginsSetting::readBlacklistOnDisk (const juce::File& settingsFile)
{
    // The settings file as the framework writes it: one "VALUE" a setting,
    // a list held as the value's child element.
    const auto document = juce::parseXMLIfTagMatches (settingsFile, "PROPERTIES");

    if (document == nullptr)
        return {};

    for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
    {
        if (value->getStringAttribute ("name") != key)
            continue;

        if (auto* stored = value->getChildByName ("KNOWNPLUGINS"))
        {
            juce::KnownPluginList read;
            read.recreateFromXml (*stored);
            return read.getBlacklistedFiles();
        }
    }

    return {};
}
