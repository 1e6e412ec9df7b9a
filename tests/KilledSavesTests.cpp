// A copy of the program killed in the middle of saving a preset, as a crash, a power cut or a
// host that is killed does it: the next start leaves the preset folder as clean as a save that
// finished would have, and never takes a file from a copy that is still saving.

#include "support/RawFiles.h"
#include "support/TemporaryUserFolders.h"
#include "support/UserFilesChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
namespace raw = kelpwick::testing::raw;
using kelpwick::testing::UserFilesChild;

constexpr const char* kPresetName = "Big Kick";

class KilledSaves : public ::testing::Test
{
protected:
    juce::File presets() const { return folders.presetsFolder(); }

    /** Whether a process holds the lock of the file (the lock a save holds on its temporary file). */
    bool isLocked (const juce::String& name) const
    {
        const int descriptor = ::open (raw::path (presets().getChildFile (name)).c_str(), O_RDONLY | O_CLOEXEC);

        if (descriptor < 0)
            return false;

        const auto locked = ::flock (descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close (descriptor);
        return locked;
    }

    /** Stops the saving child at a moment when it has a temporary file in the preset folder that
        was not there before (and, with mustBeLocked, holds its lock); answers its name, or "" when
        no such moment came in many tries (the child is then left running). */
    juce::String stopInTheMiddleOfASave (UserFilesChild& saver, const juce::StringArray& before,
                                         bool mustBeLocked = false)
    {
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            ::usleep ((useconds_t) random.nextInt (3000));
            if (! saver.stop())
                return {};

            for (const auto& name : raw::temporaryFiles (presets()))
                if (! before.contains (name) && (! mustBeLocked || isLocked (name)))
                    return name;

            saver.signal (SIGCONT);
        }

        return {};
    }

    /** The preset on disk is a whole preset, as one save or another wrote it. */
    void expectAWholePreset() const
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (
            raw::readBytes (presets().getChildFile (juce::String (kPresetName) + ".vexline")).c_str()));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "VexlineState");
        EXPECT_EQ (xml->getStringAttribute ("presetCategory"), "Drum Fills");
    }

    kelpwick::testing::TemporaryUserFolders folders;
    juce::Random random { 1234 };
};
} // namespace

TEST_F (KilledSaves, TheNextStartRemovesWhatKilledSavesLeftBehind)
{
    // 25 copies, each killed while a save of its own was under way.
    int killedMidSave = 0;

    for (int copy = 0; copy < 40 && killedMidSave < 25; ++copy)
    {
        UserFilesChild saver ({ "save-loop", kPresetName });
        ASSERT_EQ (saver.readLine(), "ready");

        if (stopInTheMiddleOfASave (saver, raw::temporaryFiles (presets())).isNotEmpty())
            ++killedMidSave;

        saver.signal (SIGKILL);
        saver.wait();
    }

    ASSERT_EQ (killedMidSave, 25);

    UserFilesChild next ({ "start", kPresetName });
    const auto report = next.readRest();
    EXPECT_EQ (next.wait(), 0);
    EXPECT_NE (report.find (std::string ("loaded ") + kPresetName + " yes"), std::string::npos) << report;

    const auto left = raw::temporaryFiles (presets());
    EXPECT_TRUE (left.isEmpty()) << left.size() << " left in " << presets().getFullPathName() << ": "
                                 << left.joinIntoString (", ");
    expectAWholePreset();
}

TEST_F (KilledSaves, AStartKeepsTheFileOfACopyThatIsStillSaving)
{
    UserFilesChild saver ({ "save-loop", kPresetName });
    ASSERT_EQ (saver.readLine(), "ready");
    // Stopped while its save is under way: its temporary file made, and locked.
    const auto inFlight = stopInTheMiddleOfASave (saver, {}, true);
    ASSERT_TRUE (inFlight.isNotEmpty());

    // Another copy starts while the first one's save waits half-way.
    UserFilesChild second ({ "start" });
    second.readRest();
    EXPECT_EQ (second.wait(), 0);
    EXPECT_TRUE (raw::nameExists (presets().getChildFile (inFlight)));

    // The first copy goes on, and its save is put in place.
    saver.signal (SIGCONT);

    for (int i = 0; i < 2000 && raw::nameExists (presets().getChildFile (inFlight)); ++i)
        ::usleep (5000);

    EXPECT_FALSE (raw::nameExists (presets().getChildFile (inFlight)));
    saver.signal (SIGKILL);
    saver.wait();
    expectAWholePreset();
}

TEST_F (KilledSaves, AProgramStartedDuringASaveGetsNoneOfItsFiles)
{
    // A host or the system starting another program while a save is under way: every descriptor
    // the save holds is closed in that program, or it would hold the save's lock for as long as it
    // runs, and a save killed meanwhile would leave a file that no start may take for abandoned.
    UserFilesChild saver ({ "save-loop", kPresetName });
    ASSERT_EQ (saver.readLine(), "ready");
    const auto inFlight = stopInTheMiddleOfASave (saver, {}, true);
    ASSERT_TRUE (inFlight.isNotEmpty());

    const auto descriptors = juce::File ("/proc/" + juce::String (saver.processId()) + "/fd");
    int onTheSave = 0;

    for (const auto& name : raw::names (descriptors))
    {
        if (raw::linkText (descriptors.getChildFile (name)) != raw::path (presets().getChildFile (inFlight)))
            continue;

        ++onTheSave;
        juce::StringArray info;
        info.addLines (juce::String::fromUTF8 (
            raw::readBytes (juce::File ("/proc/" + juce::String (saver.processId()) + "/fdinfo/" + name)).c_str()));

        // The open flags, in octal.
        unsigned long flags = 0;

        for (const auto& line : info)
            if (line.startsWith ("flags:"))
                flags = std::stoul (line.fromFirstOccurrenceOf (":", false, false).trim().toStdString(), nullptr, 8);

        EXPECT_NE (flags & (unsigned long) O_CLOEXEC, 0ul) << "descriptor " << name;
    }

    EXPECT_GT (onTheSave, 0);
}
