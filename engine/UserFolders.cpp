#include "engine/UserFolders.h"

#include "engine/UserFileName.h"

#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
    #include <sys/stat.h>
#endif

namespace vx::userfolders
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
    juce::File xdgDataHome()
    {
        // The XDG rule: an unset, empty or relative value means the default.
        if (const auto* value = std::getenv ("XDG_DATA_HOME"); value != nullptr && juce::File::isAbsolutePath (value))
            return juce::File (juce::String::fromUTF8 (value));

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    }
#endif

    // Where the macOS version keeps these files; older versions used the same places on Linux.
    juce::File macStylePresetsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
            .getChildFile ("Library/Audio/Presets/Drovakplug/Kelpwick");
    }

    juce::File macStyleSkinsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Application Support/Drovak Audio/Kelpwick/Skins");
    }

#if JUCE_LINUX || JUCE_BSD
    juce::File linuxPresetsFolder() { return userDataFolder().getChildFile ("Presets"); }
    juce::File linuxSkinsFolder() { return userDataFolder().getChildFile ("Skins"); }
    juce::File linuxMappingsFile() { return userDataFolder().getChildFile (kMappingsFileName); }

    /** Only regular files are moved: moving a FIFO or a device to another disk would open it for
        reading, and wait on it. */
    bool isRegularFile (const juce::File& file)
    {
        struct stat status
        {
        };

        return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
    }

    /** Moves the regular files directly inside `from` (not `skip`) into `to`, under their own names;
        `to` is created first. */
    void moveFolderContents (const juce::File& from, const juce::File& to, const juce::String& skip = {})
    {
        if (! to.createDirectory())
            return;

        for (const auto& file : from.findChildFiles (juce::File::findFiles, false, "*"))
        {
            if (file.getFileName() == skip || ! isRegularFile (file))
                continue;

            const auto target = fileInFolder (to, file.getFileName());

            if (target != juce::File() && ! target.exists())
                file.moveFileTo (target);
        }

        // An emptied old folder goes; one that still holds something stays.
        if (from.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty())
            from.deleteFile();
    }
#endif
} // namespace

juce::File userDataFolder()
{
#if JUCE_LINUX || JUCE_BSD
    return xdgDataHome().getChildFile ("Drovak Audio").getChildFile ("Kelpwick");
#else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support/Drovak Audio/Kelpwick");
#endif
}

void moveLegacyFiles()
{
#if JUCE_LINUX || JUCE_BSD
    const auto oldPresets = macStylePresetsFolder();

    if (oldPresets.isDirectory())
    {
        // The mapping file first: moving the presets may remove the emptied old folder.
        if (const auto oldMappings = oldPresets.getChildFile (kMappingsFileName);
            isRegularFile (oldMappings) && ! linuxMappingsFile().exists() && userDataFolder().createDirectory())
            oldMappings.moveFileTo (linuxMappingsFile());

        if (! linuxPresetsFolder().exists())
            moveFolderContents (oldPresets, linuxPresetsFolder(), kMappingsFileName);
    }

    if (const auto oldSkins = macStyleSkinsFolder(); oldSkins.isDirectory() && ! linuxSkinsFolder().exists())
        moveFolderContents (oldSkins, linuxSkinsFolder());
#endif
}

juce::File presetsFolder()
{
#if JUCE_LINUX || JUCE_BSD
    moveLegacyFiles();
    return linuxPresetsFolder();
#else
    return macStylePresetsFolder();
#endif
}

juce::File mappingsFile()
{
#if JUCE_LINUX || JUCE_BSD
    moveLegacyFiles();
    return linuxMappingsFile();
#else
    return macStylePresetsFolder().getChildFile (kMappingsFileName);
#endif
}

juce::File skinsFolder()
{
#if JUCE_LINUX || JUCE_BSD
    moveLegacyFiles();
    return linuxSkinsFolder();
#else
    return macStyleSkinsFolder();
#endif
}
} // namespace vx::userfolders
