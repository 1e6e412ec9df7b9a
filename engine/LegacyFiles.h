#pragma once

#include <juce_core/juce_core.h>

/** Bringing the files that older versions kept in other folders (presets, favourites, the mapping
    file, skins) into the folders the program uses now. */
namespace vx::userfolders
{
/** Where the old files lie and where they belong now. */
struct LegacyFolders
{
    juce::File oldPresets;
    juce::File oldSkins;
    juce::File presets;
    juce::File mappingsFile;
    juce::File skins;

    /** What earlier starts did with old files they could not remove: copied (and the copy is the
        user's from then on, also once changed or removed) or reported as left behind. */
    juce::File record;
};

/** Brings every regular file of the old folders over, at every start, so that what failed once
    is tried again: moved where it can be, copied where the old folder may not be changed (or lies
    on another disk, or is itself a link to a folder kept elsewhere, which keeps its files), and
    the old folder removed once empty. Nothing is ever written over a file already in the new
    folders: an identical one means the file is there already, a favourites file takes the old
    one's names, and anything else stays where it was and is reported, once. An old file that a
    new name already leads to through links stays. Answers a message for the user naming what
    could not be brought over and why (the first few files by name, and how many more); empty
    when nothing was left behind. Two processes starting at once take turns. */
juce::String carryOverLegacyFiles (const LegacyFolders& folders);
} // namespace vx::userfolders
