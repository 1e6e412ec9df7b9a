// Mapping files edited by hand: one the program cannot read is the user's all the same (the first
// learn or pad-note change writes a new file, and the old one stays beside it, byte for byte), and
// one with an attribute written twice is read as it always was.
#include "engine/PluginProcessor.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using kelpwick::testing::readBytes;
using kelpwick::testing::writeBytes;

juce::File mappingsFile() { return KelpwickProcessor().getMappingsFile(); }

/** Where the n-th unreadable file is kept: a name that says so. */
juce::File kept (int number)
{
    return mappingsFile().getSiblingFile (number == 1 ? juce::String ("midi-mappings (unreadable).xml")
                                                      : "midi-mappings (unreadable " + juce::String (number) + ").xml");
}

void removeMappingFiles()
{
    mappingsFile().deleteFile();

    for (int number = 1; number <= 3; ++number)
        kept (number).deleteFile();
}

/** Starts a session on the file as it is, and changes one mapping the way the user does. */
void learnInANewSession (const std::function<void (KelpwickProcessor&)>& change)
{
    KelpwickProcessor processor;
    change (processor);
    processor.handleAsyncUpdate();
}

void learnController (KelpwickProcessor& processor, int target, int controller)
{
    processor.midiLearnTarget = target;
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::controllerEvent (1, controller, 64), 0);
    processor.applyMidiControls (buffer);
    ASSERT_EQ (processor.macroCC[(size_t) target].load(), controller);
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

std::string mappingFile (const std::string& children)
{
    return kDeclaration + "<KELPWICK_MIDIMAPPINGS>\r\n" + children + "</KELPWICK_MIDIMAPPINGS>\r\n";
}
} // namespace

TEST (HandEditedMappingFile, TheFirstWriteKeepsItBesideTheNewFileAndNeverOverwritesAKeptOne)
{
    const std::string handEdited = "  <TARGET index=\"2\" name=\"SPACE\" mapping=\"74\"/>\r\n";

    const std::vector<std::pair<const char*, std::string>> unreadable = {
        { "not XML", "REPEAT = CC 21\nSPACE = CC 74\n" },
        { "a bare ampersand in a name",
          mappingFile ("  <TARGET index=\"0\" name=\"DRUMS & BASS\" mapping=\"21\"/>\r\n" + handEdited) },
        { "another root element", "<MIDIMAPPINGS>" + handEdited + "</MIDIMAPPINGS>" },
        { "cut short", mappingFile (handEdited).substr (0, 90) },
        { "larger than a mapping file is read", mappingFile (handEdited + std::string ((1 << 20) + 1, ' ')) },
    };

    for (const auto& [what, bytes] : unreadable)
    {
        SCOPED_TRACE (what);
        removeMappingFiles();
        writeBytes (mappingsFile(), bytes);

        learnInANewSession ([] (KelpwickProcessor& p) { learnController (p, 0, 21); });

        EXPECT_EQ (readBytes (kept (1)), bytes);

        // The new file holds what was learned, and is read by the next session.
        {
            KelpwickProcessor next;
            EXPECT_EQ (next.macroCC[0].load(), 21);
        }

        // Another unreadable file, and a pad's note reset: the copy kept first stays as it is.
        const std::string second = "second " + std::string (what);
        writeBytes (mappingsFile(), second);
        learnInANewSession ([] (KelpwickProcessor& p) { p.resetPadNote (3); });

        EXPECT_EQ (readBytes (kept (1)), bytes);
        EXPECT_EQ (readBytes (kept (2)), second);
        EXPECT_FALSE (kept (3).exists());
    }

    // A file that is read, and an empty one, leave no copy.
    for (const auto& bytes : { mappingFile (handEdited), std::string() })
    {
        removeMappingFiles();
        writeBytes (mappingsFile(), bytes);
        learnInANewSession ([] (KelpwickProcessor& p) { learnController (p, 0, 21); });

        EXPECT_FALSE (kept (1).exists());
        KelpwickProcessor next;
        EXPECT_EQ (next.macroCC[0].load(), 21);
        EXPECT_EQ (next.macroCC[2].load(), bytes.empty() ? -1 : 74);
    }

    removeMappingFiles();
}

TEST (HandEditedMappingFile, AMappingWrittenTwiceByHandIsReadAndKeptByTheNextLearn)
{
    removeMappingFiles();
    writeBytes (mappingsFile(),
                mappingFile ("  <TARGET index=\"3\" name=\"DESTROY\" mapping=\"74\" mapping=\"75\"/>\r\n"
                             "  <TARGET index=\"5\" name=\"PITCH\" mapping=\"76\"/>\r\n"
                             "  <PADNOTE index=\"1\" note=\"60\" note=\"61\"/>\r\n"));

    learnInANewSession (
        [] (KelpwickProcessor& p)
        {
            EXPECT_EQ (p.macroCC[3].load(), 74);
            EXPECT_EQ (p.macroCC[5].load(), 76);
            EXPECT_EQ (p.padNotes[1].load(), 60);
            learnController (p, 0, 21);
        });

    KelpwickProcessor next;
    EXPECT_EQ (next.macroCC[0].load(), 21);
    EXPECT_EQ (next.macroCC[3].load(), 74);
    EXPECT_EQ (next.macroCC[5].load(), 76);
    EXPECT_EQ (next.padNotes[1].load(), 60);
    EXPECT_FALSE (kept (1).exists());
    removeMappingFiles();
}
