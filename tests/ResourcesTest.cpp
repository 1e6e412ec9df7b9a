/*
 * Checks the resources compiled into the binary against fixed expectations: the order and file
 * names of the generated index, lookups by name against the generated data symbols, refusal of
 * names that are not in the index, and that the images, fonts and skins decode to what the
 * interface draws with. The index table is the one ordered reference: the index test filters it by
 * which preset files are built in, then compares the generated name and file-name tables position
 * by position. The per-kind tests fetch bytes through `resourceBytes`, which turns an unknown name
 * into an empty block, so a missing resource fails a size or validity check instead of crashing.
 */
#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <vector>

namespace
{
// Pairs the generated symbol name with the file name the resource was built from; the index test
// reads both fields, the lookup test only the name.
struct IndexEntry
{
    const char* name;
    const char* fileName;
};

/** The whole resource index in the order code may rely on. */
const std::vector<IndexEntry>& expectedIndex()
{
    // Built once on first call and returned by reference. Its order is the order positions are
    // compared in, so an entry moved here must move in the generated index too.
    static const std::vector<IndexEntry> entries {
        { "bg_advanced_dark_png", "bg_advanced_dark.png" },
        { "spr_knob_dark_png", "spr_knob_dark.png" },
        { "spr_knob_dark_photo_png", "spr_knob_dark_photo.png" },
        { "spr_knob_stepped_dark_png", "spr_knob_stepped_dark.png" },
        { "spr_knob_stepped_fluo_png", "spr_knob_stepped_fluo.png" },
        { "spr_knob_stepped_light_png", "spr_knob_stepped_light.png" },
        { "spr_knob_needle_dark_png", "spr_knob_needle_dark.png" },
        { "spr_knob_needle_light_png", "spr_knob_needle_light.png" },
        { "spr_fader_cap_dark_png", "spr_fader_cap_dark.png" },
        { "spr_fader_cap_light_png", "spr_fader_cap_light.png" },
        { "spr_fader_cap_dark_green_png", "spr_fader_cap_dark_green.png" },
        { "spr_fader_cap_light_green_png", "spr_fader_cap_light_green.png" },
        { "spr_pad_dark_png", "spr_pad_dark.png" },
        { "spr_pad_sel_dark_png", "spr_pad_sel_dark.png" },
        { "spr_key_dark_png", "spr_key_dark.png" },
        { "spr_key_on_dark_png", "spr_key_on_dark.png" },
        { "spr_key_hot_dark_png", "spr_key_hot_dark.png" },
        { "spr_trigger_dark_png", "spr_trigger_dark.png" },
        { "spr_switch_off_dark_png", "spr_switch_off_dark.png" },
        { "spr_switch_on_dark_png", "spr_switch_on_dark.png" },
        { "spr_thumb_dark_png", "spr_thumb_dark.png" },
        { "lightmint_kelpwickskin", "light-mint.kelpwickskin" },
        { "fluogreen_kelpwickskin", "fluo-green.kelpwickskin" },
        { "fluofull_kelpwickskin", "fluo-full.kelpwickskin" },
        { "chakrapetch500_ttf", "chakra-petch-500.ttf" },
        { "chakrapetch600_ttf", "chakra-petch-600.ttf" },
        { "chakrapetch700_ttf", "chakra-petch-700.ttf" },
        { "sharetechmono400_ttf", "share-tech-mono-400.ttf" },
        { "Torvix_Divisions_vexline", "Torvix Divisions.vexline" },
        { "Chaos_Engine_vexline", "Chaos Engine.vexline" },
        { "Cloud_Chamber_vexline", "Cloud Chamber.vexline" },
        { "Concrete_Break_vexline", "Concrete Break.vexline" },
        { "Detune_Drop_vexline", "Detune Drop.vexline" },
        { "Fill_Factory_vexline", "Fill Factory.vexline" },
        { "First_Pulse_vexline", "First Pulse.vexline" },
        { "Formant_Twist_vexline", "Formant Twist.vexline" },
        { "Freefall_vexline", "Freefall.vexline" },
        { "Gentle_Motion_vexline", "Gentle Motion.vexline" },
        { "Gravel_Pit_vexline", "Gravel Pit.vexline" },
        { "Half_Light_vexline", "Half Light.vexline" },
        { "Micro_Cuts_vexline", "Micro Cuts.vexline" },
        { "Night_Console_vexline", "Night Console.vexline" },
        { "Ping_Pong_Alley_vexline", "Ping Pong Alley.vexline" },
        { "Quantum_Divide_vexline", "Quantum Divide.vexline" },
        { "Reverse_Tide_vexline", "Reverse Tide.vexline" },
        { "Riser_Console_vexline", "Riser Console.vexline" },
        { "Slow_Bloom_vexline", "Slow Bloom.vexline" },
        { "Snare_Roll_vexline", "Snare Roll.vexline" },
        { "Stage_Ready_vexline", "Stage Ready.vexline" },
        { "Static_Bloom_vexline", "Static Bloom.vexline" },
        { "Drovak_Destructor_vexline", "Drovak Destructor.vexline" },
        { "Drovakpreset1_vexline", "Drovakpreset1.vexline" },
        { "Tape_Sick_vexline", "Tape Sick.vexline" },
        { "Velvet_Chop_vexline", "Velvet Chop.vexline" },
        { "Wide_Flange_vexline", "Wide Flange.vexline" },
        { "zillaslab500italic_ttf", "zilla-slab-500-italic.ttf" },
    };
    return entries;
}

// Any file name ending in ".vexline" counts as a preset, and presets are the only entries the
// index test lets be absent.
bool isPreset (const char* fileName) { return juce::String (fileName).endsWith (".vexline"); }

// Copies the first `namedResourceListSize` pointers of a generated table into strings. It serves
// both `namedResourceList` and `originalFilenames`, so the two results line up index by index.
std::vector<juce::String> listed (const char* const* table)
{
    return { table, table + BinaryData::namedResourceListSize };
}

// Returns an empty block for an unknown name, so callers see size 0 and their `ASSERT_GT` or
// `isValid` checks fail rather than reading through a null pointer.
juce::MemoryBlock resourceBytes (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}
} // namespace

