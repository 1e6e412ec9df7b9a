// What older versions kept in the macOS-style folders under the home folder, brought into the
// folders used now also where the old folder may not be changed, with the user told what stayed.

#include "editor/EditorSkinMenu.h"
#include "engine/PluginProcessor.h"
#include "engine/PresetManager.h"
#include "support/RawFiles.h"
#include "support/TemporaryUserFolders.h"
#include "support/UserFilesChild.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
namespace raw = kelpwick::testing::raw;
using kelpwick::testing::UserFilesChild;

const std::string kMappings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<KELPWICK_MIDIMAPPINGS>\n"
                              "  <TARGET index=\"0\" name=\"REPEAT\" mapping=\"21\"/>\n</KELPWICK_MIDIMAPPINGS>\n";

std::string factoryPresetBytes (const char* name)
{
    const auto* preset = PresetManager::findFactoryPreset (name);
    return preset != nullptr ? std::string (preset->data, (size_t) preset->size) : std::string();
}

/** What a "start" child reported, line by line. */
struct StartReport
{
    juce::StringArray lines;
    juce::StringArray warnings;
    int exitStatus = -1;

    bool has (const juce::String& line) const { return lines.contains (line); }
};

StartReport startAs (const std::vector<std::string>& words, const UserFilesChild::Options& options)
{
    UserFilesChild child (words, options);
    StartReport report;
    report.lines.addLines (juce::String::fromUTF8 (child.readRest().c_str()));
    report.exitStatus = child.wait();

    for (const auto& line : report.lines)
        if (line.startsWith ("warning "))
            report.warnings.add (line.fromFirstOccurrenceOf ("warning ", false, false).replace ("\\n", "\n"));

    return report;
}

void changeOwner (const juce::File& file, uid_t id)
{
    ASSERT_EQ (::lchown (raw::path (file).c_str(), id, id), 0) << file.getFullPathName();

    if (file.isDirectory() && ! file.isSymbolicLink())
        for (const auto& child : file.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            changeOwner (child, id);
}

class LegacyFiles : public ::testing::Test
{
protected:
    void TearDown() override
    {
        vx::skin::skinWarningHandler = nullptr;

        // Left so that the folders can be removed, also when this test does not run as root.
        for (const auto& folder : { folders.oldPresets(), folders.oldSkins() })
        {
            ::chmod (raw::path (folder).c_str(), 0755);

            for (const auto& name : raw::names (folder))
                ::chmod (raw::path (folder.getChildFile (name)).c_str(), 0644);
        }
    }

    kelpwick::testing::TemporaryUserFolders folders;
};
} // namespace

