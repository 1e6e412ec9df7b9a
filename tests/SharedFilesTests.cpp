#include "engine/MidiMappingTable.h"
#include "engine/PluginProcessor.h"
#include "support/SharedFilesPeer.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

//==============================================================================
namespace
{
/** A peer process started from this test runner, on the folders this test set up. */
class Peer
{
public:
    Peer()
    {
        // A socket rather than pipes: writing to a peer that has died fails instead of raising SIGPIPE.
        int ends[2] {};

        if (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;

        pid = fork();

        if (pid == 0)
        {
            dup2 (ends[1], STDIN_FILENO);
            dup2 (ends[1], STDOUT_FILENO);
            execl ("/proc/self/exe", "kelpwick_tests", kSharedFilesPeerArgument, (char*) nullptr);
            _exit (127);
        }

        close (ends[1]);
        channel = ends[0];
        started = pid > 0 && answer() == "ok ready";
    }

    ~Peer()
    {
        if (pid <= 0)
            return;

        send ("quit", false);
        close (channel);

        for (int i = 0; i < 500; ++i)
        {
            if (waitpid (pid, nullptr, WNOHANG) == pid)
                return;

            usleep (10000);
        }

        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    /** Sends a command; with waitForAnswer, answers the peer's answer ("" when none came in 60 s). */
    std::string send (const std::string& command, bool waitForAnswer = true)
    {
        const auto line = command + "\n";

        if (::send (channel, line.data(), line.size(), MSG_NOSIGNAL) != (ssize_t) line.size())
            return {};

        return waitForAnswer ? answer() : std::string();
    }

    /** The peer's next answer line. */
    std::string answer()
    {
        for (;;)
        {
            const auto end = pending.find ('\n');

            if (end != std::string::npos)
            {
                auto line = pending.substr (0, end);
                pending.erase (0, end + 1);

                if (line.rfind ("ok", 0) == 0 || line.rfind ("unknown", 0) == 0)
                    return line;

                continue;
            }

            pollfd watched { channel, POLLIN, 0 };

            if (poll (&watched, 1, 60000) <= 0)
                return {};

            char bytes[4096];
            const auto got = read (channel, bytes, sizeof (bytes));

            if (got <= 0)
                return {};

            pending.append (bytes, (size_t) got);
        }
    }

    bool started = false;

private:
    pid_t pid = -1;
    int channel = -1;
    std::string pending;
};

/** "ok" and the twelve target mappings and sixteen pad notes a peer answers to "mappings". */
std::string mappingsAnswer (const std::vector<int>& targets, const std::vector<int>& pads = {})
{
    std::ostringstream answer;
    answer << "ok";

    for (int target = 0; target < MidiMappingTable::kNumTargets; ++target)
        answer << " " << (target < (int) targets.size() ? targets[(size_t) target] : -1);

    for (int pad = 0; pad < MidiMappingTable::kNumPads; ++pad)
        answer << " " << (pad < (int) pads.size() ? pads[(size_t) pad] : 36 + pad);

    return answer.str();
}

/** The mapping file as the framework's XML writer writes it, targets first, then pads off their
    default note. */
juce::String mappingFileText (const std::vector<int>& targets, const std::vector<std::pair<int, int>>& pads = {})
{
    juce::XmlElement root ("KELPWICK_MIDIMAPPINGS");

    for (int target = 0; target < MidiMappingTable::kNumTargets; ++target)
    {
        auto* element = root.createNewChildElement ("TARGET");
        element->setAttribute ("index", target);
        element->setAttribute ("name", MidiMappingTable::kTargetNames[(size_t) target]);
        element->setAttribute ("mapping", target < (int) targets.size() ? targets[(size_t) target] : -1);
    }

    for (const auto& [pad, note] : pads)
    {
        auto* element = root.createNewChildElement ("PADNOTE");
        element->setAttribute ("index", pad);
        element->setAttribute ("note", note);
    }

    return root.toString();
}

class SharedFiles : public ::testing::Test
{
protected:
    kelpwick::testing::TemporaryUserFolders folders;

    juce::StringArray favouritesOnDisk() const
    {
        juce::StringArray names;
        names.addLines (folders.presetsFolder().getChildFile ("favorites.txt").loadFileAsString());
        names.removeEmptyStrings();
        return names;
    }
};
} // namespace

TEST_F (SharedFiles, TwoProcessesKeepEachOthersLearns)
{
    Peer a;
    Peer b;
    ASSERT_TRUE (a.started && b.started);

    // Both read the (missing) file at start; each then learns one target and saves.
    ASSERT_EQ (b.send ("learn 0 1"), "ok");
    ASSERT_EQ (a.send ("learn 1 2"), "ok");

    EXPECT_EQ (folders.mappingsFile().loadFileAsString(), mappingFileText ({ 1, 2 }));

    Peer third;
    ASSERT_TRUE (third.started);
    EXPECT_EQ (third.send ("mappings"), mappingsAnswer ({ 1, 2 }));

    // Pad notes, and a target relearned by the other process: each entry is the last one learned.
    ASSERT_EQ (b.send ("learn-pad 2 60"), "ok");
    ASSERT_EQ (a.send ("learn 0 5"), "ok");
    EXPECT_EQ (folders.mappingsFile().loadFileAsString(), mappingFileText ({ 5, 2 }, { { 2, 60 } }));

    Peer fourth;
    ASSERT_TRUE (fourth.started);
    EXPECT_EQ (fourth.send ("mappings"), mappingsAnswer ({ 5, 2 }, { 36, 37, 60 }));
}

TEST_F (SharedFiles, ProcessesLearningAtTheSameTimeLoseNothing)
{
    Peer a;
    Peer b;
    ASSERT_TRUE (a.started && b.started);

    // Fifty learns and saves each, at once: every save reads what the other wrote.
    a.send ("learn-many 2 1 50", false);
    b.send ("learn-many 3 1 50", false);
    ASSERT_EQ (a.answer(), "ok");
    ASSERT_EQ (b.answer(), "ok");

    EXPECT_EQ (folders.mappingsFile().loadFileAsString(), mappingFileText ({ -1, -1, 50, 50 }));

    // No temporary or half-written file is left beside it.
    for (const auto& file : folders.kelpwickData().findChildFiles (juce::File::findFiles, false, "*"))
        EXPECT_TRUE (file.getFileName() == "midi-mappings.xml" || file.getFileName() == ".midi-mappings.xml.lock")
            << file.getFileName();
}

TEST_F (SharedFiles, FavouritesStarredInTwoProcessesAreAllKept)
{
    Peer a;
    Peer b;
    ASSERT_TRUE (a.started && b.started);

    ASSERT_EQ (a.send ("star Kick #2"), "ok");
    ASSERT_EQ (b.send ("star ~Lead"), "ok");
    EXPECT_EQ (favouritesOnDisk(), juce::StringArray ({ "Kick #2", "~Lead" }));

    // A hundred stars each, at the same time.
    a.send ("star-many A", false);
    b.send ("star-many B", false);
    ASSERT_EQ (a.answer(), "ok");
    ASSERT_EQ (b.answer(), "ok");

    auto names = favouritesOnDisk();
    EXPECT_EQ (names.size(), 202);

    for (int i = 0; i < 100; ++i)
    {
        EXPECT_TRUE (names.contains ("A" + juce::String (i))) << i;
        EXPECT_TRUE (names.contains ("B" + juce::String (i))) << i;
    }

    // Unstarring in one process removes only that name.
    ASSERT_EQ (b.send ("unstar Kick #2"), "ok");
    names.removeString ("Kick #2");
    EXPECT_EQ (favouritesOnDisk(), names);
}

TEST_F (SharedFiles, ALearnTakesFromTheOtherProcessOnlyWhatItReallyClashesWith)
{
    // REPEAT on note 70 in the file both processes read at start.
    ASSERT_TRUE (folders.mappingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (folders.mappingsFile().replaceWithText (mappingFileText ({ 128 + 70 })));

    Peer a;
    Peer b;
    ASSERT_TRUE (a.started && b.started);

    // B moves REPEAT to controller 3 and pad 4 to note 60. A, which still sees REPEAT on note 70
    // and pad 4 on its default note 40, gives those two notes to pads 0 and 1: on disk they
    // clash with nothing, and B's learns stay.
    ASSERT_EQ (b.send ("learn 0 3"), "ok");
    ASSERT_EQ (b.send ("learn-pad 4 60"), "ok");
    ASSERT_EQ (a.send ("learn-pad 0 70"), "ok");
    ASSERT_EQ (a.send ("learn-pad 1 40"), "ok");

    EXPECT_EQ (folders.mappingsFile().loadFileAsString(), mappingFileText ({ 3 }, { { 0, 70 }, { 1, 40 }, { 4, 60 } }));

    // What does clash still goes as a learn makes it go: a pad taking B's note sends B's pad
    // back to its default note (taken by pad 1 here, so to none), and a pad taking the note of
    // B's target unmaps it.
    ASSERT_EQ (a.send ("learn-pad 5 60"), "ok");
    ASSERT_EQ (b.send ("learn-note 2 90"), "ok");
    ASSERT_EQ (a.send ("learn-pad 6 90"), "ok");

    Peer third;
    ASSERT_TRUE (third.started);
    EXPECT_EQ (third.send ("mappings"), mappingsAnswer ({ 3, -1, -1 }, { 70, 40, 38, 39, -1, 60, 90 }));
}

TEST_F (SharedFiles, TheLastLearnWinsAlsoWhereItGivesBackWhatThisProcessReadAtStart)
{
    ASSERT_TRUE (folders.mappingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (folders.mappingsFile().replaceWithText (mappingFileText ({ 1 }, { { 2, 60 } })));

    Peer a;
    Peer b;
    ASSERT_TRUE (a.started && b.started);

    // B moves REPEAT and pad 2 elsewhere; then A's user learns them to what A has always seen.
    ASSERT_EQ (b.send ("learn 0 5"), "ok");
    ASSERT_EQ (b.send ("learn-pad 2 61"), "ok");
    ASSERT_EQ (a.send ("learn 0 1"), "ok");
    ASSERT_EQ (a.send ("learn-pad 2 60"), "ok");

    EXPECT_EQ (folders.mappingsFile().loadFileAsString(), mappingFileText ({ 1 }, { { 2, 60 } }));
}

TEST_F (SharedFiles, APadResetInOneProcessIsNotUndoneByTheOthersNextSave)
{
    ASSERT_TRUE (folders.mappingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (folders.mappingsFile().replaceWithText (mappingFileText ({ 1 }, { { 2, 60 } })));

    Peer a;
    Peer b;
    ASSERT_TRUE (a.started && b.started);

    // A gives pad 2 its default note back; B, which still sees pad 2 on note 60, learns other
    // things and saves twice: the reset stays, and so does everything else.
    ASSERT_EQ (a.send ("reset-pad 2"), "ok");
    ASSERT_EQ (b.send ("learn 1 7"), "ok");
    ASSERT_EQ (b.send ("learn-pad 5 61"), "ok");

    EXPECT_EQ (folders.mappingsFile().loadFileAsString(), mappingFileText ({ 1, 7 }, { { 5, 61 } }));
}
