// The user's files kept elsewhere (a synced folder) and linked from the program's folders: every
// write goes to the file at the end of the links, and the links stay.

#include "engine/PluginProcessor.h"
#include "support/RawFiles.h"
#include "support/TemporaryUserFolders.h"
#include "support/UserFilesChild.h"

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
namespace raw = kelpwick::testing::raw;
using kelpwick::testing::UserFilesChild;

const std::string kMappingsWithRepeatOn21 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<KELPWICK_MIDIMAPPINGS>\n"
                                            "  <TARGET index=\"0\" name=\"REPEAT\" mapping=\"21\"/>\n"
                                            "</KELPWICK_MIDIMAPPINGS>\n";

/** The mapping a mapping file gives a target; -2 when the file or the target is not there. */
int mappingInFile (const juce::File& file, int target)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (raw::readBytes (file).c_str()));

    if (xml == nullptr)
        return -2;

    for (const auto* element : xml->getChildWithTagNameIterator ("TARGET"))
        if (element->getIntAttribute ("index", -1) == target)
            return element->getIntAttribute ("mapping", -2);

    return -2;
}

/** Arms the learn of a target, plays the controller and serves the save, as a user's learn goes. */
void learnController (KelpwickProcessor& processor, int target, int controller)
{
    processor.midiLearnTarget.store (target);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 100), 0);
    processor.processBlock (buffer, midi);
    processor.handleAsyncUpdate();
}

class UserFileLinks : public ::testing::Test
{
protected:
    juce::File sync() const { return folders.root.getChildFile ("sync"); }
    juce::File presets() const { return folders.presetsFolder(); }

    /** No write left a temporary file in any folder it wrote into. */
    void expectNoTemporaryFiles() const
    {
        for (const auto& folder : { sync(), presets(), folders.kelpwickData() })
            EXPECT_TRUE (raw::temporaryFiles (folder).isEmpty()) << folder.getFullPathName();
    }

    kelpwick::testing::TemporaryUserFolders folders;
};
} // namespace

TEST_F (UserFileLinks, SavingStarringAndLearningWriteTheFilesTheLinksLeadToAndKeepTheLinks)
{
    // A preset, the favourites and the mapping file in a synced folder, private to the user, and
    // linked from the program's folders: directly, through a chain of two relative links, and
    // directly again.
    const auto preset = sync().getChildFile ("My Kick.vexline");
    const auto favourites = sync().getChildFile ("favs.txt");
    const auto mappings = sync().getChildFile ("mappings.xml");
    ASSERT_TRUE (raw::writeBytes (preset, "<VexlineState presetCategory=\"\"/>", 0600));
    ASSERT_TRUE (raw::writeBytes (favourites, "Old Star", 0600));
    ASSERT_TRUE (raw::writeBytes (mappings, kMappingsWithRepeatOn21, 0600));

    struct Link
    {
        juce::File link;
        std::string text;
    };

    const Link links[] = {
        { presets().getChildFile ("My Kick.vexline"), raw::path (preset) },
        { presets().getChildFile ("favorites.txt"), "../../../../links/favourites" },
        { folders.root.getChildFile ("links/favourites"), "../sync/favs.txt" },
        { folders.mappingsFile(), raw::path (mappings) },
    };

    for (const auto& link : links)
        ASSERT_TRUE (raw::makeLink (link.link, link.text));

    KelpwickProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    auto& manager = processor.presetManager;
    ASSERT_EQ (processor.macroCC[0].load(), 21);
    ASSERT_TRUE (manager.listPresets().contains ("My Kick"));
    ASSERT_TRUE (manager.isFavorite ("Old Star"));

    // Save the listed preset in place, star it, learn a mapping.
    const auto saved = manager.saveListedPreset ("My Kick", "Ambient");
    EXPECT_TRUE (saved) << saved.problem;
    manager.setFavorite ("My Kick", true);
    learnController (processor, 1, 5);

    for (const auto& link : links)
        EXPECT_EQ (raw::linkText (link.link), link.text) << link.link.getFullPathName();

    for (const auto& file : { preset, favourites, mappings })
        EXPECT_EQ (raw::permissions (file), 0600u) << file.getFileName();

    const auto presetXml = juce::parseXML (juce::String::fromUTF8 (raw::readBytes (preset).c_str()));
    ASSERT_NE (presetXml, nullptr);
    EXPECT_EQ (presetXml->getTagName(), "VexlineState");
    EXPECT_EQ (presetXml->getStringAttribute ("presetCategory"), "Ambient");
    EXPECT_NE (presetXml->getChildByName ("GESTURES"), nullptr);
    EXPECT_EQ (raw::readBytes (favourites), "Old Star\r\nMy Kick");
    EXPECT_EQ (mappingInFile (mappings, 0), 21);
    EXPECT_EQ (mappingInFile (mappings, 1), 5);
    expectNoTemporaryFiles();

    // The lock of a shared file lies beside the file that is written, whatever link led there.
    EXPECT_TRUE (raw::nameExists (sync().getChildFile (".favs.txt.lock")));
    EXPECT_TRUE (raw::nameExists (sync().getChildFile (".mappings.xml.lock")));

    // Read back through the links.
    EXPECT_TRUE (manager.isFavorite ("My Kick"));
    EXPECT_EQ (manager.getPresetCategory ("My Kick"), "Ambient");
}

