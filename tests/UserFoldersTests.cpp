/*
 * Tests where the user's files live on Linux and how files from the older preset and skin folders
 * are moved on first use. Each test runs in a fixture whose TemporaryUserFolders gives HOME and
 * the XDG folders a fresh folder, so the folder functions and the processor see only files the
 * test wrote. One test derives every path from XDG_DATA_HOME; the others seed the old folders and
 * check that the files are moved, that no file in the new folders is overwritten, and that the old
 * folders are removed.
 */
#include "engine/PluginProcessor.h"
#include "engine/UserFolders.h"
#include "tests/support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** HOME and the XDG folders in a fresh folder of their own for one test, and back afterwards. */
class UserFolders : public ::testing::Test
{
protected:
    juce::File home() const { return folders.home(); }
    juce::File dataHome() const { return folders.root.getChildFile ("data"); }
    juce::File kelpwickData() const { return folders.kelpwickData(); }
    juce::File oldPresets() const { return folders.oldPresets(); }
    juce::File oldSkins() const { return folders.oldSkins(); }

    // ASSERT_TRUE inside this void helper returns only from the helper, not from the calling test.
    static void write (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    }

    kelpwick::testing::TemporaryUserFolders folders;
};

// The mapping file sets target 0 to 21; the move test reads that number back through macroCC[0].
const juce::String kMappings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KELPWICK_MIDIMAPPINGS>\n"
                               "  <TARGET index=\"0\" name=\"Repeat\" mapping=\"21\"/>\n</KELPWICK_MIDIMAPPINGS>\n";
} // namespace

TEST_F (UserFolders, OnLinuxEveryFileLivesInTheXdgDataFolder)
{
    struct Case
    {
        // nullptr stands for an unset variable, which is different from "", a variable that is set
        // but empty.
        const char* xdgDataHome; // nullptr: unset
        juce::File expectedBase;
    };

    const auto defaultBase = home().getChildFile (".local/share/Drovak Audio/Kelpwick");
    // Only the absolute path given in the first case is used. An unset, empty or relative
    // XDG_DATA_HOME falls back to .local/share under home.
    const Case cases[] = {
        { dataHome().getFullPathName().toRawUTF8(), kelpwickData() },
        { nullptr, defaultBase },
        { "", defaultBase },
        { "relative/data", defaultBase },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xdgDataHome != nullptr ? c.xdgDataHome : "(unset)");

        if (c.xdgDataHome != nullptr)
            setenv ("XDG_DATA_HOME", c.xdgDataHome, 1);
        else
            unsetenv ("XDG_DATA_HOME");

        // The presets folder, the skins folder and the mappings file all sit directly under the
        // same base.
        EXPECT_EQ (vx::userfolders::userDataFolder(), c.expectedBase);
        EXPECT_EQ (vx::userfolders::presetsFolder(), c.expectedBase.getChildFile ("Presets"));
        EXPECT_EQ (vx::userfolders::skinsFolder(), c.expectedBase.getChildFile ("Skins"));
        EXPECT_EQ (vx::userfolders::mappingsFile(), c.expectedBase.getChildFile ("midi-mappings.xml"));
    }

    // Asking creates nothing.
    EXPECT_FALSE (home().getChildFile (".local").exists());
    EXPECT_FALSE (dataHome().exists());
}

TEST_F (UserFolders, FilesOfTheOldMacStyleFoldersAreMovedOnFirstUse)
{
    // The mappings file starts in the old presets folder but is expected at the root of the new
    // data folder, not under Presets.
    write (oldPresets().getChildFile ("Night Drive.vexline"), "<VexlineState/>");
    write (oldPresets().getChildFile ("favorites.txt"), "Night Drive");
    write (oldPresets().getChildFile ("midi-mappings.xml"), kMappings);
    write (oldSkins().getChildFile ("Mine.kelpwickskin"), "{}");

    // The processor reads its mapping file on construction: the first use of the folders.
    KelpwickProcessor processor;
    // 21 shows that the processor found the moved mapping file while it was being constructed.
    EXPECT_EQ (processor.macroCC[0].load(), 21);

    const auto presets = kelpwickData().getChildFile ("Presets");
    EXPECT_EQ (presets.getChildFile ("Night Drive.vexline").loadFileAsString(), "<VexlineState/>");
    EXPECT_EQ (presets.getChildFile ("favorites.txt").loadFileAsString(), "Night Drive");
    EXPECT_EQ (kelpwickData().getChildFile ("midi-mappings.xml").loadFileAsString(), kMappings);
    EXPECT_FALSE (presets.getChildFile ("midi-mappings.xml").exists());
    EXPECT_EQ (kelpwickData().getChildFile ("Skins/Mine.kelpwickskin").loadFileAsString(), "{}");
    EXPECT_TRUE (processor.presetManager.isFavorite ("Night Drive"));
    EXPECT_TRUE (processor.presetManager.listPresets().contains ("Night Drive"));

    // The emptied old folders are gone; a file that turns up there later is left alone.
    EXPECT_FALSE (oldPresets().exists());
    EXPECT_FALSE (oldSkins().exists());
    write (oldPresets().getChildFile ("Later.vexline"), "<VexlineState/>");
    // A later call to presetsFolder does not repeat the move: the new file stays in the recreated
    // old folder.
    vx::userfolders::presetsFolder();
    EXPECT_TRUE (oldPresets().getChildFile ("Later.vexline").existsAsFile());
    EXPECT_FALSE (presets.getChildFile ("Later.vexline").exists());
}

// When a file exists in both places, the new copy is kept, and the old one stays where it was
// instead of being deleted.
TEST_F (UserFolders, NothingIsMovedOverFilesAlreadyInTheNewFolders)
{
    write (oldPresets().getChildFile ("Shared.vexline"), "old");
    write (oldPresets().getChildFile ("midi-mappings.xml"), "old mappings");
    write (kelpwickData().getChildFile ("Presets/Shared.vexline"), "new");
    write (kelpwickData().getChildFile ("midi-mappings.xml"), "new mappings");

    vx::userfolders::moveLegacyFiles();

    EXPECT_EQ (kelpwickData().getChildFile ("Presets/Shared.vexline").loadFileAsString(), "new");
    EXPECT_EQ (kelpwickData().getChildFile ("midi-mappings.xml").loadFileAsString(), "new mappings");
    EXPECT_EQ (oldPresets().getChildFile ("Shared.vexline").loadFileAsString(), "old");
    EXPECT_EQ (oldPresets().getChildFile ("midi-mappings.xml").loadFileAsString(), "old mappings");
}