// With no presets built in, the last font sits at index 28. Each preset that is present shifts it
// one place later, which is why positions are compared against the filtered list, not the full
// table.
TEST (ResourceIndex, ListsEveryResourceInOrderWithItsFileName)
{
    // Factory presets join the index as their files are added; everything present must sit at its
    // place, and with all of them present the index is exactly the full table.
    std::vector<IndexEntry> present;
    int presetCount = 0;
    for (const auto& entry : expectedIndex())
    {
        // Only presets may be skipped, and a preset counts as present when the lookup of its
        // original file name succeeds. A missing image, font or skin stays in the list, so it
        // shows up as a size mismatch below.
        if (isPreset (entry.fileName) && BinaryData::getNamedResourceOriginalFilename (entry.name) == nullptr)
            continue;
        presetCount += isPreset (entry.fileName) ? 1 : 0;
        present.push_back (entry);
    }

    // Fatal so that the loop never indexes `names` or `files` beyond the generated list.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) present.size());
    // 29 is the count of entries in the table that are not presets: 21 images, 3 skins and 5
    // fonts.
    EXPECT_GE (BinaryData::namedResourceListSize, 29);
    const auto names = listed (BinaryData::namedResourceList);
    const auto files = listed (BinaryData::originalFilenames);
    for (size_t i = 0; i < present.size(); ++i)
    {
        EXPECT_EQ (names[i], present[i].name) << "entry " << i;
        EXPECT_EQ (files[i], present[i].fileName) << "entry " << i;
    }
    // All 27 presets present gives 29 + 27 = 56, the whole table.
    if (presetCount == 27)
    {
        EXPECT_EQ (BinaryData::namedResourceListSize, 56);
    }
}

