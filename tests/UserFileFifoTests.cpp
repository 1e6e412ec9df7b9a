/*
 * Checks that the program's readers of user files refuse a named pipe, a device or a folder
 * instead of blocking on it. It covers the plain reader, the preset manager, the mapping file, the
 * skins and the move of the old folders. Every call under test goes through returnsPromptly, which
 * runs it on the calling thread while a watchdog thread waits two seconds. If the call is still
 * running by then, the watchdog keeps opening and closing each FIFO for writing, so a reader stuck
 * on one gets end of file and the test fails instead of hanging. The tests also check that each
 * FIFO is still a FIFO afterwards.
 */
#include "editor/SkinChoices.h"
#include "engine/MidiMappingTable.h"
#include "engine/PluginProcessor.h"
#include "engine/UserFileReader.h"
#include "engine/UserFolders.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using kelpwick::testing::TemporaryUserFolders;

/** Makes a FIFO (no writer ever comes) at the path, creating its folder. */
juce::File makeFifo (const juce::File& file)
{
    // mkfifo makes no parent folders, so the folder is created first or the FIFO could not be
    // made.
    file.getParentDirectory().createDirectory();
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that
    // returns a value; the failure message carries the path.
    EXPECT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0) << file.getFullPathName();
    return file;
}

// lstat looks at the name itself, so a link to a FIFO does not count, and a FIFO replaced by a
// regular file answers false.
bool isFifo (const juce::File& file)
{
    struct stat status
    {
    };

    return lstat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISFIFO (status.st_mode);
}

/** Runs a call on this thread (the message thread) and answers whether it came back within two
    seconds without help. When it does not, a watchdog plays the missing writer of every FIFO
    until the call returns, so that a reader stuck on one comes back and the test can end. */
bool returnsPromptly (const std::function<void()>& call, const juce::Array<juce::File>& fifos)
{
    // finished is read and written only under this mutex; helped is atomic because it is set by
    // the watchdog and read after the join.
    std::mutex lock;
    std::condition_variable finishedOrLate;
    bool finished = false;
    std::atomic<bool> helped { false };

    std::thread watchdog (
        [&]
        {
            std::unique_lock<std::mutex> guard (lock);

            // The predicate form returns true as soon as finished is set, even if the notify came
            // before the wait began, so a prompt call ends the watchdog without any help.
            if (finishedOrLate.wait_for (guard, std::chrono::seconds (2), [&] { return finished; }))
                return;

            // Recorded so that the call still finishes, and the test can end, but returnsPromptly
            // answers false.
            helped = true;

            while (! finished)
            {
                // The lock is released while the FIFOs are opened, so the calling thread can set
                // finished without waiting on a round of opens.
                guard.unlock();

                for (const auto& fifo : fifos)
                {
                    // Succeeds only while a reader waits; closing it gives the reader its end of file.
                    const int writer = open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

                    // With O_NONBLOCK, open fails at once when no reader waits, so the watchdog
                    // itself never blocks.
                    if (writer >= 0)
                        close (writer);
                }

                // Rounds repeat every 20 ms, so a reader that opens a FIFO again after end of file
                // is served on the next round.
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
                guard.lock();
            }
        });

    call();

    {
        const std::lock_guard<std::mutex> guard (lock);
        // Set under the lock so the watchdog's predicate cannot miss it between its check and its
        // wait.
        finished = true;
    }

    finishedOrLate.notify_all();
    // The watchdog's lambda refers to these locals by reference, so it must end before they go out
    // of scope.
    watchdog.join();
    // True only when the call came back within two seconds without any FIFO being opened for it.
    return ! helped;
}

class UserFileFifos : public ::testing::Test
{
protected:
    TemporaryUserFolders folders;
};
} // namespace

