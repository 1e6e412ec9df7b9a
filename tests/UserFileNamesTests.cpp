/*
 * Checks that names of presets and skins are treated as single file names in their own folders and
 * never as paths. It covers fileInFolder, preset save, list, load and favourites, the move of the
 * old folders and skin listing, storing and copying, each driven by the shared kNameCases table.
 * Names with tildes, punctuation, leading dots or spaces must give a file of that exact name in
 * the folder. Empty names, dot, dot-dot and names with a slash give an empty juce::File. Each test
 * ends by checking that no regular file appeared under the home folder or the working directory,
 * where a name taken as a path would land.
 */
#include "editor/SkinChoices.h"
#include "engine/PluginProcessor.h"
#include "engine/UserFileName.h"
#include "engine/UserFolders.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** The user's folders in a temporary folder of their own for one test. */
class UserFileNames : public ::testing::Test
{
protected:
    // Shortcuts to the folders of the fixture's TemporaryUserFolders.
    juce::File home() const { return folders.home(); }
    juce::File workingDirectory() const { return folders.workingDirectory(); }
    juce::File presetsFolder() const { return folders.presetsFolder(); }
    juce::File skinsFolder() const { return folders.skinsFolder(); }
    juce::File oldPresets() const { return folders.oldPresets(); }
    juce::File oldSkins() const { return folders.oldSkins(); }
    static juce::File child (const juce::File& folder, const juce::String& name)
    {
        return kelpwick::testing::TemporaryUserFolders::child (folder, name);
    }

    static void write (const juce::File& file, const juce::String& text)
    {
        // A fatal assertion here returns only from write, not from the test; the caller goes on
        // after a failed write.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Writes the text as UTF-8, with no header bytes and its line endings unchanged.
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr)) << file.getFullPathName();
    }

    /** Whatever regular files lie under the folder. */
    static juce::StringArray filesUnder (const juce::File& folder)
    {
        juce::StringArray paths;

        // Searches recursively for files only; ignoreHiddenFiles is not set, so files whose names
        // start with a dot are found too.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
            paths.add (file.getFullPathName());

        return paths;
    }

    kelpwick::testing::TemporaryUserFolders folders;
    // Declared after folders, and members are initialised in declaration order, so this reference
    // binds to an already built root.
    const juce::File& root = folders.root;
};

/** Names a user types or a file carries, and whether a file of the folder can have that name. */
struct NameCase
{
    const char* name;
    // Whether fileInFolder gives a file for the name; false for names that are empty, dot, dot-dot
    // or contain a slash.
    bool aFileName;
};

// clang-format off
const NameCase kNameCases[] = {
    { "~Lead", true },
    { "~", true },
    { "~root", true },
    { "~Kick #2; a:b, c@d", true },
    { "Kick #2", true },
    { "semi;colon", true },
    { "co:lon", true },
    { "com,ma", true },
    { "at@sign", true },
    { ".hidden", true },
    { "..twodots", true },
    { "trailing..", true },
    { "...", true },
    { " spaced ", true },
    { "back\\slash", true }, // a path only on Windows
    { "", false },
    { ".", false },
    { "..", false },
    { "../Escape", false },
    { "a/b", false },
    { "/tmp/absolute", false },
    { "~/Lead", false },
};
// clang-format on

juce::String presetWithCategory (const juce::String& category)
{
    // A minimal saved state: the category attribute that getPresetCategory reads, and one
    // parameter.
    juce::XmlElement root ("VexlineState");
    root.setAttribute ("presetCategory", category);
    auto* param = root.createNewChildElement ("PARAM");
    param->setAttribute ("id", "filter.cutoff");
    param->setAttribute ("value", 1234.0);
    return root.toString();
}

juce::String skinText (const juce::String& name)
{
    // The skin JSON is built by plain concatenation, with the name put in as given.
    return R"({"format":"kelpwickskin","version":1,"name":")" + name
           + R"(","colours":{"accent":"#00ff88","chassis":"#929390","bay":"#595454","pads":"#46474b",)"
           + R"("modules":"#979795"}})";
}
} // namespace