// Compares pointers, not contents: the named lookup must hand back the very symbol the generated
// header declares. Presets are left out of this table.
TEST (ResourceIndex, NamedLookupMatchesTheSymbols)
{
    struct Symbol
    {
        const char* name;
        const char* data;
        int size;
    };
    const Symbol symbols[] = {
        { "bg_advanced_dark_png", BinaryData::bg_advanced_dark_png, BinaryData::bg_advanced_dark_pngSize },
        { "spr_knob_dark_png", BinaryData::spr_knob_dark_png, BinaryData::spr_knob_dark_pngSize },
        { "spr_knob_dark_photo_png", BinaryData::spr_knob_dark_photo_png, BinaryData::spr_knob_dark_photo_pngSize },
        { "spr_knob_stepped_dark_png", BinaryData::spr_knob_stepped_dark_png,
          BinaryData::spr_knob_stepped_dark_pngSize },
        { "spr_knob_stepped_fluo_png", BinaryData::spr_knob_stepped_fluo_png,
          BinaryData::spr_knob_stepped_fluo_pngSize },
        { "spr_knob_stepped_light_png", BinaryData::spr_knob_stepped_light_png,
          BinaryData::spr_knob_stepped_light_pngSize },
        { "spr_knob_needle_dark_png", BinaryData::spr_knob_needle_dark_png, BinaryData::spr_knob_needle_dark_pngSize },
        { "spr_knob_needle_light_png", BinaryData::spr_knob_needle_light_png,
          BinaryData::spr_knob_needle_light_pngSize },
        { "spr_fader_cap_dark_png", BinaryData::spr_fader_cap_dark_png, BinaryData::spr_fader_cap_dark_pngSize },
        { "spr_fader_cap_light_png", BinaryData::spr_fader_cap_light_png, BinaryData::spr_fader_cap_light_pngSize },
        { "spr_fader_cap_dark_green_png", BinaryData::spr_fader_cap_dark_green_png,
          BinaryData::spr_fader_cap_dark_green_pngSize },
        { "spr_fader_cap_light_green_png", BinaryData::spr_fader_cap_light_green_png,
          BinaryData::spr_fader_cap_light_green_pngSize },
        { "spr_pad_dark_png", BinaryData::spr_pad_dark_png, BinaryData::spr_pad_dark_pngSize },
        { "spr_pad_sel_dark_png", BinaryData::spr_pad_sel_dark_png, BinaryData::spr_pad_sel_dark_pngSize },
        { "spr_key_dark_png", BinaryData::spr_key_dark_png, BinaryData::spr_key_dark_pngSize },
        { "spr_key_on_dark_png", BinaryData::spr_key_on_dark_png, BinaryData::spr_key_on_dark_pngSize },
        { "spr_key_hot_dark_png", BinaryData::spr_key_hot_dark_png, BinaryData::spr_key_hot_dark_pngSize },
        { "spr_trigger_dark_png", BinaryData::spr_trigger_dark_png, BinaryData::spr_trigger_dark_pngSize },
        { "spr_switch_off_dark_png", BinaryData::spr_switch_off_dark_png, BinaryData::spr_switch_off_dark_pngSize },
        { "spr_switch_on_dark_png", BinaryData::spr_switch_on_dark_png, BinaryData::spr_switch_on_dark_pngSize },
        { "spr_thumb_dark_png", BinaryData::spr_thumb_dark_png, BinaryData::spr_thumb_dark_pngSize },
        { "lightmint_kelpwickskin", BinaryData::lightmint_kelpwickskin, BinaryData::lightmint_kelpwickskinSize },
        { "fluogreen_kelpwickskin", BinaryData::fluogreen_kelpwickskin, BinaryData::fluogreen_kelpwickskinSize },
        { "fluofull_kelpwickskin", BinaryData::fluofull_kelpwickskin, BinaryData::fluofull_kelpwickskinSize },
        { "chakrapetch500_ttf", BinaryData::chakrapetch500_ttf, BinaryData::chakrapetch500_ttfSize },
        { "chakrapetch600_ttf", BinaryData::chakrapetch600_ttf, BinaryData::chakrapetch600_ttfSize },
        { "chakrapetch700_ttf", BinaryData::chakrapetch700_ttf, BinaryData::chakrapetch700_ttfSize },
        { "sharetechmono400_ttf", BinaryData::sharetechmono400_ttf, BinaryData::sharetechmono400_ttfSize },
        { "zillaslab500italic_ttf", BinaryData::zillaslab500italic_ttf, BinaryData::zillaslab500italic_ttfSize },
    };

    for (const auto& s : symbols)
    {
        // Starts at -1 so that a lookup which never writes the size cannot pass the size checks by
        // accident.
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (s.name, size), s.data) << s.name;
        EXPECT_EQ (size, s.size) << s.name;
        EXPECT_GT (size, 0) << s.name;
    }
}

