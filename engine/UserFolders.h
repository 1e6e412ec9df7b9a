#pragma once

#include <juce_core/juce_core.h>

/** Where the user's own files live: presets and favourites, the MIDI mapping file and skins.
    Every reader and writer of those files asks here, so the folder names exist once.

    On Linux they live in the XDG data folder ($XDG_DATA_HOME, else ~/.local/share), in
    "Drovak Audio/Kelpwick"; on macOS and Windows in the folders the macOS version has always used.
    Folders are not created here: whoever writes a file creates its folder. */
namespace vx::userfolders
{
inline constexpr const char* kMappingsFileName = "midi-mappings.xml";

/** The folder of all the user's Kelpwick files on Linux ("Drovak Audio/Kelpwick" in the XDG data
    folder). On Linux, asking for any of the folders below first moves what older versions kept
    in macOS-style folders under the home folder (see moveLegacyFiles). */
juce::File userDataFolder();

/** User presets and the favourites file. */
juce::File presetsFolder();

/** The MIDI mapping file. */
juce::File mappingsFile();

/** Skin files the user picked, copied here by the window. */
juce::File skinsFolder();

/** Linux only (nothing elsewhere): moves the files of the folders older versions used
    (~/Library/Audio/Presets/Drovakplug/Kelpwick for presets, favourites and the mapping file,
    the configuration folder's "Application Support/Drovak Audio/Kelpwick/Skins" for skins) into
    the folders above, once: only while the new folder or file does not exist yet. A file that
    cannot be moved stays where it was. Called by the accessors above; cheap when there is nothing
    to do. */
void moveLegacyFiles();
} // namespace vx::userfolders