TEST_F (UserFileNames, ANameIsAFileOfTheFolderOrNothing)
{
    const auto folder = presetsFolder();

    for (const auto& c : kNameCases)
    {
        SCOPED_TRACE (c.name);
        const auto file = vx::userfolders::fileInFolder (folder, c.name);

        if (c.aFileName)
        {
            // The name joins the folder path unchanged, so "~Lead" stays a child named "~Lead"
            // rather than a path under the home folder.
            EXPECT_EQ (file.getFullPathName(), folder.getFullPathName() + "/" + c.name);
            EXPECT_EQ (file.getParentDirectory(), folder);
            EXPECT_EQ (file.getFileName(), juce::String (c.name));
        }
        else
        {
            // An empty juce::File stands for "no file of this folder".
            EXPECT_EQ (file, juce::File());
        }
    }
}

TEST_F (UserFileNames, PresetsOfAnyNameAreSavedListedLoadedAndStarredInThePresetFolder)
{
    KelpwickProcessor processor;
    auto& presets = processor.presetManager;
    int index = 0;

    for (const auto& c : kNameCases)
    {
        SCOPED_TRACE (c.name);
        // A distinct category per case, "category 1", "category 2" and so on, so a read can only
        // match the file just written.
        const auto category = "category " + juce::String (++index);

        // Saved from the window: under the name's legal form, in the preset folder.
        const auto legal = PresetManager::legalPresetName (c.name);

        // A name whose legal form is empty cannot be saved from the window, so the save checks are
        // skipped for it.
        if (legal.isNotEmpty())
        {
            const auto saved = presets.savePreset (c.name, category);
            ASSERT_TRUE (saved) << saved.problem;
            EXPECT_EQ (saved.name, legal);
            EXPECT_TRUE (child (presetsFolder(), legal + ".vexline").existsAsFile());
            EXPECT_TRUE (presets.listPresets().contains (legal));
            EXPECT_EQ (presets.getPresetCategory (legal), category);
            EXPECT_TRUE (presets.loadPreset (legal));
        }

        // Copied in by the user under its own name: listed, read and loaded as that file. With
        // its extension, only a name with a separator in it, or none at all, is no file name.
        if (juce::String (c.name).isNotEmpty() && ! juce::String (c.name).containsChar ('/'))
        {
            // "." becomes "..vexline" and "..." becomes "....vexline"; both are plain file names
            // once the extension is added.
            const auto copied = child (presetsFolder(), juce::String (c.name) + ".vexline");
            write (copied, presetWithCategory ("copied " + category));
            EXPECT_EQ (presets.userPresetFile (c.name), copied);
            EXPECT_TRUE (presets.listPresets().contains (c.name));
            EXPECT_EQ (presets.getPresetCategory (c.name), "copied " + category);
            EXPECT_TRUE (presets.loadPreset (c.name));
        }
        else
        {
            // An empty name, or one with a slash such as "../Escape", resolves to no file and
            // cannot be loaded.
            EXPECT_EQ (presets.userPresetFile (c.name), juce::File());
            EXPECT_FALSE (presets.loadPreset (c.name));
        }

        // Favourites hold names, not paths.
        if (juce::String (c.name).isNotEmpty())
        {
            presets.setFavorite (c.name, true);
            EXPECT_TRUE (presets.isFavorite (c.name));
            // Clearing the star again leaves the favourites as they were before this case.
            presets.setFavorite (c.name, false);
            EXPECT_FALSE (presets.isFavorite (c.name));
        }
    }

    // The favourites sit in the preset folder itself.
    EXPECT_EQ (presets.favoritesFile(), child (presetsFolder(), "favorites.txt"));
    EXPECT_TRUE (filesUnder (home()).isEmpty()) << filesUnder (home()).joinIntoString ("\n");
    EXPECT_TRUE (filesUnder (workingDirectory()).isEmpty()) << filesUnder (workingDirectory()).joinIntoString ("\n");
}