TEST_F (LegacyFiles, FilesInAnOldFolderThatMayNotBeChangedAreCopiedAndWhatCannotBeReadIsReported)
{
    const auto myKick = factoryPresetBytes ("Gentle Motion");
    const auto secret = factoryPresetBytes ("Half Light");
    ASSERT_FALSE (myKick.empty());

    // What an older version left, made by a run as root: the user may read the folder but not change
    // it, and one preset not even read. The new preset folder is there already, empty, as a version
    // that could not move the files left it.
    const std::map<std::string, std::pair<juce::File, std::string>> old {
        { "preset", { folders.oldPresets().getChildFile ("My Kick.vexline"), myKick } },
        { "secret", { folders.oldPresets().getChildFile ("Secret.vexline"), secret } },
        { "favourites", { folders.oldPresets().getChildFile ("favorites.txt"), "My Kick" } },
        { "mappings", { folders.oldPresets().getChildFile ("midi-mappings.xml"), kMappings } },
        { "skin", { folders.oldSkins().getChildFile ("Mine.kelpwickskin"), "{\"format\":\"kelpwickskin\"}" } },
    };

    for (const auto& [what, file] : old)
        ASSERT_TRUE (raw::writeBytes (file.first, file.second)) << what;

    ASSERT_TRUE (raw::makeFolder (folders.presetsFolder()));

    // As root, the user is made real: the starts run as an unprivileged user, to whom the old
    // files are root's. Otherwise the old folders are made read-only for their owner.
    const auto asRoot = ::geteuid() == 0;
    const auto secretFile = old.at ("secret").first;
    ASSERT_EQ (::chmod (raw::path (secretFile).c_str(), asRoot ? 0600 : 0000), 0);

    if (asRoot)
    {
        changeOwner (folders.root.getChildFile ("data"), UserFilesChild::kUnprivilegedId);
    }
    else
    {
        for (const auto& [what, file] : old)
        {
            if (what == "secret")
                continue;

            ASSERT_EQ (::chmod (raw::path (file.first).c_str(), 0444), 0);
        }

        for (const auto& folder : { folders.oldPresets(), folders.oldSkins() })
            ASSERT_EQ (::chmod (raw::path (folder).c_str(), 0555), 0);
    }

    const UserFilesChild::Options user { {}, true };
    const std::vector<std::string> start { "start", "My Kick", "Secret" };
    const auto first = startAs (start, user);

    if (first.exitStatus == 126 || first.exitStatus == 127)
        GTEST_SKIP() << "The test runner could not be started as user " << UserFilesChild::kUnprivilegedId
                     << " (exit status " << first.exitStatus
                     << "), so an old folder the user may not change cannot be made real here.";

    // This start: the preset loads, the star and the mapping are there, and the window says which
    // file stayed behind and why.
    EXPECT_EQ (first.exitStatus, 0);
    EXPECT_TRUE (first.has ("loaded My Kick yes")) << first.lines.joinIntoString ("\n");
    EXPECT_TRUE (first.has ("favourite My Kick yes"));
    EXPECT_TRUE (first.has ("mapping 0 21"));
    EXPECT_TRUE (first.has ("loaded Secret no"));
    ASSERT_EQ (first.warnings.size(), 1);
    EXPECT_TRUE (first.warnings[0].contains (secretFile.getFullPathName() + "\nIt may not be read ("))
        << first.warnings[0];
    EXPECT_FALSE (first.warnings[0].contains ("My Kick")) << first.warnings[0];

    EXPECT_TRUE (raw::readBytes (folders.presetsFolder().getChildFile ("My Kick.vexline")) == myKick);
    EXPECT_EQ (raw::readBytes (folders.presetsFolder().getChildFile ("favorites.txt")), "My Kick");
    EXPECT_EQ (raw::readBytes (folders.mappingsFile()), kMappings);
    EXPECT_EQ (raw::readBytes (folders.skinsFolder().getChildFile ("Mine.kelpwickskin")), old.at ("skin").second);
    EXPECT_FALSE (raw::nameExists (folders.presetsFolder().getChildFile ("Secret.vexline")));

    // The old files stay as they were (the one nobody may read is looked at once it may be).
    for (const auto& [what, file] : old)
        EXPECT_TRUE (what == "secret" || raw::readBytes (file.first) == file.second) << what;

    // Every later start: the same, and the file that stayed behind is tried again.
    const auto second = startAs (start, user);
    EXPECT_TRUE (second.has ("loaded My Kick yes"));
    ASSERT_EQ (second.warnings.size(), 1);
    EXPECT_TRUE (second.warnings[0].contains (secretFile.getFullPathName())) << second.warnings[0];
    EXPECT_FALSE (second.warnings[0].contains ("My Kick")) << second.warnings[0];

    ASSERT_EQ (::chmod (raw::path (secretFile).c_str(), 0644), 0);
    EXPECT_TRUE (raw::readBytes (secretFile) == secret);
    const auto third = startAs (start, user);
    EXPECT_TRUE (third.has ("loaded Secret yes")) << third.lines.joinIntoString ("\n");
    EXPECT_TRUE (third.warnings.isEmpty()) << third.warnings.joinIntoString ("\n");

    // The copies are the user's now: an edited preset is not taken for another file of that
    // name, nor replaced, and a removed skin does not come back.
    const auto edited = factoryPresetBytes ("Slow Bloom");
    const auto copied = folders.presetsFolder().getChildFile ("My Kick.vexline");
    ASSERT_TRUE (raw::writeBytes (copied, edited));
    ASSERT_EQ (::lchown (raw::path (copied).c_str(), asRoot ? UserFilesChild::kUnprivilegedId : ::geteuid(),
                         asRoot ? UserFilesChild::kUnprivilegedId : ::getegid()),
               0);
    ASSERT_EQ (::unlink (raw::path (folders.skinsFolder().getChildFile ("Mine.kelpwickskin")).c_str()), 0);

    const auto fourth = startAs (start, user);
    EXPECT_TRUE (fourth.has ("loaded My Kick yes"));
    EXPECT_TRUE (fourth.warnings.isEmpty()) << fourth.warnings.joinIntoString ("\n");
    EXPECT_TRUE (raw::readBytes (copied) == edited);
    EXPECT_FALSE (raw::nameExists (folders.skinsFolder().getChildFile ("Mine.kelpwickskin")));
}

