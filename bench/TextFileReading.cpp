// What reading the user's text files costs on the message thread, at the largest each may be: the
// favourites list (PresetManager::kMaxFavouritesFileBytes, read whenever a star is drawn and
// rewritten when one is set), decoded line by line, with a line in another encoding and zero bytes
// among its names; and a preset saved as UTF-16 (PresetManager::kMaxPresetFileBytes) whose names
// hold characters outside the Basic Multilingual Plane. Each line gives the fastest of a few runs
// and the slowest beside it; every read must stay well under half a second.
//
//   build/bench/kelpwick_bench_TextFileReading

#include "engine/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

void measure (const char* what, size_t bytes, const std::function<bool()>& run, int runs = 5)
{
    double fastest = 1.0e9, slowest = 0.0;
    bool result = false;

    for (int i = 0; i < runs; ++i)
    {
        const auto start = Clock::now();
        result = run();
        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        fastest = std::min (fastest, ms);
        slowest = std::max (slowest, ms);
    }

    std::printf ("%-64s %8.0f KiB: %8.1f ms (slowest %8.1f ms), %s\n", what, (double) bytes / 1024.0, fastest, slowest,
                 result ? "yes" : "no");
    std::fflush (stdout);
}

/** Favourites of about `bytes`: names of at least `nameLength` bytes (numbers, then accented
    letters), one in Latin-1 and one with a zero byte. */
std::string favourites (size_t bytes, size_t nameLength)
{
    std::string text = "Latin caf\xe9\r\n";
    text += std::string ("Bro\0ken\r\n", 9);

    for (int i = 0; text.size() + nameLength + 2 <= bytes; ++i)
    {
        auto name = std::to_string (i);

        while (name.size() < nameLength)
            name += "\xc3\xa9";

        text += name + "\r\n";
    }

    return text;
}

std::string utf16Preset (size_t bytes)
{
    std::u16string units = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<VexlineState>\r\n  <GESTURES>\r\n";
    const std::u16string closing = u"  </GESTURES>\r\n</VexlineState>\r\n";
    // Names of characters outside the Basic Multilingual Plane, each a surrogate pair.
    std::u16string name;

    for (int i = 0; i < 1000; ++i)
        name += u"\xd83e\xdd41";

    const auto gesture = u"    <GESTURE name=\"" + name + u"\"/>\r\n";

    while ((units.size() + gesture.size() + closing.size()) * 2 + 2 <= bytes)
        units += gesture;

    units += closing;
    std::string text = "\xff\xfe";

    for (const auto unit : units)
    {
        text += (char) (unit & 0xff);
        text += (char) (unit >> 8);
    }

    return text;
}
} // namespace

int main()
{
    const auto home = juce::File::createTempFile ("kelpwick-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        KelpwickProcessor processor;
        auto& presets = processor.presetManager;
        const auto maxFavourites = (size_t) PresetManager::kMaxFavouritesFileBytes;

        for (const auto nameLength : { (size_t) 2, (size_t) 40 })
        {
            const auto text = favourites (maxFavourites, nameLength);
            const auto file = presets.favoritesFile();
            file.replaceWithData (text.data(), text.size());
            const auto label = std::string ("favourites of names ") + std::to_string (nameLength) + " bytes long";
            measure ((label + ": is a name a favourite").c_str(), text.size(),
                     [&] { return presets.isFavorite ("none"); });
            measure ((label + ": star a name and unstar it").c_str(), text.size(),
                     [&]
                     {
                         presets.setFavorite ("Bench", true);
                         presets.setFavorite ("Bench", false);
                         return ! presets.isFavorite ("Bench");
                     });
            file.replaceWithData (text.data(), text.size());
        }

        {
            const auto text = utf16Preset ((size_t) PresetManager::kMaxPresetFileBytes);
            const auto file = presets.getPresetDirectory().getChildFile ("Bench.vexline");
            file.replaceWithData (text.data(), text.size());
            measure ("preset in UTF-16 of pairs of surrogates: category", text.size(),
                     [&] { return presets.parsePreset ("Bench") != nullptr; });
            measure ("preset in UTF-16 of pairs of surrogates: load", text.size(),
                     [&] { return processor.loadPresetWithUndo ("Bench"); });
        }
    }

    home.deleteRecursively();
    return 0;
}
