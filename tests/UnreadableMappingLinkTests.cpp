// A mapping file the program cannot read, reached through links the user made: whatever the links
// and the names look like, the bytes the user had are kept beside the file the links lead to,
// under that file's name, and the link leads to the new mappings.
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace
{
juce::File mappingsFile() { return KelpwickProcessor().getMappingsFile(); }

std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

void writeBytes (const std::string& path, const std::string& bytes)
{
    auto* out = std::fopen (path.c_str(), "wb");
    ASSERT_NE (out, nullptr) << path;
    ASSERT_EQ (std::fwrite (bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose (out);
}

std::string readBytes (const std::string& path)
{
    std::string bytes;

    if (auto* in = std::fopen (path.c_str(), "rb"))
    {
        char buffer[4096];

        for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), in)) > 0;)
            bytes.append (buffer, n);

        std::fclose (in);
    }

    return bytes;
}

/** Every regular file in a folder, by its name as the system spells it, with its bytes. */
std::map<std::string, std::string> filesIn (const std::string& folder)
{
    std::map<std::string, std::string> files;

    if (auto* listing = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (listing))
        {
            const auto path = folder + "/" + entry->d_name;
            struct stat status
            {
            };

            if (::lstat (path.c_str(), &status) == 0 && S_ISREG (status.st_mode))
                files[entry->d_name] = readBytes (path);
        }

        ::closedir (listing);
    }

    return files;
}

/** The mapping files, kept ones and the files the links lead to, left by an earlier case. */
void removeOursFrom (const std::string& folder)
{
    for (const auto& [name, bytes] : filesIn (folder))
        if (name.rfind ("mine", 0) == 0 || name.rfind ("midi-mappings", 0) == 0)
            ::unlink ((folder + "/" + name).c_str());
}

void learnInANewSession()
{
    KelpwickProcessor processor;
    processor.midiLearnTarget = 0;
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::controllerEvent (1, 21, 64), 0);
    processor.applyMidiControls (buffer);
    processor.handleAsyncUpdate();
}
} // namespace

TEST (UnreadableMappingFileBehindLinks, WhatTheUserHadIsKeptWhateverTheLinkIsNamed)
{
    const auto mappings = mappingsFile();
    mappings.getParentDirectory().createDirectory();
    const auto folder = pathOf (mappings.getParentDirectory());
    const auto elsewhere = folder + "/elsewhere";
    const std::string unreadable = "REPEAT = CC 21\nSPACE = CC 74\n";

    struct Case
    {
        const char* what;
        std::string linkText; // what the mapping file's link says
        std::string target; // the file it leads to
    };

    // Names a user's system may hold: not every name is UTF-8 (a folder copied from an old disk).
    const std::vector<Case> cases = {
        { "a link to a file beside it", "mine.xml", folder + "/mine.xml" },
        { "a link to a file in another folder", elsewhere + "/mine.xml", elsewhere + "/mine.xml" },
        { "a link through \"..\"", "../" + mappings.getParentDirectory().getFileName().toStdString() + "/mine.xml",
          folder + "/mine.xml" },
        { "a link to a name that is not UTF-8", "mine\xff.xml", folder + "/mine\xff.xml" },
        { "a link into a folder whose name is not UTF-8", elsewhere + "/\xc3(/mine.xml",
          elsewhere + "/\xc3(/mine.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::File (juce::String::fromUTF8 (elsewhere.c_str())).deleteRecursively();
        ::mkdir (elsewhere.c_str(), 0755);
        ::mkdir ((elsewhere + "/\xc3(").c_str(), 0755);

        removeOursFrom (folder);
        ::unlink (pathOf (mappings).c_str());
        writeBytes (c.target, unreadable);
        ASSERT_EQ (::symlink (c.linkText.c_str(), pathOf (mappings).c_str()), 0);

        learnInANewSession();

        // Kept beside the file the link leads to, under that file's name, as the system spells it.
        const auto keptPath = c.target.substr (0, c.target.size() - 4) + " (unreadable).xml";
        EXPECT_EQ (readBytes (keptPath), unreadable);

        // The link stays, and leads to the new mappings.
        KelpwickProcessor next;
        EXPECT_EQ (next.macroCC[0].load(), 21);
    }

    ::unlink (pathOf (mappings).c_str());
    juce::File (juce::String::fromUTF8 (elsewhere.c_str())).deleteRecursively();

    removeOursFrom (folder);
}
