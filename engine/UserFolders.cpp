#include "engine/UserFolders.h"

#include "engine/LegacyFiles.h"
#include "engine/UserFileWriter.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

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
#endif

    /** What the last carry-over into a data folder could not bring over, until the window takes it. */
    struct PendingNotice
    {
        std::mutex mutex;
        juce::File dataFolder;
        juce::String text;
    };

    PendingNotice& pendingNotice()
    {
        static PendingNotice notice;
        return notice;
    }

    /** Once per process and set of folders, on the first use of any of them: the old versions'
        files are brought over, and the temporary files that killed writes left behind go. */
    void prepareFolders()
    {
        static std::mutex mutex;
        static std::set<juce::String> prepared;

        const auto key = userDataFolder().getFullPathName() + "\n" + macStylePresetsFolder().getFullPathName() + "\n"
                         + macStyleSkinsFolder().getFullPathName();
        const std::lock_guard<std::mutex> lock (mutex);

        if (! prepared.insert (key).second)
            return;

        moveLegacyFiles();

#if JUCE_LINUX || JUCE_BSD
        for (const auto& folder : { linuxPresetsFolder(), userDataFolder(), linuxSkinsFolder() })
#else
        for (const auto& folder : { macStylePresetsFolder(), macStyleSkinsFolder() })
#endif
            vx::userfiles::removeAbandonedTemporaryFiles (folder);
    }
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
    const auto data = userDataFolder();
    auto text =
        carryOverLegacyFiles ({ macStylePresetsFolder(), macStyleSkinsFolder(), linuxPresetsFolder(),
                                linuxMappingsFile(), linuxSkinsFolder(), data.getChildFile (".legacy-files.xml") });

    auto& notice = pendingNotice();
    const std::lock_guard<std::mutex> lock (notice.mutex);
    notice.dataFolder = data;
    notice.text = std::move (text);
#endif
}

juce::String takeLegacyFilesNotice()
{
    auto& notice = pendingNotice();
    const std::lock_guard<std::mutex> lock (notice.mutex);

    if (notice.dataFolder != userDataFolder())
        return {};

    return std::exchange (notice.text, {});
}

juce::File presetsFolder()
{
    prepareFolders();
#if JUCE_LINUX || JUCE_BSD
    return linuxPresetsFolder();
#else
    return macStylePresetsFolder();
#endif
}

juce::File mappingsFile()
{
    prepareFolders();
#if JUCE_LINUX || JUCE_BSD
    return linuxMappingsFile();
#else
    return macStylePresetsFolder().getChildFile (kMappingsFileName);
#endif
}

juce::File skinsFolder()
{
    prepareFolders();
#if JUCE_LINUX || JUCE_BSD
    return linuxSkinsFolder();
#else
    return macStyleSkinsFolder();
#endif
}
} // namespace vx::userfolders