TEST_F (LegacyFiles, WhatCouldNotBeBroughtOverIsShownOnceWhenTheWindowOpens)
{
    // The user saved a preset of the same name, and starred things, in the new folder while the
    // old files were out of reach.
    const auto oldShared = folders.oldPresets().getChildFile ("Shared.vexline");
    const auto newShared = folders.presetsFolder().getChildFile ("Shared.vexline");
    ASSERT_TRUE (raw::writeBytes (oldShared, "<VexlineState presetCategory=\"Old\"/>"));
    ASSERT_TRUE (raw::writeBytes (newShared, "<VexlineState presetCategory=\"New\"/>"));
    ASSERT_TRUE (raw::writeBytes (folders.oldPresets().getChildFile ("favorites.txt"), "Old One\r\nBoth"));
    ASSERT_TRUE (raw::writeBytes (folders.presetsFolder().getChildFile ("favorites.txt"), "Both\r\nNew One"));
    ASSERT_TRUE (raw::writeBytes (folders.oldPresets().getChildFile ("Plain.vexline"), "<VexlineState/>"));

    juce::StringArray warnings;
    vx::skin::skinWarningHandler = [&warnings] (const juce::String& message) { warnings.add (message); };

    {
        KelpwickProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
        ASSERT_EQ (warnings.size(), 1);
        EXPECT_TRUE (warnings[0].contains (oldShared.getFullPathName()
                                           + "\nA different file of that name is already in "
                                           + folders.presetsFolder().getFullPathName() + "."))
            << warnings[0];
        EXPECT_FALSE (warnings[0].contains ("favorites.txt")) << warnings[0];
        EXPECT_FALSE (warnings[0].contains ("Plain")) << warnings[0];

        // Both favourites lists are kept; the plain preset came over.
        EXPECT_TRUE (processor.presetManager.isFavorite ("Old One"));
        EXPECT_TRUE (processor.presetManager.isFavorite ("New One"));
        EXPECT_TRUE (processor.presetManager.listPresets().contains ("Plain"));

        // A second window says nothing more.
        window.reset (processor.createEditor());
        EXPECT_EQ (warnings.size(), 1);
    }

    // Nor does a later start: the user knows, and both files stay as they are.
    const auto later = startAs ({ "start" }, {});
    EXPECT_EQ (later.exitStatus, 0);
    EXPECT_TRUE (later.warnings.isEmpty()) << later.warnings.joinIntoString ("\n");
    EXPECT_EQ (raw::readBytes (oldShared), "<VexlineState presetCategory=\"Old\"/>");
    EXPECT_EQ (raw::readBytes (newShared), "<VexlineState presetCategory=\"New\"/>");
}

