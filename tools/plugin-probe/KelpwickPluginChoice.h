#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelpwick::probe
{
/** Kelpwick's LV2 URI and its VST3 name and maker, as the build gives them. */
inline constexpr const char* kLv2Uri = "https://drovak.audio/plugins/kelpwick";
inline constexpr const char* kProductName = "Kelpwick";
inline constexpr const char* kMakerName = "Drovak Audio";

/** The descriptions of Kelpwick that the format finds in the folder. The framework's LV2 format lists
    every plug-in on the LV2 path, not only those of the folder given, so an LV2 is taken by its URI
    alone; a VST3 by its name and maker. */
inline void findKelpwick (juce::AudioPluginFormat& format, const juce::File& folder,
                          juce::OwnedArray<juce::PluginDescription>& found)
{
    const bool lv2 = format.getName() == "LV2";

    for (const auto& identifier :
         format.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, true))
    {
        if (lv2 && identifier != kLv2Uri)
            continue;

        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, identifier);

        for (int i = types.size(); --i >= 0;)
            if (lv2 || (types[i]->name == kProductName && types[i]->manufacturerName == kMakerName))
                found.add (types.removeAndReturn (i));
    }
}
} // namespace kelpwick::probe