TEST_F (UserFileLinks, LinksThatGoRoundInACircleOrIntoAMissingFolderAreLeftAsTheyAre)
{
    const auto unmounted = folders.root.getChildFile ("unmounted/drive");

    struct Link
    {
        juce::File link;
        std::string text;
    };

    const Link links[] = {
        { presets().getChildFile ("Loop.vexline"), "Loop.vexline" },
        { presets().getChildFile ("Ping.vexline"), "Pong.vexline" },
        { presets().getChildFile ("Pong.vexline"), "Ping.vexline" },
        { presets().getChildFile ("Gone.vexline"), raw::path (unmounted.getChildFile ("Gone.vexline")) },
        { presets().getChildFile ("favorites.txt"), "favorites.txt" },
        { folders.mappingsFile(), raw::path (unmounted.getChildFile ("mappings.xml")) },
    };

    for (const auto& link : links)
        ASSERT_TRUE (raw::makeLink (link.link, link.text));

    KelpwickProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    auto& manager = processor.presetManager;

    struct Save
    {
        const char* name;
        const char* problem;
    };

    for (const auto& save : { Save { "Loop", "circle of links" }, Save { "Ping", "circle of links" },
                              Save { "Gone", "in a folder that does not exist" } })
    {
        SCOPED_TRACE (save.name);
        const auto saved = manager.savePreset (save.name, {});
        EXPECT_FALSE (saved);
        EXPECT_TRUE (saved.problem.contains (save.problem)) << saved.problem;
    }

    // Neither a star nor a learn that cannot be written loses what it did in this process.
    manager.setFavorite ("A", true);
    learnController (processor, 0, 7);
    EXPECT_EQ (processor.macroCC[0].load(), 7);

    for (const auto& link : links)
        EXPECT_EQ (raw::linkText (link.link), link.text) << link.link.getFullPathName();

    EXPECT_FALSE (raw::nameExists (unmounted));

    // The drive is back: the next learn writes where the link leads, the earlier one with it.
    ASSERT_TRUE (raw::makeFolder (unmounted));
    learnController (processor, 1, 8);
    EXPECT_EQ (mappingInFile (unmounted.getChildFile ("mappings.xml"), 0), 7);
    EXPECT_EQ (mappingInFile (unmounted.getChildFile ("mappings.xml"), 1), 8);
    EXPECT_EQ (raw::linkText (folders.mappingsFile()), raw::path (unmounted.getChildFile ("mappings.xml")));

    // A link to a file that is not there yet, in a folder that is, makes that file.
    ASSERT_TRUE (raw::makeFolder (sync()));
    ASSERT_TRUE (
        raw::makeLink (presets().getChildFile ("New.vexline"), raw::path (sync().getChildFile ("New.vexline"))));
    EXPECT_TRUE (manager.savePreset ("New", "Ambient"));
    EXPECT_EQ (raw::linkText (presets().getChildFile ("New.vexline")), raw::path (sync().getChildFile ("New.vexline")));
    EXPECT_EQ (manager.getPresetCategory ("New"), "Ambient");
    expectNoTemporaryFiles();
}