TEST (ResourceIndex, UnknownNamesFindNothing)
{
    // Source file names, names of another case, empty and null names are not resource names.
    const char* unknown[] = { "chakra-petch-600.ttf", "Chakrapetch600_ttf",
                              "spr_knob_dark",        "",
                              "no_such_resource",     nullptr };
    for (const auto* name : unknown)
    {
        // Starts at 123 so the later check proves a failed lookup writes 0 rather than leaving the
        // size untouched.
        int size = 123;
        // The null name is streamed as "(null)", because streaming a null `char*` into the failure
        // message is undefined.
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ (size, 0);
    }

    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("fluofull_kelpwickskin"), "fluo-full.kelpwickskin");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("zillaslab500italic_ttf"), "zilla-slab-500-italic.ttf");
    // The lookup is case-sensitive, and a source file name is not a resource name. The call with
    // an empty string must also find nothing.
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("Fluofull_kelpwickskin"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("fluo-full.kelpwickskin"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (""), nullptr);
}

TEST (ResourceImages, DecodeAtTheirSizesWithEightBitChannels)
{
    struct Expected
    {
        const char* name;
        int width, height;
        bool alpha;
    };
    const Expected images[] = {
        { "bg_advanced_dark_png", 2792, 1500, false },
        { "spr_knob_dark_png", 216, 216, true },
        { "spr_knob_dark_photo_png", 174, 174, true },
        { "spr_knob_stepped_dark_png", 216, 216, true },
        { "spr_knob_stepped_fluo_png", 216, 216, true },
        { "spr_knob_stepped_light_png", 216, 216, true },
        { "spr_knob_needle_dark_png", 256, 256, true },
        { "spr_knob_needle_light_png", 256, 256, true },
        { "spr_fader_cap_dark_png", 120, 295, true },
        { "spr_fader_cap_light_png", 120, 290, true },
        { "spr_fader_cap_dark_green_png", 120, 295, true },
        { "spr_fader_cap_light_green_png", 120, 290, true },
        { "spr_pad_dark_png", 256, 256, true },
        { "spr_pad_sel_dark_png", 256, 256, true },
        { "spr_key_dark_png", 256, 96, true },
        { "spr_key_on_dark_png", 256, 96, true },
        { "spr_key_hot_dark_png", 256, 96, true },
        { "spr_trigger_dark_png", 256, 96, true },
        { "spr_switch_off_dark_png", 54, 34, true },
        { "spr_switch_on_dark_png", 54, 34, true },
        { "spr_thumb_dark_png", 24, 36, true },
    };

    for (const auto& e : images)
    {
        SCOPED_TRACE (e.name);
        const auto bytes = resourceBytes (e.name);
        // At least 26 bytes are needed so that `header[24]` and `header[25]` are in range.
        ASSERT_GT (bytes.getSize(), 26u);

        // The PNG header: 8-bit samples, RGBA or RGB.
        const auto* header = static_cast<const juce::uint8*> (bytes.getData());
        EXPECT_EQ (std::memcmp (header, "\x89PNG\r\n\x1a\n", 8), 0);
        // Offset 24 is the bit depth in the IHDR chunk: 8 bytes of signature, then 4 each for the
        // chunk length, the chunk type, the width and the height.
        EXPECT_EQ (header[24], 8);
        // PNG colour type 6 is RGB with alpha and 2 is plain RGB, so only the background is stored
        // without alpha.
        EXPECT_EQ (header[25], e.alpha ? 6 : 2);

        const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        EXPECT_EQ (image.getHeight(), e.height);
        // Checks that the decoded image agrees with the header's colour type, not only with the
        // file bytes.
        EXPECT_EQ (image.hasAlphaChannel(), e.alpha);
    }
}