TEST_F (LegacyFiles, OldFilesThatTheNewNamesReachThroughLinksStayWhereTheyAre)
{
    // Users who went on using the old folder linked the new one to it, or the old one to the new,
    // or linked single files back into it: the new names lead to the old files themselves.
    const auto kick = factoryPresetBytes ("Gentle Motion");
    ASSERT_FALSE (kick.empty());

    struct Arrangement
    {
        const char* what;
        std::function<void (const kelpwick::testing::TemporaryUserFolders&)> make;
    };

    const auto writeFiles = [&kick] (const juce::File& folder)
    {
        return raw::writeBytes (folder.getChildFile ("Kick.vexline"), kick)
               && raw::writeBytes (folder.getChildFile ("favorites.txt"), "Kick")
               && raw::writeBytes (folder.getChildFile ("midi-mappings.xml"), kMappings);
    };

    const Arrangement arrangements[] = {
        { "the new preset folder is a link to the old one",
          [&] (const auto& f)
          {
              ASSERT_TRUE (writeFiles (f.oldPresets()));
              ASSERT_TRUE (raw::makeLink (f.presetsFolder(), raw::path (f.oldPresets())));
          } },
        { "the old folder is a link to the new preset folder",
          [&] (const auto& f)
          {
              ASSERT_TRUE (writeFiles (f.presetsFolder()));
              ASSERT_TRUE (raw::makeLink (f.oldPresets(), raw::path (f.presetsFolder())));
          } },
        { "the new preset and favourites are links into the old folder, one of them relative",
          [&] (const auto& f)
          {
              ASSERT_TRUE (writeFiles (f.oldPresets()));
              ASSERT_TRUE (raw::makeLink (f.presetsFolder().getChildFile ("Kick.vexline"),
                                          raw::path (f.oldPresets().getChildFile ("Kick.vexline"))));
              ASSERT_TRUE (raw::makeLink (f.presetsFolder().getChildFile ("favorites.txt"),
                                          "../../../../home/Library/Audio/Presets/Drovakplug/Kelpwick/favorites.txt"));
          } },
        { "the new preset leads through the old one, itself a link to a synced file",
          [&] (const auto& f)
          {
              const auto synced = f.root.getChildFile ("sync/Kick.vexline");
              ASSERT_TRUE (writeFiles (f.oldPresets()));
              ASSERT_TRUE (raw::writeBytes (synced, kick));
              ASSERT_EQ (::unlink (raw::path (f.oldPresets().getChildFile ("Kick.vexline")).c_str()), 0);
              ASSERT_TRUE (raw::makeLink (f.oldPresets().getChildFile ("Kick.vexline"), raw::path (synced)));
              ASSERT_TRUE (raw::writeBytes (f.presetsFolder().getChildFile ("favorites.txt"), "Kick"));
              ASSERT_EQ (::unlink (raw::path (f.oldPresets().getChildFile ("favorites.txt")).c_str()), 0);
              ASSERT_TRUE (raw::makeLink (f.presetsFolder().getChildFile ("Kick.vexline"),
                                          raw::path (f.oldPresets().getChildFile ("Kick.vexline"))));
          } },
    };

    for (const auto& arrangement : arrangements)
    {
        SCOPED_TRACE (arrangement.what);
        const kelpwick::testing::TemporaryUserFolders user;
        arrangement.make (user);

        if (::testing::Test::HasFatalFailure())
            return;

        // Every name there is, with where it leads when it is a link, and what it holds.
        const auto snapshot = [&user]
        {
            std::map<std::string, std::string> found;

            for (const auto& folder : { user.oldPresets(), user.presetsFolder(), user.root.getChildFile ("sync") })
                for (const auto& name : raw::names (folder))
                    found[raw::path (folder.getChildFile (name))] =
                        raw::linkText (folder.getChildFile (name)) + " "
                        + std::to_string (std::hash<std::string>() (raw::readBytes (folder.getChildFile (name))));

            return found;
        };

        const auto before = snapshot();

        for (int start = 0; start < 2; ++start)
        {
            SCOPED_TRACE ("start " + std::to_string (start + 1));
            const auto report = startAs ({ "start", "Kick" }, {});
            EXPECT_EQ (report.exitStatus, 0);
            EXPECT_TRUE (report.has ("loaded Kick yes")) << report.lines.joinIntoString ("\n");
            EXPECT_TRUE (report.has ("favourite Kick yes"));
            EXPECT_TRUE (report.warnings.isEmpty()) << report.warnings.joinIntoString ("\n");
        }

        // The mapping file has its own place now; everything else is as the user left it.
        EXPECT_EQ (raw::readBytes (user.mappingsFile()), kMappings);
        auto after = snapshot();
        auto expected = before;

        for (auto* found : { &after, &expected })
            for (auto entry = found->begin(); entry != found->end();)
                entry = juce::String (entry->first).endsWith ("midi-mappings.xml")
                                || juce::String (entry->first).endsWith (".lock")
                            ? found->erase (entry)
                            : std::next (entry);

        EXPECT_EQ (after, expected);
    }
}