// The FIFO, a link to it, a character device that never ends and a folder must all give the same
// refusal. Only the FIFO can be served by the watchdog.
TEST_F (UserFileFifos, TheReaderOfUserFilesRefusesWhatIsNotARegularFileAtOnce)
{
    const auto fifo = makeFifo (folders.root.getChildFile ("pipe"));
    const auto link = folders.root.getChildFile ("link-to-pipe");
    ASSERT_TRUE (fifo.createSymbolicLink (link, true));

    for (const auto& file : { fifo, link, juce::File ("/dev/zero"), folders.root })
    {
        SCOPED_TRACE (file.getFullPathName());
        juce::String problem;
        std::optional<juce::MemoryBlock> read;
        EXPECT_TRUE (returnsPromptly ([&] { read = vx::userfiles::readRegularFile (file, 1000, problem); }, { fifo }));
        EXPECT_FALSE (read.has_value());
        EXPECT_EQ (problem, "It is not a regular file.");
    }

    // A link to a regular file is read; the size bound is exact.
    const auto regular = folders.root.getChildFile ("regular");
    ASSERT_TRUE (regular.replaceWithText ("0123456789"));
    const auto regularLink = folders.root.getChildFile ("link-to-regular");
    ASSERT_TRUE (regular.createSymbolicLink (regularLink, true));
    EXPECT_EQ (vx::userfiles::readRegularFileAsText (regularLink, 10), std::optional<juce::String> ("0123456789"));

    juce::String problem;
    // The file holds 10 bytes: a bound of 10 reads it, while a bound of 9 refuses it and names the
    // bound in the message.
    EXPECT_FALSE (vx::userfiles::readRegularFile (regular, 9, problem).has_value());
    EXPECT_EQ (problem, "It is larger than 9 bytes.");
}

TEST_F (UserFileFifos, AFifoAmongThePresetsIsRefusedAndNothingWaits)
{
    KelpwickProcessor processor;
    auto& presets = processor.presetManager;
    const auto pipe = makeFifo (folders.presetsFolder().getChildFile ("Pipe.vexline"));
    const auto favourites = makeFifo (folders.presetsFolder().getChildFile ("favorites.txt"));
    const juce::Array<juce::File> fifos { pipe, favourites };
    // A snapshot of the parameters, to show that the failed load changed none of them.
    const auto before = processor.apvts.copyState();

    struct Call
    {
        const char* label;
        std::function<void()> call;
    };

    // Each result starts opposite to what is expected, so the checks below prove that the calls
    // assigned them.
    juce::String category = "unset";
    bool loaded = true;
    bool starred = true;
    juce::StringArray listed;

    const Call calls[] = {
        { "category", [&] { category = presets.getPresetCategory ("Pipe"); } },
        { "load", [&] { loaded = presets.loadPreset ("Pipe"); } },
        { "list", [&] { listed = presets.listPresets(); } },
        { "favourites", [&] { starred = presets.isFavorite ("Pipe"); } },
        { "star", [&] { presets.setFavorite ("Pipe", true); } },
        { "unstar", [&] { presets.setFavorite ("Pipe", false); } },
    };

    // Each call is watched on its own, so a failure names the call that waited.
    for (const auto& c : calls)
        EXPECT_TRUE (returnsPromptly (c.call, fifos)) << c.label << " waited on a FIFO";

    EXPECT_EQ (category, "");
    EXPECT_FALSE (loaded);
    // Listing still gives other presets, such as "Freefall", though two FIFOs lie in the folder.
    EXPECT_TRUE (listed.contains ("Freefall"));
    EXPECT_FALSE (starred);
    EXPECT_TRUE (processor.apvts.copyState().isEquivalentTo (before));

    // The favourites "file" that could not be read is not replaced by what little was known.
    EXPECT_TRUE (isFifo (favourites));
}