TEST (ResourceImages, NineSlicedSpritesKeepTheirReliefInTheCorners)
{
    // The 3-D look cuts keys and pads into nine pieces with 28-pixel source corners and stretches
    // the middle column sideways. The cap must be closed inside the corner pieces (transparent at
    // the outer corner, solid at the inner one) and the strips above and below the middle must not
    // change along their length, or buttons would show streaks when stretched.
    for (const auto* name : { "spr_key_dark_png", "spr_key_on_dark_png", "spr_key_hot_dark_png", "spr_trigger_dark_png",
                              "spr_pad_dark_png", "spr_pad_sel_dark_png" })
    {
        SCOPED_TRACE (name);
        const auto bytes = resourceBytes (name);
        const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (image.isValid());
        // Key sprites are 256 by 96 and pads 256 by 256, so every sprite here is wider and taller
        // than two corners.
        const auto w = image.getWidth(), h = image.getHeight();
        constexpr int corner = 28;

        // The outermost pixel of each corner must be almost fully transparent (alpha below 8 of
        // 255).
        for (auto [x, y] : { std::pair { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
            EXPECT_LT (image.getPixelAt (x, y).getAlpha(), 8);
        // The innermost pixel of each 28-pixel corner piece. For a 256 by 96 key these are
        // (27,27), (228,27), (27,68) and (228,68), and each must be fully opaque.
        for (auto [x, y] : { std::pair { corner - 1, corner - 1 },
                             { w - corner, corner - 1 },
                             { corner - 1, h - corner },
                             { w - corner, h - corner } })
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 255);

        // The largest difference in any channel from the centre column, over all sampled rows and
        // columns.
        int worst = 0;
        // Rows 0 to 27 lie in the top strip and h-28 to h-1 in the bottom strip, the parts that
        // get stretched sideways.
        for (int y : { 0, 4, 8, 10, 12, 16, 20, 27, h - 28, h - 20, h - 12, h - 8, h - 1 })
        {
            const auto reference = image.getPixelAt (w / 2, y);
            // Every seventh pixel of the stretched middle. For w = 256 that is x = 28, 35, …, 224,
            // which is 29 samples, since 231 is not below 228.
            for (int x = corner; x < w - corner; x += 7)
            {
                const auto p = image.getPixelAt (x, y);
                worst = std::max (
                    { worst, std::abs (p.getRed() - reference.getRed()), std::abs (p.getGreen() - reference.getGreen()),
                      std::abs (p.getBlue() - reference.getBlue()), std::abs (p.getAlpha() - reference.getAlpha()) });
            }
        }
        // A drift of at most 6 out of 255 in any channel is tolerated along a strip.
        EXPECT_LE (worst, 6);
    }
}

TEST (ResourceFonts, LoadAsTypefacesOfTheirFamilies)
{
    struct Expected
    {
        const char* name;
        const char* family;
        const char* style;
    };
    const Expected fonts[] = {
        { "chakrapetch500_ttf", "Chakra Petch", "Medium" },   { "chakrapetch600_ttf", "Chakra Petch", "SemiBold" },
        { "chakrapetch700_ttf", "Chakra Petch", "Bold" },     { "sharetechmono400_ttf", "Share Tech Mono", "Regular" },
        { "zillaslab500italic_ttf", "Zilla Slab", "Italic" },
    };

    for (const auto& f : fonts)
    {
        SCOPED_TRACE (f.name);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (f.name, size);
        ASSERT_NE (data, nullptr);
        // Builds the typeface from the embedded bytes in memory; a null result means the font data
        // could not be read.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_TRUE (typeface->getName().startsWith (f.family)) << typeface->getName();
        // Name and style are joined because a face may carry its weight or slant in either one.
        EXPECT_TRUE ((typeface->getName() + " " + typeface->getStyle()).contains (f.style))
            << typeface->getName() << " / " << typeface->getStyle();

        // It has real outlines: a capital letter is wider than nothing and draws a path.
        const juce::Font font (typeface);
        EXPECT_GT (font.getStringWidthFloat ("KELPWICK"), 0.0f);
        juce::GlyphArrangement arrangement;
        // Lays out one capital at the origin, so the path below holds only that glyph's contours.
        arrangement.addLineOfText (font, "K", 0.0f, 0.0f);
        juce::Path outline;
        arrangement.createPath (outline);
        EXPECT_FALSE (outline.isEmpty());
    }
}

namespace
{
// Decodes the resource as UTF-8 text and parses it as JSON. An unknown name yields empty text,
// which the object check in the test then has to catch.
juce::var parsedSkin (const char* name)
{
    const auto bytes = resourceBytes (name);
    return juce::JSON::parse (
        juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
}
} // namespace

TEST (ResourceSkins, CarryTheirNamesColoursAndPictures)
{
    struct Expected
    {
        const char* resource;
        const char* name;
        const char* accent;
        const char* bay;
        bool picture;
    };
    const Expected skins[] = {
        { "lightmint_kelpwickskin", "Light Mint", "#3f6f68", "#3d3d3d", false },
        { "fluogreen_kelpwickskin", "Fluo Green", "#00ff88", "#595454", false },
        { "fluofull_kelpwickskin", "Fluo Full", "#00ff88", "#595454", true },
    };

    for (const auto& s : skins)
    {
        SCOPED_TRACE (s.resource);
        const auto skin = parsedSkin (s.resource);
        // Null when the top level of the JSON is not an object.
        auto* object = skin.getDynamicObject();
        ASSERT_NE (object, nullptr);

        // Keys in the order the skin format writes them.
        juce::StringArray keys;
        // The properties keep the order in which they were parsed, which is what makes the
        // key-order comparison meaningful.
        for (const auto& property : object->getProperties())
            keys.add (property.name.toString());
        // An exact match also rules out extra or missing keys. The "image" key is therefore
        // present in every skin, even those without a picture.
        EXPECT_EQ (keys.joinIntoString (","), "format,version,product,name,created,colours,image");

        EXPECT_EQ (skin["format"].toString(), "kelpwickskin");
        EXPECT_EQ ((int) skin["version"], 1);
        EXPECT_EQ (skin["product"].toString(), "Kelpwick");
        EXPECT_EQ (skin["name"].toString(), s.name);
        EXPECT_GT (juce::Time::fromISO8601 (skin["created"].toString()).toMilliseconds(), 0);

        const auto colours = skin["colours"];
        ASSERT_TRUE (colours.isObject());
        EXPECT_EQ (colours["accent"].toString(), s.accent);
        EXPECT_EQ (colours["chassis"].toString(), "#929390");
        EXPECT_EQ (colours["bay"].toString(), s.bay);
        EXPECT_EQ (colours["pads"].toString(), "#46474b");
        EXPECT_EQ (colours["modules"].toString(), "#979795");

        const auto image = skin["image"];
        // For skins without a picture the "image" key exists but its value must parse to nothing;
        // an object or a string here fails.
        if (! s.picture)
        {
            EXPECT_TRUE (image.isVoid()) << juce::JSON::toString (image);
            continue;
        }

        ASSERT_TRUE (image.isObject());
        EXPECT_DOUBLE_EQ ((double) image["opacity"], 0.55);
        EXPECT_TRUE (image["chassis"].isBool() && (bool) image["chassis"]);
        EXPECT_TRUE (image["bays"].isBool() && (bool) image["bays"]);

        const auto url = image["data"].toString();
        const juce::String prefix ("data:image/jpeg;base64,");
        ASSERT_TRUE (url.startsWith (prefix));
        // 8388608 characters is 8 × 1024 × 1024, the largest URL length accepted for the embedded
        // picture.
        EXPECT_LE (url.length(), 8388608);
        juce::MemoryOutputStream jpeg;
        // Decodes only what follows the 23-character prefix; a failed Base64 decode stops the case
        // before the image load.
        ASSERT_TRUE (juce::Base64::convertFromBase64 (jpeg, url.substring (prefix.length())));
        const auto picture = juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getDataSize());
        ASSERT_TRUE (picture.isValid());
        // The decoded JPEG itself must be 1400 by 900, whatever opacity or flags the skin sets.
        EXPECT_EQ (picture.getWidth(), 1400);
        EXPECT_EQ (picture.getHeight(), 900);
    }
}