TEST_F (LegacyFiles, ThousandsOfOldFilesThatStayedAreRememberedAtTheNextStart)
{
    // An old folder the user may not change, holding thousands of presets (long names, as a big
    // library has) that the user already has other versions of, and one that is only there.
    const juce::String longName = juce::String::repeatedString ("Layered Pad ", 16);
    const int count = 3500;

    for (int i = 0; i < count; ++i)
    {
        const auto name = longName + juce::String (i) + ".vexline";
        ASSERT_TRUE (
            raw::writeBytes (folders.oldPresets().getChildFile (name), "<VexlineState presetCategory=\"Old\"/>"));
        ASSERT_TRUE (raw::writeBytes (folders.presetsFolder().getChildFile (name), "<VexlineState/>"));
    }

    const auto only = folders.oldPresets().getChildFile ("Only.vexline");
    ASSERT_TRUE (raw::writeBytes (only, factoryPresetBytes ("Gentle Motion")));

    // As root, the starts run as an unprivileged user, to whom the old folder is root's.
    if (::geteuid() == 0)
    {
        changeOwner (folders.root.getChildFile ("data"), UserFilesChild::kUnprivilegedId);
    }
    else
    {
        ASSERT_EQ (::chmod (raw::path (folders.oldPresets()).c_str(), 0555), 0);
    }

    const UserFilesChild::Options user { {}, true };
    const auto first = startAs ({ "start", "Only" }, user);

    if (first.exitStatus == 126 || first.exitStatus == 127)
        GTEST_SKIP() << "The test runner could not be started as user " << UserFilesChild::kUnprivilegedId;

    EXPECT_TRUE (first.has ("loaded Only yes")) << first.lines.joinIntoString ("\n").substring (0, 2000);
    ASSERT_EQ (first.warnings.size(), 1);

    // The user removes the copy; the next start neither brings it back nor reports again what the
    // user was told about.
    ASSERT_EQ (::unlink (raw::path (folders.presetsFolder().getChildFile ("Only.vexline")).c_str()), 0);
    const auto second = startAs ({ "start", "Only" }, user);
    EXPECT_EQ (second.exitStatus, 0);
    EXPECT_TRUE (second.has ("loaded Only no"));
    EXPECT_TRUE (second.warnings.isEmpty()) << second.warnings.joinIntoString ("\n").substring (0, 2000);
    EXPECT_FALSE (raw::nameExists (folders.presetsFolder().getChildFile ("Only.vexline")));
}

TEST_F (LegacyFiles, AWarningAboutManyFilesNamesTheFirstFewAndCountsTheRest)
{
    // Forty presets and three skins the user already has other versions of: a warning box that
    // listed every one would run off the screen, cut in the middle of a line.
    juce::StringArray oldPaths;

    for (int i = 0; i < 40; ++i)
    {
        const auto name = "Preset " + juce::String (i).paddedLeft ('0', 2) + ".vexline";
        ASSERT_TRUE (
            raw::writeBytes (folders.oldPresets().getChildFile (name), "<VexlineState presetCategory=\"Old\"/>"));
        ASSERT_TRUE (raw::writeBytes (folders.presetsFolder().getChildFile (name), "<VexlineState/>"));
        oldPaths.add (folders.oldPresets().getChildFile (name).getFullPathName());
    }

    for (int i = 0; i < 3; ++i)
    {
        const auto name = "Skin " + juce::String (i) + ".kelpwickskin";
        ASSERT_TRUE (raw::writeBytes (folders.oldSkins().getChildFile (name), "{\"old\":1}"));
        ASSERT_TRUE (raw::writeBytes (folders.skinsFolder().getChildFile (name), "{}"));
    }

    juce::StringArray warnings;
    vx::skin::skinWarningHandler = [&warnings] (const juce::String& message) { warnings.add (message); };
    KelpwickProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
    ASSERT_EQ (warnings.size(), 1);

    // The first five by path, each with its reason, and how many more, and where.
    const auto& warning = warnings[0];

    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (warning.contains (oldPaths[i] + "\nA different file of that name is already in "), i < 5)
            << i << "\n"
            << warning;

    EXPECT_TRUE (warning.endsWith ("\n\n... and 38 more files, also still in " + folders.oldPresets().getFullPathName()
                                   + " and " + folders.oldSkins().getFullPathName() + "."))
        << warning;

    juce::StringArray lines;
    lines.addLines (warning);
    EXPECT_LE (lines.size(), 20) << warning;
}