TEST_F (UserFileFifos, AFifoAsTheMappingFileLeavesTheDefaultsAndNothingWaits)
{
    const auto fifo = makeFifo (folders.mappingsFile());
    std::unique_ptr<KelpwickProcessor> processor;

    // The first processor of the process reads the mapping file.
    EXPECT_TRUE (returnsPromptly ([&] { processor = std::make_unique<KelpwickProcessor>(); }, { fifo }));
    ASSERT_NE (processor, nullptr);

    // No macro has a controller when the mapping file could not be read.
    for (const auto& mapping : processor->macroCC)
        EXPECT_EQ (mapping.load(), -1);

    // Pad notes keep their defaults: pad 0 is note 36, pad 3 is note 39.
    for (int pad = 0; pad < KelpwickProcessor::kNumPads; ++pad)
        EXPECT_EQ (processor->padNotes[(size_t) pad].load(), 36 + pad);

    MidiMappingTable table;
    EXPECT_TRUE (returnsPromptly ([&] { table.readFile (fifo); }, { fifo }));
    EXPECT_TRUE (returnsPromptly ([&] { processor->loadMappingsFromDisk(); }, { fifo }));

    // A learn is saved as a mapping file in its place.
    processor->macroCC[0].store (7);
    EXPECT_TRUE (returnsPromptly (
        [&]
        {
            // The async update is served directly, so the save happens inside the watched call.
            processor->requestMappingsSave();
            processor->handleAsyncUpdate();
        },
        { fifo }));
    MidiMappingTable reread;
    // Reading the mapping path again now finds a file holding the learned controller 7.
    reread.readFile (folders.mappingsFile());
    EXPECT_EQ (reread.targets[0].load(), 7);
}

TEST_F (UserFileFifos, AFifoAmongTheSkinsIsRefusedAndNothingWaits)
{
    const auto pipe = makeFifo (folders.skinsFolder().getChildFile ("Pipe.kelpwickskin"));
    juce::ValueTree state ("VexlineState");
    // The stored state names the FIFO as the chosen skin.
    state.setProperty (vx::skin::kSkinProperty, "Pipe.kelpwickskin", nullptr);

    std::optional<vx::skin::SkinDocument> stored;
    vx::skin::SkinReadResult picked;
    juce::Array<juce::File> listed;

    EXPECT_TRUE (returnsPromptly ([&] { listed = vx::skin::listSkinFiles(); }, { pipe }));
    EXPECT_TRUE (returnsPromptly (
        [&] { stored = vx::skin::parseSkinFile (vx::skin::storedSkinFromState (state).file); }, { pipe }));
    EXPECT_TRUE (returnsPromptly ([&] { picked = vx::skin::readSkinFile (pipe); }, { pipe }));
    EXPECT_FALSE (stored.has_value());
    EXPECT_FALSE (picked.document.has_value());
    EXPECT_EQ (picked.problem, "It is not a regular file.");

    // A skin picked elsewhere under the FIFO's name goes beside it, never into it.
    const auto elsewhere = folders.root.getChildFile ("downloads/Pipe.kelpwickskin");
    elsewhere.getParentDirectory().createDirectory();
    // Two bytes of content, so the copy writes something under the taken name.
    const juce::MemoryBlock bytes ("{}", 2);
    vx::skin::SkinCopyResult copy;
    EXPECT_TRUE (returnsPromptly ([&] { copy = vx::skin::copyIntoSkinsFolder (elsewhere, bytes); }, { pipe }));
    EXPECT_TRUE (copy.stored);
    // The name is taken by the FIFO, so the copy gets the " (2)" form beside it.
    EXPECT_EQ (copy.target.getFileName(), "Pipe (2).kelpwickskin");
    EXPECT_TRUE (isFifo (pipe));
}

TEST_F (UserFileFifos, FifosInTheOldFoldersStayWhereTheyAre)
{
    const auto pipe = makeFifo (folders.oldPresets().getChildFile ("Pipe.vexline"));
    const auto mappings = makeFifo (folders.oldPresets().getChildFile ("midi-mappings.xml"));
    const auto skin = makeFifo (folders.oldSkins().getChildFile ("Pipe.kelpwickskin"));
    const auto plain = folders.oldPresets().getChildFile ("Plain.vexline");
    ASSERT_TRUE (plain.replaceWithText ("<VexlineState/>"));

    // Only Plain.vexline is a regular file; the three FIFOs in the old folders must not be opened
    // or moved.
    EXPECT_TRUE (returnsPromptly ([] { vx::userfolders::moveLegacyFiles(); }, { pipe, mappings, skin }));

    EXPECT_TRUE (folders.presetsFolder().getChildFile ("Plain.vexline").existsAsFile());
    EXPECT_TRUE (isFifo (pipe));
    EXPECT_TRUE (isFifo (mappings));
    EXPECT_TRUE (isFifo (skin));
    // The mapping FIFO from the old folder does not become the new mapping file.
    EXPECT_FALSE (folders.mappingsFile().exists());
}