TEST_F (UserFileNames, FilesOfTheOldFoldersArriveUnderTheirOwnNames)
{
    juce::StringArray presetNames;

    // Only names that fileInFolder accepts can exist as files in the old folder.
    for (const auto& c : kNameCases)
        if (c.aFileName)
            presetNames.add (c.name);

    for (const auto& name : presetNames)
        write (child (oldPresets(), name + ".vexline"), presetWithCategory ("old " + name));

    write (child (oldSkins(), "~mine.kelpwickskin"), skinText ("Tilde"));
    write (child (oldSkins(), "Plain.kelpwickskin"), skinText ("Plain"));

    // The processor's first look at the folders moves the old files.
    KelpwickProcessor processor;
    auto& presets = processor.presetManager;

    for (const auto& name : presetNames)
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (child (presetsFolder(), name + ".vexline").existsAsFile());
        EXPECT_TRUE (presets.listPresets().contains (name));
        EXPECT_EQ (presets.getPresetCategory (name), "old " + name);
        EXPECT_TRUE (presets.loadPreset (name));
    }

    for (const auto* name : { "~mine.kelpwickskin", "Plain.kelpwickskin" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (child (skinsFolder(), name).existsAsFile());
        EXPECT_TRUE (vx::skin::listSkinFiles().contains (child (skinsFolder(), name)));
    }

    // Once everything is moved, the old folders are removed.
    EXPECT_FALSE (oldPresets().exists());
    EXPECT_FALSE (oldSkins().exists());
    EXPECT_TRUE (filesUnder (home()).isEmpty()) << filesUnder (home()).joinIntoString ("\n");
    EXPECT_TRUE (filesUnder (workingDirectory()).isEmpty()) << filesUnder (workingDirectory()).joinIntoString ("\n");
}

TEST_F (UserFileNames, SkinsOfAnyNameAreListedRememberedAndCopiedIntoTheSkinsFolder)
{
    using Kind = vx::skin::StoredSkin::Kind;
    const auto elsewhere = root.getChildFile ("downloads");

    for (const auto& c : kNameCases)
    {
        SCOPED_TRACE (c.name);
        const auto fileName = juce::String (c.name) + ".kelpwickskin";

        // Chosen from the folder, remembered in "uiSkin", and found again by that name. The
        // property comes from states made elsewhere too: a name that is a path on any system
        // names no skin.
        juce::ValueTree state ("VexlineState");
        // The state holds the file name with its extension, which is how "uiSkin" remembers a
        // skin.
        state.setProperty (vx::skin::kSkinProperty, fileName, nullptr);

        // A slash or a backslash makes the name a path on some system, so these names are expected
        // to fall back to the factory skin.
        if (! juce::String (c.name).containsAnyOf ("/\\"))
        {
            const auto inFolder = child (skinsFolder(), fileName);
            write (inFolder, skinText (c.name));
            EXPECT_TRUE (vx::skin::listSkinFiles().contains (inFolder));
            EXPECT_EQ (vx::skin::skinFileNamed (fileName), std::optional<juce::File> (inFolder));

            const auto stored = vx::skin::storedSkinFromState (state);
            EXPECT_EQ (stored.kind, Kind::file);
            EXPECT_EQ (stored.file, inFolder);
            EXPECT_TRUE (vx::skin::parseSkinFile (stored.file).has_value());
            // Removed so that the copy below finds the name free.
            ASSERT_TRUE (inFolder.deleteFile());

            // "Load file..." from another folder: copied in under its own name.
            const auto picked = child (elsewhere, fileName);
            write (picked, skinText (c.name));
            const auto read = vx::skin::readSkinFile (picked);
            ASSERT_TRUE (read.document.has_value()) << read.problem;
            // The copy writes the bytes already read, not the picked file again.
            const auto copy = vx::skin::copyIntoSkinsFolder (picked, read.fileBytes);
            EXPECT_TRUE (copy.stored) << copy.problem;
            // With the name free, the target is the plain name, with no numbered suffix.
            EXPECT_EQ (copy.target, inFolder);
            EXPECT_TRUE (inFolder.existsAsFile());
            // Removed so the next case starts from an empty downloads folder.
            ASSERT_TRUE (picked.deleteFile());
        }
        else
        {
            EXPECT_FALSE (vx::skin::skinFileNamed (fileName).has_value());
            // A name that is a path gives the factory kind rather than a file.
            EXPECT_EQ (vx::skin::storedSkinFromState (state).kind, Kind::factory);
        }
    }

    EXPECT_TRUE (filesUnder (home()).isEmpty()) << filesUnder (home()).joinIntoString ("\n");
    EXPECT_TRUE (filesUnder (workingDirectory()).isEmpty()) << filesUnder (workingDirectory()).joinIntoString ("\n");
}