TEST_F (LegacyFiles, AnOldFolderThatIsALinkToOneKeptElsewhereKeepsItsFiles)
{
    // The user keeps the old folders in a synced folder, which other computers, still on an older
    // version, use too, and linked them where older versions look.
    const auto syncedPresets = folders.root.getChildFile ("sync/Kelpwick");
    const auto syncedSkins = folders.root.getChildFile ("sync/Skins");
    const auto kick = factoryPresetBytes ("Gentle Motion");
    ASSERT_TRUE (raw::writeBytes (syncedPresets.getChildFile ("Kick.vexline"), kick));
    ASSERT_TRUE (raw::writeBytes (syncedPresets.getChildFile ("favorites.txt"), "Kick"));
    ASSERT_TRUE (raw::writeBytes (syncedPresets.getChildFile ("midi-mappings.xml"), kMappings));
    ASSERT_TRUE (raw::writeBytes (syncedSkins.getChildFile ("Mine.kelpwickskin"), "{\"format\":\"kelpwickskin\"}"));
    ASSERT_TRUE (raw::makeLink (folders.oldPresets(), raw::path (syncedPresets)));
    ASSERT_TRUE (raw::makeLink (folders.oldSkins(), "../../../../../sync/Skins"));

    const auto syncedNames = [&]
    {
        auto names = raw::names (syncedPresets);
        names.addArray (raw::names (syncedSkins));
        names.sort (false);
        return names;
    };

    const auto before = syncedNames();

    const auto first = startAs ({ "start", "Kick" }, {});
    EXPECT_EQ (first.exitStatus, 0);
    EXPECT_TRUE (first.has ("loaded Kick yes")) << first.lines.joinIntoString ("\n");
    EXPECT_TRUE (first.has ("favourite Kick yes"));
    EXPECT_TRUE (first.has ("mapping 0 21"));
    EXPECT_TRUE (first.warnings.isEmpty()) << first.warnings.joinIntoString ("\n");
    EXPECT_EQ (raw::readBytes (folders.skinsFolder().getChildFile ("Mine.kelpwickskin")),
               "{\"format\":\"kelpwickskin\"}");

    // The synced folders and the links to them stay as they were.
    EXPECT_EQ (syncedNames(), before);
    EXPECT_TRUE (raw::readBytes (syncedPresets.getChildFile ("Kick.vexline")) == kick);
    EXPECT_EQ (raw::linkText (folders.oldPresets()), raw::path (syncedPresets));
    EXPECT_EQ (raw::linkText (folders.oldSkins()), "../../../../../sync/Skins");

    // The copies are the user's: one removed stays removed.
    ASSERT_EQ (::unlink (raw::path (folders.presetsFolder().getChildFile ("Kick.vexline")).c_str()), 0);
    const auto second = startAs ({ "start", "Kick" }, {});
    EXPECT_TRUE (second.has ("loaded Kick no"));
    EXPECT_TRUE (second.warnings.isEmpty()) << second.warnings.joinIntoString ("\n");
    EXPECT_EQ (syncedNames(), before);
}

