// What bringing old files over costs at a start, on the thread that first asks for the user's
// folders, when thousands of them stay behind (the user has other versions of them already): the
// first start, which reports and records them, and a later one, which finds them in the record.
//
//   build/bench/kelpwick_bench_LegacyFilesCarry [number of old files, 5000 when not given]

#include "engine/LegacyFiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsOf (const vx::userfolders::LegacyFolders& folders)
{
    const auto start = Clock::now();
    vx::userfolders::carryOverLegacyFiles (folders);
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}
} // namespace

int main (int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi (argv[1]) : 5000;
    const auto root = juce::File::createTempFile ("legacy-bench");
    const auto home = root.getChildFile ("home/Library/Audio/Presets/Drovakplug/Kelpwick");
    const auto data = root.getChildFile ("data/Drovak Audio/Kelpwick");
    const vx::userfolders::LegacyFolders folders { home,
                                                   root.getChildFile ("old-skins"),
                                                   data.getChildFile ("Presets"),
                                                   data.getChildFile ("midi-mappings.xml"),
                                                   data.getChildFile ("Skins"),
                                                   data.getChildFile (".legacy-files.xml") };

    home.createDirectory();
    folders.presets.createDirectory();
    const auto name = juce::String::repeatedString ("Layered Pad ", 6);

    for (int i = 0; i < count; ++i)
    {
        const auto file = name + juce::String (i) + ".vexline";
        home.getChildFile (file).replaceWithText ("<VexlineState presetCategory=\"Old\"/>");
        folders.presets.getChildFile (file).replaceWithText ("<VexlineState/>");
    }

    const auto first = millisecondsOf (folders);
    const auto later = millisecondsOf (folders);
    std::printf ("%d old files that stay behind: first start %.0f ms, a later start %.0f ms (record %lld bytes)\n",
                 count, first, later, (long long) folders.record.getSize());

    root.deleteRecursively();
    return 0;
}
