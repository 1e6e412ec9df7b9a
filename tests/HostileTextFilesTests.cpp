// Text files written by other editors than ours, byte by byte: a favourites list with one name in
// another encoding or a stray zero, and presets saved as UTF-16 with characters outside the Basic
// Multilingual Plane. What the program reads from them, and what it writes back, keeps every name
// as it was written.
#include "engine/PluginProcessor.h"
#include "engine/UserFileReader.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace
{
using kelpwick::testing::readBytes;
using kelpwick::testing::writeBytes;

/** UTF-16 text with its byte-order mark, from code units. */
std::string utf16 (const std::u16string& units, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";

    for (const auto unit : units)
    {
        const auto high = (char) (unit >> 8), low = (char) (unit & 0xff);
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }

    return bytes;
}

const std::string kCafe = "Caf\xc3\xa9"; // "Café" in UTF-8
const std::string kDrum = "Drum \xf0\x9f\xa5\x81"; // "Drum" and U+1F941, four bytes in UTF-8
const juce::String kDrumText = juce::String::fromUTF8 (kDrum.c_str());
} // namespace

TEST (HostileTextFiles, StarringAPresetKeepsEveryOtherFavouriteAsWritten)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<std::string> keptAsWritten; // UTF-8 names that must stay favourites, byte for byte
    };

    const Case cases[] = {
        { "one name in Latin-1 among names in UTF-8", kCafe + "\r\nLatin caf\xe9\r\n" + kDrum, { kCafe, kDrum } },
        { "a zero byte inside one name", kCafe + "\r\nBro\0ken\r\n"s + kDrum, { kCafe, kDrum } },
        { "a zero byte at the end of a line", "Plain\0\r\n"s + kCafe, { kCafe } },
        { "lines ended by CR alone", kCafe + "\rPlain\r" + kDrum, { kCafe, "Plain", kDrum } },
        { "a byte-order mark before the names", "\xef\xbb\xbf" + kCafe + "\r\n" + kDrum, { kCafe, kDrum } },
        { "a zero inside one name of a list in UTF-16",
          utf16 (u"Caf\u00e9\r\nBro\0ken\r\nPlain"s, false),
          { kCafe, "Plain" } },
        { "a zero at the end of a line of a list in UTF-16",
          utf16 (u"Plain\0\r\nDrum \xd83e\xdd41"s, true),
          { "Plain", kDrum } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KelpwickProcessor processor;
        auto& presets = processor.presetManager;
        const auto file = presets.favoritesFile();
        writeBytes (file, c.bytes);

        for (const auto& name : c.keptAsWritten)
            EXPECT_TRUE (presets.isFavorite (juce::String::fromUTF8 (name.c_str()))) << name;

        presets.setFavorite ("New", true);

        EXPECT_TRUE (presets.isFavorite ("New"));
        const auto written = readBytes (file);

        for (const auto& name : c.keptAsWritten)
        {
            EXPECT_TRUE (presets.isFavorite (juce::String::fromUTF8 (name.c_str()))) << name;
            EXPECT_NE (written.find (name), std::string::npos) << name;
        }

        file.deleteFile();
    }
}

TEST (HostileTextFiles, Utf16PresetsKeepCharactersOutsideTheBasicPlane)
{
    // "Drum " and U+1F941 as a surrogate pair; a lone high half reads as a replacement character.
    const std::u16string drum = u"Drum \xd83e\xdd41";
    const std::u16string lone = u"Lone \xd83e!";

    for (const auto bigEndian : { false, true })
    {
        SCOPED_TRACE (bigEndian ? "big-endian" : "little-endian");
        const auto text = utf16 (u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<VexlineState>\r\n  <GESTURES>\r\n"
                                 u"    <GESTURE name=\""
                                     + drum + u"\"/>\r\n    <GESTURE name=\"" + lone
                                     + u"\"/>\r\n  </GESTURES>\r\n</VexlineState>\r\n",
                                 bigEndian);

        KelpwickProcessor processor;
        const auto file = processor.presetManager.getPresetDirectory().getChildFile ("Written as UTF-16.vexline");
        writeBytes (file, text);

        juce::String problem;
        ASSERT_TRUE (processor.loadPresetWithUndo ("Written as UTF-16", &problem)) << problem;
        EXPECT_EQ (processor.bank.getName (0), kDrumText);
        EXPECT_EQ (processor.bank.getName (1), juce::String ("Lone ") + juce::String::charToString (0xfffd) + "!");
        file.deleteFile();
    }

    // The same decoding for every user file: an odd last byte and a text cut after a high half.
    const auto cut = vx::userfiles::textFromFileBytes ("\xff\xfe"
                                                       "A\0\x3e\xd8"
                                                       "B",
                                                       7);
    EXPECT_EQ (cut, juce::String ("A") + juce::String::charToString (0xfffd));
}

TEST (HostileTextFiles, StarringAPresetNeverWritesAListTooLargeToReadAgain)
{
    KelpwickProcessor processor;
    auto& presets = processor.presetManager;
    const auto file = presets.favoritesFile();

    // A list just under the size read: one more name would take it past.
    std::string text = "First\r\n";
    text += std::string ((size_t) PresetManager::kMaxFavouritesFileBytes - text.size() - 8, 'x');
    text += "\r\nLast";
    ASSERT_EQ (text.size(), (size_t) PresetManager::kMaxFavouritesFileBytes - 2);
    writeBytes (file, text);

    presets.setFavorite ("New", true);

    // The star does not stick, and every name the list held is still a favourite.
    EXPECT_TRUE (presets.isFavorite ("First"));
    EXPECT_TRUE (presets.isFavorite ("Last"));
    EXPECT_FALSE (presets.isFavorite ("New"));
    EXPECT_EQ (readBytes (file), text);

    // Taking a name off still works.
    presets.setFavorite ("First", false);
    EXPECT_FALSE (presets.isFavorite ("First"));
    EXPECT_TRUE (presets.isFavorite ("Last"));
    file.deleteFile();
}