TEST_F (LegacyFiles, AnOldLinkToAnotherOldPresetLeadsToWhatItLedToAfterTheMove)
{
    // Other names for presets: links to a preset beside them (one through ".."), to a preset that
    // stays behind because the user has another of its name, and to a file kept elsewhere.
    const auto old = folders.oldPresets();
    const auto elsewhere = folders.root.getChildFile ("sync/Elsewhere.vexline");
    ASSERT_TRUE (raw::writeBytes (old.getChildFile ("Bass.vexline"), factoryPresetBytes ("Gentle Motion")));
    ASSERT_TRUE (raw::writeBytes (old.getChildFile ("Stays.vexline"), factoryPresetBytes ("Half Light")));
    ASSERT_TRUE (
        raw::writeBytes (folders.presetsFolder().getChildFile ("Stays.vexline"), factoryPresetBytes ("Slow Bloom")));
    ASSERT_TRUE (raw::writeBytes (elsewhere, factoryPresetBytes ("Slow Bloom")));

    struct Link
    {
        const char* name;
        std::string text;
    };

    const Link links[] = {
        { "Low", "Bass.vexline" },
        { "Lower", "../Kelpwick/Low.vexline" },
        { "Kept", "Stays.vexline" },
        { "Far", raw::path (elsewhere) },
    };

    for (const auto& link : links)
        ASSERT_TRUE (raw::makeLink (old.getChildFile (juce::String (link.name) + ".vexline"), link.text));

    std::map<std::string, std::string> before;

    for (const auto* name : { "Bass", "Stays", "Low", "Lower", "Kept", "Far" })
        before[name] = raw::readBytes (old.getChildFile (juce::String (name) + ".vexline"));

    const auto report = startAs ({ "start", "Low", "Lower", "Kept", "Far" }, {});
    EXPECT_EQ (report.exitStatus, 0);
    ASSERT_EQ (report.warnings.size(), 1);
    EXPECT_TRUE (report.warnings[0].contains (old.getChildFile ("Stays.vexline").getFullPathName()));
    EXPECT_FALSE (report.warnings[0].contains ("Low")) << report.warnings[0];

    // Every name leads to what it led to: from the new folder, or from the old one where it stayed.
    for (const auto& [name, bytes] : before)
    {
        SCOPED_TRACE (name);
        const auto inNew = folders.presetsFolder().getChildFile (juce::String (name) + ".vexline");
        const auto inOld = old.getChildFile (juce::String (name) + ".vexline");
        EXPECT_TRUE ((name == "Stays" ? raw::readBytes (inOld) : raw::readBytes (inNew)) == bytes);
    }

    for (const auto& link : links)
        EXPECT_NE (raw::linkText (folders.presetsFolder().getChildFile (juce::String (link.name) + ".vexline")),
                   "(no link)")
            << link.name;

    for (const auto* name : { "Low", "Lower", "Kept", "Far" })
        EXPECT_TRUE (report.has ("loaded " + juce::String (name) + " yes")) << name;
}

TEST_F (LegacyFiles, HiddenFilesOfTheUserNamedLikeOursAreBroughtOverNotRemoved)
{
    // The user's own hidden files whose names only look like the program's lock and temporary
    // files, beside the old versions' empty lock file and a temporary file a killed save left.
    const std::map<std::string, std::string> mine {
        { ".notes.lock", "remember to back up" },
        { ".kelpwick-backup.tmp", "<VexlineState/>" },
    };

    for (const auto& [name, bytes] : mine)
        ASSERT_TRUE (raw::writeBytes (folders.oldPresets().getChildFile (name), bytes));

    ASSERT_TRUE (raw::writeBytes (folders.oldPresets().getChildFile (".favorites.txt.lock"), ""));
    ASSERT_TRUE (raw::writeBytes (folders.oldPresets().getChildFile (".kelpwick-0badf00d.tmp"), "<Vexl"));

    const auto report = startAs ({ "start" }, {});
    EXPECT_EQ (report.exitStatus, 0);
    EXPECT_TRUE (report.warnings.isEmpty()) << report.warnings.joinIntoString ("\n");

    for (const auto& [name, bytes] : mine)
        EXPECT_EQ (raw::readBytes (folders.presetsFolder().getChildFile (name)), bytes) << name;

    // Nothing of the user's was left in the old folder, so it went, with what was the program's.
    EXPECT_FALSE (raw::nameExists (folders.oldPresets()));
    EXPECT_FALSE (raw::nameExists (folders.presetsFolder().getChildFile (".kelpwick-0badf00d.tmp")));
}

TEST_F (LegacyFiles, OldFavouritesThatWouldTakeTheListPastItsSizeStayBehind)
{
    // The new list is just under the size read: the old names would take it past, and a list
    // too large to read would hide every favourite.
    std::string newList = "New One\r\n";
    newList += std::string ((size_t) PresetManager::kMaxFavouritesFileBytes - newList.size() - 10, 'x');
    newList += "\r\nNew Two";
    ASSERT_TRUE (raw::writeBytes (folders.oldPresets().getChildFile ("favorites.txt"), "Old One"));
    ASSERT_TRUE (raw::writeBytes (folders.presetsFolder().getChildFile ("favorites.txt"), newList));

    KelpwickProcessor processor;
    EXPECT_TRUE (processor.presetManager.isFavorite ("New One"));
    EXPECT_TRUE (processor.presetManager.isFavorite ("New Two"));
    EXPECT_EQ (raw::readBytes (folders.presetsFolder().getChildFile ("favorites.txt")), newList);
    EXPECT_EQ (raw::readBytes (folders.oldPresets().getChildFile ("favorites.txt")), "Old One");
}
