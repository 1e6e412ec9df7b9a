#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace kelpwick::testing
{
/** For a test or benchmark program's whole run: HOME and the XDG config and data folders in a fresh
    folder of its own, deleted when this ends, so that nothing the program does touches the real user's
    presets, mappings or skins. Made before anything reads those folders (the framework included). */
class ThrowawayHome
{
public:
    explicit ThrowawayHome (const char* namePrefix) : home (juce::File::createTempFile (namePrefix))
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    }

    ~ThrowawayHome() { home.deleteRecursively(); }

    ThrowawayHome (const ThrowawayHome&) = delete;
    ThrowawayHome& operator= (const ThrowawayHome&) = delete;

private:
    const juce::File home;
};
} // namespace kelpwick::testing
