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
    folder). The first time a process asks for any of the folders below, what older versions kept
    in macOS-style folders under the home folder is brought over (see moveLegacyFiles), and the
    temporary files of writes that were killed are removed from them. */
juce::File userDataFolder();

/** User presets and the favourites file. */
juce::File presetsFolder();

/** The MIDI mapping file. */
juce::File mappingsFile();

/** Skin files the user picked, copied here by the window. */
juce::File skinsFolder();

/** Linux only (nothing elsewhere): brings the files of the folders older versions used
    (~/Library/Audio/Presets/Drovakplug/Kelpwick for presets, favourites and the mapping file,
    the configuration folder's "Application Support/Drovak Audio/Kelpwick/Skins" for skins) into
    the folders above (vx::userfolders::carryOverLegacyFiles): moved, or copied where they cannot
    be moved, never over a file already there. Run by the accessors above once per process, so
    whatever could not be brought over is tried again at the next start. */
void moveLegacyFiles();

/** What the last moveLegacyFiles into the current data folder could not bring over and why, as a
    message for the user; empty when nothing was left behind. Taken once: the next call answers
    empty until another start leaves something behind again. */
juce::String takeLegacyFilesNotice();
} // namespace vx::userfolders