TEST_F (UserFileLinks, ProcessesThatReachOneFavouritesFileThroughLinksOfTheirOwnKeepEveryStar)
{
    // Two installations, each with a data folder of its own, whose favourites link to one file.
    const auto favourites = sync().getChildFile ("favs.txt");
    ASSERT_TRUE (raw::writeBytes (favourites, ""));
    const auto first = folders.root.getChildFile ("first");
    const auto second = folders.root.getChildFile ("second");

    for (const auto& data : { first, second })
        ASSERT_TRUE (
            raw::makeLink (data.getChildFile ("Drovak Audio/Kelpwick/Presets/favorites.txt"), raw::path (favourites)));

    UserFilesChild a ({ "star-many", "A", "100" }, { { { "XDG_DATA_HOME", raw::path (first) } } });
    UserFilesChild b ({ "star-many", "B", "100" }, { { { "XDG_DATA_HOME", raw::path (second) } } });
    EXPECT_EQ (a.readLine(), "ok");
    EXPECT_EQ (b.readLine(), "ok");

    juce::StringArray names;
    names.addLines (juce::String::fromUTF8 (raw::readBytes (favourites).c_str()));
    names.removeEmptyStrings();
    EXPECT_EQ (names.size(), 200);

    for (int i = 0; i < 100; ++i)
    {
        EXPECT_TRUE (names.contains ("A" + juce::String (i))) << i;
        EXPECT_TRUE (names.contains ("B" + juce::String (i))) << i;
    }

    for (const auto& data : { first, second })
        EXPECT_EQ (raw::linkText (data.getChildFile ("Drovak Audio/Kelpwick/Presets/favorites.txt")),
                   raw::path (favourites));
}

TEST_F (UserFileLinks, LinksToAPipeADeviceOrAFolderAreLeftAsTheyAre)
{
    // What the user linked from the program's folders: a pipe another program reads, a device (made
    // where the test runner may make one), a folder, and the mapping file through two links to a pipe.
    const auto pipe = sync().getChildFile ("pipe");
    const auto device = sync().getChildFile ("null");
    const auto folder = sync().getChildFile ("folder");
    ASSERT_TRUE (raw::makeFolder (folder));
    ASSERT_EQ (::mkfifo (raw::path (pipe).c_str(), 0600), 0);
    const auto withDevice = ::mknod (raw::path (device).c_str(), S_IFCHR | 0666, makedev (1, 3)) == 0;

    struct Link
    {
        juce::File link;
        std::string text;
    };

    std::vector<Link> links {
        { presets().getChildFile ("Pipe.vexline"), raw::path (pipe) },
        { presets().getChildFile ("Folder.vexline"), "../../../../sync/folder" },
        { folders.mappingsFile(), raw::path (folders.root.getChildFile ("links/mappings")) },
        { folders.root.getChildFile ("links/mappings"), "../sync/pipe" },
    };

    if (withDevice)
        links.push_back ({ presets().getChildFile ("Device.vexline"), raw::path (device) });

    for (const auto& link : links)
        ASSERT_TRUE (raw::makeLink (link.link, link.text));

    KelpwickProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    struct Save
    {
        const char* name;
        const char* problem;
    };

    for (const auto& save :
         { Save { "Pipe", "which is not a file, so it was left as it is" }, Save { "Folder", "is in the way" },
           Save { "Device", "which is not a file, so it was left as it is" } })
    {
        if (juce::String (save.name) == "Device" && ! withDevice)
            continue;

        SCOPED_TRACE (save.name);
        const auto saved = processor.presetManager.savePreset (save.name, "Ambient");
        EXPECT_FALSE (saved);
        EXPECT_TRUE (saved.problem.contains (save.problem)) << saved.problem;
    }

    learnController (processor, 1, 5);
    EXPECT_EQ (processor.macroCC[1].load(), 5);

    struct stat status
    {
    };

    EXPECT_TRUE (::lstat (raw::path (pipe).c_str(), &status) == 0 && S_ISFIFO (status.st_mode));
    EXPECT_TRUE (! withDevice || (::lstat (raw::path (device).c_str(), &status) == 0 && S_ISCHR (status.st_mode)));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (raw::names (folder).isEmpty());

    for (const auto& link : links)
        EXPECT_EQ (raw::linkText (link.link), link.text) << link.link.getFullPathName();

    expectNoTemporaryFiles();
}
