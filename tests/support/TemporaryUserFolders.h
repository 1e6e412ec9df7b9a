#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kelpwick::testing
{
/** For as long as it lives: HOME, the XDG folders and the working directory in a fresh folder of
    their own, put back afterwards. HOME and the data folder lie apart, so that a file that lands
    in HOME by mistake is seen. */
class TemporaryUserFolders
{
public:
    TemporaryUserFolders()
    {
        workingDirectory().createDirectory();
        home().createDirectory();

        for (const auto* name : kNames)
            saved.push_back (std::getenv (name) != nullptr ? std::optional<std::string> (std::getenv (name))
                                                           : std::nullopt);

        setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home().getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        workingDirectory().setAsCurrentWorkingDirectory();
    }

    ~TemporaryUserFolders()
    {
        previousWorkingDirectory.setAsCurrentWorkingDirectory();

        for (size_t i = 0; i < std::size (kNames); ++i)
        {
            if (saved[i])
                setenv (kNames[i], saved[i]->c_str(), 1);
            else
                unsetenv (kNames[i]);
        }

        root.deleteRecursively();
    }

    juce::File home() const { return root.getChildFile ("home"); }
    juce::File workingDirectory() const { return root.getChildFile ("cwd"); }
    juce::File kelpwickData() const { return root.getChildFile ("data/Drovak Audio/Kelpwick"); }
    juce::File presetsFolder() const { return kelpwickData().getChildFile ("Presets"); }
    juce::File skinsFolder() const { return kelpwickData().getChildFile ("Skins"); }
    juce::File mappingsFile() const { return kelpwickData().getChildFile ("midi-mappings.xml"); }
    juce::File oldPresets() const { return home().getChildFile ("Library/Audio/Presets/Drovakplug/Kelpwick"); }
    juce::File oldSkins() const
    {
        return home().getChildFile (".config/Application Support/Drovak Audio/Kelpwick/Skins");
    }

    /** A file of exactly this name in the folder, its path made by hand: nothing reads the name. */
    static juce::File child (const juce::File& folder, const juce::String& name)
    {
        return juce::File::createFileWithoutCheckingPath (folder.getFullPathName() + "/" + name);
    }

    const juce::File root { juce::File::createTempFile ("user-folders") };

private:
    static constexpr const char* kNames[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };
    const juce::File previousWorkingDirectory { juce::File::getCurrentWorkingDirectory() };
    std::vector<std::optional<std::string>> saved;
};
} // namespace kelpwick::testing
