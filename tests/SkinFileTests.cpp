/*
 * Tests for reading skin files: hex colour parsing, the JSON document rules and their warnings,
 * the embedded picture, the declared picture sizes, the nesting and value-count limits, file-size
 * and file-type checks, and where the skins folder lives. The helpers build skin text from
 * separate raw JSON pieces and picture bytes wrapped as Base64 data URLs. The tests feed that text
 * to `readSkinText` or `parseSkinText`. `readSkinText` gives a result with an optional document, a
 * `problem` that explains a refused document, and a `pictureProblem` that explains a dropped
 * picture while the document itself still stands. `parseSkinText` and `parseSkinFile` are checked
 * only for whether they produce a document, and each case expects them to agree with the `read`
 * functions.
 */
#include "lookandfeel/DeclaredImageSize.h"
#include "lookandfeel/SkinFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
// The five colours every valid skin must carry. The document tests compare the parsed ARGB values
// against these exact hex strings, and the colour-error cases edit one entry with `replace`.
const juce::String kColours =
    R"({"accent":"#3f6f68","chassis":"#929390","bay":"#3d3d3d","pads":"#46474b","modules":"#979795"})";

/** The pieces of a skin file's text; an empty piece leaves its key out. */
struct SkinParts
{
    // Each piece is raw JSON text inserted verbatim after its key, so string values carry their
    // own quotes and numbers do not.
    juce::String format = "\"kelpwickskin\"";
    juce::String version = "1";
    juce::String name = "\"Test Skin\"";
    juce::String colours = kColours;
    // Empty by default, so a plain skin has no "image" key at all.
    juce::String image;
    // Raw member text appended after the named keys without a key of its own. It may hold several
    // comma-joined members.
    juce::String extra;
};

// Joins the non-empty pieces in a fixed order (format, version, name, colours, image, then extra)
// into one object. For example, the defaults give
// `{"format":"kelpwickskin","version":1,"name":"Test Skin","colours":{...}}`.
juce::String skinText (const SkinParts& parts)
{
    juce::StringArray members;
    const auto add = [&members] (const char* key, const juce::String& value)
    {
        if (value.isNotEmpty())
            members.add ("\"" + juce::String (key) + "\":" + value);
    };

    add ("format", parts.format);
    add ("version", parts.version);
    add ("name", parts.name);
    add ("colours", parts.colours);
    add ("image", parts.image);

    // Unlike the named pieces, extra is not prefixed with a key, so callers write complete
    // `"key":value` members themselves.
    if (parts.extra.isNotEmpty())
        members.add (parts.extra);

    return "{" + members.joinIntoString (",") + "}";
}

// Base64-encodes the whole block behind a `data:<type>;base64,` prefix. The media type is left as
// given so that tests can pass wrong or oddly cased types.
juce::String dataUrl (const juce::MemoryBlock& bytes, const char* mediaType = "image/png")
{
    return "data:" + juce::String (mediaType) + ";base64," + juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

// Encodes a solid orange RGB picture of the given size with the given JUCE format. The format is
// taken by rvalue so that callers can pass a temporary.
juce::MemoryBlock encoded (juce::ImageFileFormat&& format, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    // A non-fatal check: on failure the test is marked failed but whatever was written is still
    // returned.
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

// Turns a list of byte values into a block, one byte per value. Values above 255 keep only their
// low eight bits, so callers mask computed values first.
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto value : values)
    {
        const auto byte = (char) value;
        block.append (&byte, 1);
    }

    return block;
}

// A one-pixel GIF with a two-colour palette; its image descriptor's width and height are at 0x20 and 0x22.
juce::MemoryBlock onePixelGif()
{
    return bytesOf ({ 'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff,
                      0xff, 0x00, 0x00, 0x00, '!',  0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, ',',  0x00, 0x00,
                      0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, ';' });
}

/** Headers that declare a picture of width x height and hold nothing else worth decoding. */
juce::MemoryBlock pngHeader (juce::uint32 width, juce::uint32 height)
{
    // Writes the PNG signature and an IHDR chunk of declared length 13: width (4 bytes) + height
    // (4) + the five trailing bytes. The chunk is followed by nothing, so a decoder can read the
    // size but no pixels.
    juce::MemoryOutputStream out;
    out.write ("\x89PNG\r\n\x1a\n", 8);
    out.writeIntBigEndian (13);
    out.write ("IHDR", 4);
    // The cast keeps the bit pattern, so a width such as 0xe8000075 is still written as its four
    // unsigned bytes.
    out.writeIntBigEndian ((int) width);
    out.writeIntBigEndian ((int) height);
    out.write ("\x08\x02\x00\x00\x00", 5);
    out.writeIntBigEndian (0); // no valid checksum: nothing may get as far as checking it
    return out.getMemoryBlock();
}

// A JPEG start marker, an APP0 segment, and a frame header whose height comes before its width,
// each as two big-endian bytes. The bytes stop before any scan, so only the declared size is
// readable. Width and height must fit in 16 bits; for example, 65535 becomes 0xff, 0xff.
juce::MemoryBlock jpegHeader (int width, int height)
{
    auto bytes = bytesOf ({ 0xff,
                            0xd8,
                            0xff,
                            0xe0,
                            0x00,
                            0x10,
                            'J',
                            'F',
                            'I',
                            'F',
                            0,
                            1,
                            1,
                            0,
                            0,
                            1,
                            0,
                            1,
                            0,
                            0,
                            0xff,
                            0xc0,
                            0x00,
                            0x11,
                            0x08,
                            (height >> 8) & 0xff,
                            height & 0xff,
                            (width >> 8) & 0xff,
                            width & 0xff,
                            0x03,
                            1,
                            0x22,
                            0,
                            2,
                            0x11,
                            1,
                            3,
                            0x11,
                            1 });
    return bytes;
}

// Overwrites the image descriptor's width and height (little-endian, 16 bits each) and leaves the
// screen size of `onePixelGif` untouched. This lets tests tell the two sizes apart.
juce::MemoryBlock gifWithImageSize (int width, int height)
{
    auto gif = onePixelGif();
    auto* bytes = static_cast<juce::uint8*> (gif.getData());
    bytes[0x20] = (juce::uint8) (width & 0xff);
    bytes[0x21] = (juce::uint8) (width >> 8);
    bytes[0x22] = (juce::uint8) (height & 0xff);
    bytes[0x23] = (juce::uint8) (height >> 8);
    return gif;
}

// Wraps a URL as `{"data":"<url>"<rest>}`. The default rest gives full opacity, and passing an
// empty rest leaves the opacity key out.
juce::String imageObject (const juce::String& url, const juce::String& rest = ",\"opacity\":1")
{
    return "{\"data\":\"" + url + "\"" + rest + "}";
}

// Reads a default skin whose only change is an image carrying these bytes. The media type defaults
// to PNG whatever the bytes are, since the picture tests show the type after `image/` is not
// examined.
vx::skin::SkinReadResult readPicture (const juce::MemoryBlock& bytes, const char* mediaType = "image/png")
{
    SkinParts parts;
    parts.image = imageObject (dataUrl (bytes, mediaType));
    return vx::skin::readSkinText (skinText (parts));
}

/** A fresh folder for files of one test, removed afterwards. */
struct TempFolder
{
    // The member is initialised before this body runs, so `createTempFile` supplies a fresh path
    // name and the constructor then makes it a directory.
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File folder { juce::File::createTempFile ("skin-files") };
};
} // namespace

// A case with an expected ARGB of 0 stands for refusal. This works because every accepted colour
// is opaque and so never has ARGB 0. Surrounding white space is accepted, but any other length,
// non-hex digit, inner space or non-string value is refused.
TEST (SkinColours, OnlySevenCharacterHashHexStringsAreColours)
{
    struct Case
    {
        juce::var value;
        juce::uint32 argb; // 0: refused
    };

    const Case cases[] = {
        { "#ABCDEF", 0xffabcdef },
        { "#abcdef", 0xffabcdef },
        { "  #abcdef \t", 0xffabcdef },
        { "#000000", 0xff000000 },
        { "#abc", 0 },
        { "abcdef0", 0 },
        { "#abcdeg", 0 },
        { "#abcdef0", 0 },
        { "# abcdef", 0 },
        { "", 0 },
        { 0xabcdef, 0 },
        { juce::var(), 0 },
        { "#-12345", 0 },
    };

    for (const auto& c : cases)
    {
        const auto colour = vx::skin::parseHexColour (c.value);
        // The presence of a colour must match whether the case expects one, and the value is
        // compared only when both agree.
        EXPECT_EQ (colour.has_value(), c.argb != 0) << c.value.toString();

        if (colour)
        {
            EXPECT_EQ (colour->getARGB(), c.argb) << c.value.toString();
        }
    }
}

// Each case gives a label, the full text, and the expected problem substring (empty for valid).
// For valid cases it also gives the expected name, opacity and picture flags. With no image key,
// the defaults are "Test Skin", opacity 0.55, on the chassis and not on the bays.
TEST (SkinDocument, DocumentRulesAndTheWarningsForWhatIsWrong)
{
    const auto fiftyCharacters = juce::String::repeatedString ("abcde", 10);

    struct Case
    {
        const char* label;
        juce::String text;
        const char* problem; // empty: a valid skin
        juce::String name = "Test Skin";
        float opacity = 0.55f;
        bool onChassis = true, onBays = false;
    };

    // Starts from the default parts and applies one change, so each case differs from the plain
    // skin in a single piece.
    const auto with = [] (std::function<void (SkinParts&)> change)
    {
        SkinParts parts;
        change (parts);
        return skinText (parts);
    };

    // Members with distinct keys: the framework's parser takes time that grows with their square.
    const auto distinctKeys = [] (int objects, int keysEach)
    {
        // Builds `objects` objects of `keysEach` members each.
        juce::StringArray all;

        // The key counter runs across all objects, so every key is distinct. For example, 2000
        // objects of 160 keys name k0 to k319999.
        for (int object = 0, key = 0; object < objects; ++object)
        {
            juce::StringArray members;

            for (int i = 0; i < keysEach; ++i)
                members.add ("\"k" + juce::String (key++) + "\":0");

            all.add ("{" + members.joinIntoString (",") + "}");
        }

        // One object is returned bare; several are wrapped in an array.
        return objects == 1 ? all[0] : "[" + all.joinIntoString (",") + "]";
    };

    // The number cases bracket the limits: 18 integer digits pass and 19 are refused, and
    // exponents of 8 digits pass while 9 are refused. Digits inside strings or in a fraction are
    // not counted as a long number. Names longer than 40 characters are cut to 40. An image object
    // with no keys gives opacity 0 and no surfaces, and opacity is clamped into 0 to 1.
    const Case cases[] = {
        { "plain", with ([] (SkinParts&) {}), "" },
        { "version as a string", with ([] (SkinParts& p) { p.version = "\"1\""; }), "" },
        { "version 1.9 truncates to 1", with ([] (SkinParts& p) { p.version = "1.9"; }), "" },
        { "no name", with ([] (SkinParts& p) { p.name = {}; }), "", "" },
        { "long name", with ([&] (SkinParts& p) { p.name = "\"" + fiftyCharacters + "\""; }), "",
          fiftyCharacters.substring (0, 40) },
        { "unknown keys", with ([] (SkinParts& p) { p.extra = R"("product":"Kelpwick","created":"2025")"; }), "" },
        { "image null", with ([] (SkinParts& p) { p.image = "null"; }), "" },
        { "image a string", with ([] (SkinParts& p) { p.image = "\"picture\""; }), "" },
        { "image object without keys", with ([] (SkinParts& p) { p.image = "{}"; }), "", "Test Skin", 0.0f, false },
        { "opacity above 1", with ([] (SkinParts& p) { p.image = R"({"opacity":1.7,"chassis":true,"bays":true})"; }),
          "", "Test Skin", 1.0f, true, true },
        { "opacity below 0", with ([] (SkinParts& p) { p.image = R"({"opacity":-0.2,"bays":true})"; }), "", "Test Skin",
          0.0f, false, true },
        { "brackets inside strings",
          with ([] (SkinParts& p) { p.extra = "\"note\":\"" + juce::String::repeatedString ("[{", 200) + "\\\"]'\""; }),
          "" },

        { "integer of 18 digits", with ([] (SkinParts& p) { p.version = "000000000000000001"; }), "" },
        { "long fraction and digits in strings",
          with ([] (SkinParts& p)
                { p.extra = R"("a":0.55000000000000004440892098500626,"b":"12345678901234567890123")"; }),
          "" },

        { "exponent of 8 digits", with ([] (SkinParts& p) { p.extra = R"("a":1.5e-00000001,"b":-2E+12345678)"; }), "" },
        { "minus with white space", with ([] (SkinParts& p) { p.extra = R"("a":- 12)"; }), "" },

        { "integer of 19 digits", with ([] (SkinParts& p) { p.version = "0000000000000000001"; }), "number too long" },
        { "exponent of 9 digits", with ([] (SkinParts& p) { p.extra = R"("a":5E333333333)"; }), "number too long" },
        { "exponent of 9 digits after a fraction", with ([] (SkinParts& p) { p.extra = R"("a":0.5e-123456789)"; }),
          "number too long" },
        { "minus before a letter", with ([] (SkinParts& p) { p.extra = R"("a":-x12345678901234)"; }), "minus sign" },
        { "100,000 keys in one object", with ([&] (SkinParts& p) { p.extra = "\"many\":" + distinctKeys (1, 100000); }),
          "more than 4096 values" },
        { "2,000 objects of 160 keys", with ([&] (SkinParts& p) { p.extra = "\"many\":" + distinctKeys (2000, 160); }),
          "more than 4096 values" },
        { "an array of 5,000 numbers",
          with ([] (SkinParts& p) { p.extra = "\"many\":[" + juce::String::repeatedString ("1,", 4999) + "1]"; }),
          "more than 4096 values" },
        { "not JSON", "hello", "not a JSON object" },
        { "an array", "[" + skinText ({}) + "]", "not a JSON object" },
        { "empty", "", "not a JSON object" },
        { "format in other case", with ([] (SkinParts& p) { p.format = "\"KelpwickSkin\""; }), "\"format\"" },
        { "format missing", with ([] (SkinParts& p) { p.format = {}; }), "\"format\"" },
        { "version 2", with ([] (SkinParts& p) { p.version = "2"; }), "version is 2" },
        { "version missing", with ([] (SkinParts& p) { p.version = {}; }), "no format \"version\"" },
        { "colours missing", with ([] (SkinParts& p) { p.colours = {}; }), "\"colours\"" },
        { "colours an array", with ([] (SkinParts& p) { p.colours = "[]"; }), "\"colours\"" },
        { "one colour short", with ([] (SkinParts& p) { p.colours = kColours.replace ("\"#3d3d3d\"", "\"#3d3d3\""); }),
          "colour \"bay\" is not a colour of the form #RRGGBB" },
        { "one colour a number", with ([] (SkinParts& p) { p.colours = kColours.replace ("\"#46474b\"", "4622411"); }),
          "colour \"pads\" is not a colour" },
        { "one colour missing",
          with ([] (SkinParts& p) { p.colours = kColours.replace (R"(,"modules":"#979795")", ""); }),
          "colour \"modules\" is missing" },
    };

    // `SCOPED_TRACE` attaches the label to every failure inside one case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto result = vx::skin::readSkinText (c.text);
        const bool valid = juce::String (c.problem).isEmpty();

        // A fatal assertion, so the dereference of the document below only runs when the validity
        // matches.
        ASSERT_EQ (result.document.has_value(), valid) << result.problem;
        // The parse-only entry point must accept exactly what the reading one accepts.
        EXPECT_EQ (vx::skin::parseSkinText (c.text).has_value(), valid);

        if (! valid)
        {
            // A substring match: the full problem text may carry more words around the expected
            // phrase.
            EXPECT_TRUE (result.problem.contains (c.problem)) << result.problem;
            continue;
        }

        const auto& document = *result.document;
        EXPECT_EQ (document.name, c.name);
        EXPECT_FLOAT_EQ (document.imageOpacity, c.opacity);
        EXPECT_EQ (document.imageOnChassis, c.onChassis);
        EXPECT_EQ (document.imageOnBays, c.onBays);
        // No case here supplies decodable picture data, so every valid document ends without an
        // image.
        EXPECT_FALSE (document.image.isValid());
        EXPECT_EQ (document.colours.accent.getARGB(), 0xff3f6f68u);
        EXPECT_EQ (document.colours.chassis.getARGB(), 0xff929390u);
        EXPECT_EQ (document.colours.bay.getARGB(), 0xff3d3d3du);
        EXPECT_EQ (document.colours.pads.getARGB(), 0xff46474bu);
        EXPECT_EQ (document.colours.modules.getARGB(), 0xff979795u);
    }
}

// The built-in skins must come in this order, with these ids and names. Only the third one carries
// a picture, 1400 by 900.
TEST (SkinDocument, BuiltInSkinsAreValidWithTheirColoursAndPicture)
{
    struct Expected
    {
        const char* id;
        const char* name;
        juce::uint32 accent, bay;
        int pictureWidth;
    };

    const Expected expected[] = {
        { "light-mint", "Light Mint", 0xff3f6f68, 0xff3d3d3d, 0 },
        { "fluo-green", "Fluo Green", 0xff00ff88, 0xff595454, 0 },
        { "fluo-full", "Fluo Full", 0xff00ff88, 0xff595454, 1400 },
    };

    const auto& skins = vx::skin::builtinSkinData();
    // The count must match exactly, because the loop pairs the two lists by index.
    ASSERT_EQ (skins.size(), std::size (expected));

    for (size_t i = 0; i < skins.size(); ++i)
    {
        SCOPED_TRACE (expected[i].id);
        EXPECT_STREQ (skins[i].id, expected[i].id);
        EXPECT_STREQ (skins[i].name, expected[i].name);

        // Built-in data is raw UTF-8 bytes with an explicit size, decoded here before reading.
        const auto result = vx::skin::readSkinText (juce::String::fromUTF8 (skins[i].data, skins[i].size));
        ASSERT_TRUE (result.document.has_value()) << result.problem;
        EXPECT_EQ (result.pictureProblem, "");

        const auto& document = *result.document;
        EXPECT_EQ (document.name, expected[i].name);
        EXPECT_EQ (document.colours.accent.getARGB(), expected[i].accent);
        EXPECT_EQ (document.colours.chassis.getARGB(), 0xff929390u);
        EXPECT_EQ (document.colours.bay.getARGB(), expected[i].bay);
        EXPECT_EQ (document.colours.pads.getARGB(), 0xff46474bu);
        EXPECT_EQ (document.colours.modules.getARGB(), 0xff979795u);
        EXPECT_EQ (document.image.getWidth(), expected[i].pictureWidth);
        EXPECT_FLOAT_EQ (document.imageOpacity, 0.55f);
        EXPECT_TRUE (document.imageOnChassis);
        // The bays flag is expected to be set exactly when the skin has a picture.
        EXPECT_EQ (document.imageOnBays, expected[i].pictureWidth > 0);

        if (expected[i].pictureWidth > 0)
        {
            EXPECT_EQ (document.image.getHeight(), 900);
        }
    }
}

// Every case keeps the document valid. Only the picture is dropped, and the reason goes into
// `pictureProblem`.
TEST (SkinPicture, PicturesAreDecodedAndUnusableOnesDroppedWithTheSkinStillValid)
{
    const auto png = encoded (juce::PNGImageFormat(), 30, 20);
    const auto jpeg = encoded (juce::JPEGImageFormat(), 31, 21);
    const auto prefix = juce::String ("data:image/png;base64,");
    // 5 + 9 + 3 + 7 = 24 characters, a multiple of four. This lets the limit cases below fill the
    // rest with whole Base64 quads.
    const auto longPrefix = juce::String ("data:image/png;;;base64,");

    // A frame header claiming no colour components: a fatal error inside the JPEG library.
    auto jpegWithoutComponents = jpeg;
    {
        // Finds the first frame-header marker. Byte i + 9 is its component count (marker 2, length
        // 2, precision 1, height 2, width 2), which is set to zero.
        auto* bytes = static_cast<juce::uint8*> (jpegWithoutComponents.getData());

        for (size_t i = 0; i + 9 < jpegWithoutComponents.getSize(); ++i)
            if (bytes[i] == 0xff && bytes[i + 1] == 0xc0)
            {
                bytes[i + 9] = 0;
                break;
            }
    }

    // Cut two bytes into the scan's data.
    auto jpegCutShort = jpeg;
    {
        // Reads the segment length from the original block and resizes the copy.
        const auto* bytes = static_cast<const juce::uint8*> (jpeg.getData());

        for (size_t i = 0; i + 3 < jpeg.getSize(); ++i)
            if (bytes[i] == 0xff && bytes[i + 1] == 0xda)
            {
                // The scan header's length counts its own two bytes, so i + 2 + length is the
                // first byte of scan data, and the final + 2 keeps just two bytes of it.
                jpegCutShort.setSize (i + 2 + (size_t) ((bytes[i + 2] << 8) | bytes[i + 3]) + 2);
                break;
            }
    }

    struct Case
    {
        const char* label;
        juce::String image;
        int width; // 0: no picture
        const char* problem;
    };

    // The media type need only begin with a lower-case `image/`, as the whatever, text and IMAGE
    // cases show. The two limit cases make the data URL exactly 8388608 characters long and then
    // one more. Only the longer one is refused for length; the shorter is decoded and found not to
    // be a picture.
    const Case cases[] = {
        { "PNG", imageObject (dataUrl (png)), 30, "" },
        { "JPEG", imageObject (dataUrl (jpeg, "image/jpeg")), 31, "" },
        { "GIF", imageObject (dataUrl (onePixelGif(), "image/gif")), 1, "" },
        { "media type not examined", imageObject (dataUrl (png, "image/whatever")), 30, "" },
        { "no data", R"({"opacity":0.5})", 0, "" },
        { "text media type", imageObject (dataUrl (png, "text/plain")), 0, "not a data URL of an image" },
        { "no comma", imageObject ("data:image/png;base64"), 0, "not a data URL of an image" },
        { "case counts", imageObject (dataUrl (png, "IMAGE/png")), 0, "not a data URL of an image" },
        { "not a string", R"({"data":42})", 0, "not a data URL" },
        { "damaged Base64", imageObject (prefix + "iVBOR*w0KGgo="), 0, "Base64" },
        { "not a picture", imageObject (prefix + juce::Base64::toBase64 ("just some text")), 0,
          "not a PNG, JPEG or GIF" },
        { "PNG cut short", imageObject (prefix + juce::Base64::toBase64 (png.getData(), png.getSize() / 2)), 0,
          "could not be decoded" },
        { "JPEG without components", imageObject (dataUrl (jpegWithoutComponents)), 0, "could not be decoded" },
        // The library pads a cut-short scan; the picture keeps its size.
        { "JPEG cut short", imageObject (dataUrl (jpegCutShort)), 31, "" },
        // The longest data URL that is still decoded (a prefix of 24 characters and whole Base64
        // quads), and one character more.
        { "at the length limit", imageObject (longPrefix + juce::String::repeatedString ("A", 8388608 - 24)), 0,
          "not a PNG, JPEG or GIF" },
        { "over the length limit", imageObject (longPrefix + juce::String::repeatedString ("A", 8388609 - 24)), 0,
          "longer than" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        SkinParts parts;
        parts.image = c.image;
        const auto result = vx::skin::readSkinText (skinText (parts));

        // Every case keeps its document.
        ASSERT_TRUE (result.document.has_value()) << result.problem;
        EXPECT_EQ (result.document->image.getWidth(), c.width);
        // Containing an empty string is always true, so the next check also ties an empty problem
        // to an empty expectation.
        EXPECT_TRUE (result.pictureProblem.contains (c.problem)) << result.pictureProblem;
        EXPECT_EQ (result.pictureProblem.isEmpty(), juce::String (c.problem).isEmpty()) << result.pictureProblem;
    }

    // The picture is loaded but, without an opacity, painted invisible.
    SkinParts noOpacity;
    // An empty rest drops the opacity key, which gives opacity 0, as in the case of an image
    // object without keys.
    noOpacity.image = imageObject (dataUrl (png), "");
    const auto document = vx::skin::parseSkinText (skinText (noOpacity));
    ASSERT_TRUE (document.has_value());
    EXPECT_TRUE (document->image.isValid());
    EXPECT_EQ (document->imageOpacity, 0.0f);
}

// 4000 x 4000 is 16,000,000 pixels and passes, while 4001 x 4000 is 16,004,000 and is refused. The
// GIF case declares a 1 x 1 screen, so the check must use the image descriptor's size.
TEST (SkinPicture, HeadersDeclaringHugePicturesAreRefusedBeforeDecoding)
{
    // A few dozen bytes that would make the decoders allocate gigabytes. 4000 x 4000 is exactly
    // the limit: it passes the check and fails later, in the decoder, on the missing pixel data.
    struct Case
    {
        const char* label;
        juce::MemoryBlock bytes;
        const char* problem;
    };

    const Case cases[] = {
        { "PNG 100000 x 100000", pngHeader (100000, 100000), "100000 x 100000 pixels, larger than 16 megapixels" },
        { "PNG 4001 x 4000", pngHeader (4001, 4000), "larger than 16 megapixels" },
        { "PNG 4000 x 4000", pngHeader (4000, 4000), "could not be decoded" },
        { "JPEG 65535 x 65535", jpegHeader (65535, 65535), "larger than 16 megapixels" },
        { "GIF screen 1 x 1, image 65535 x 65535", gifWithImageSize (65535, 65535), "larger than 16 megapixels" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // All formats go through the PNG media type, since only the bytes decide the format.
        const auto result = readPicture (c.bytes);
        ASSERT_TRUE (result.document.has_value());
        EXPECT_FALSE (result.document->image.isValid());
        EXPECT_TRUE (result.pictureProblem.contains (c.problem)) << result.pictureProblem;
    }
}

// Checks the format and size read from headers alone. Widths and heights are 64-bit, and every
// malformed or truncated header gives no size at all.
TEST (SkinPicture, DeclaredSizesAreReadAsTheDecodersReadThem)
{
    using vx::images::PictureFormat;
    const auto png = encoded (juce::PNGImageFormat(), 300, 7);
    const auto jpeg = encoded (juce::JPEGImageFormat(), 5, 400);

    struct Case
    {
        const char* label;
        juce::MemoryBlock bytes;
        std::optional<PictureFormat> format; // empty: no size
        std::int64_t width = 0, height = 0;
    };

    // Thirty bytes of the encoded JPEG end before its frame header.
    auto jpegWithoutFrame = jpeg;
    jpegWithoutFrame.setSize (30);
    auto pngWithOtherFirstChunk = png;
    // Offset 12 is the first letter of the first chunk's type (8 signature bytes + 4 length
    // bytes), so IHDR becomes XHDR.
    static_cast<char*> (pngWithOtherFirstChunk.getData())[12] = 'X';

    // The PNG width 0xe8000075 is above the largest value PNG permits, 2^31 − 1, so no size is
    // given even though four bytes are present.
    const Case cases[] = {
        { "PNG", png, PictureFormat::png, 300, 7 },
        { "JPEG", jpeg, PictureFormat::jpeg, 5, 400 },
        { "GIF: the image's size, not the screen's", gifWithImageSize (2, 3), PictureFormat::gif, 2, 3 },
        { "GIF image of width 0", gifWithImageSize (0, 3), std::nullopt },
        { "PNG whose first chunk is not IHDR", pngWithOtherFirstChunk, std::nullopt },
        { "PNG wider than the format allows", pngHeader (0xe8000075u, 0xff0000eau), std::nullopt },
        { "PNG signature only", bytesOf ({ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }), std::nullopt },
        { "JPEG cut before its frame", jpegWithoutFrame, std::nullopt },
        { "JPEG with a zero segment length",
          bytesOf ({ 0xff, 0xd8, 0xff, 0xe0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }),
          std::nullopt },
        { "GIF cut in its palette", bytesOf ({ 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2, 3 }),
          std::nullopt },
        { "nothing", juce::MemoryBlock(), std::nullopt },
        { "text", bytesOf ({ 'h', 'e', 'l', 'l', 'o' }), std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Takes a raw pointer and a byte count, so the empty block is passed with a size of 0.
        const auto size = vx::images::readDeclaredImageSize (c.bytes.getData(), c.bytes.getSize());
        ASSERT_EQ (size.has_value(), c.format.has_value());

        if (size)
        {
            EXPECT_EQ (size->format, *c.format);
            EXPECT_EQ (size->width, c.width);
            EXPECT_EQ (size->height, c.height);
        }
    }
}

// `nested(depth)` puts depth − 1 brackets inside the root object, so the total nesting equals
// depth: 64 passes and 65 is refused.
TEST (SkinDocument, TextNestedDeeperThan64LevelsIsRefusedBeforeParsing)
{
    // Nested arrays under an extra key: the root object is level 1.
    const auto nested = [] (int depth)
    {
        SkinParts parts;
        parts.extra =
            "\"deep\":" + juce::String::repeatedString ("[", depth - 1) + juce::String::repeatedString ("]", depth - 1);
        return skinText (parts);
    };

    EXPECT_TRUE (vx::skin::parseSkinText (nested (64)).has_value());

    // Uses the reading entry point so that the refusal message can be checked.
    const auto tooDeep = vx::skin::readSkinText (nested (65));
    EXPECT_FALSE (tooDeep.document.has_value());
    EXPECT_TRUE (tooDeep.problem.contains ("deeper than 64 levels")) << tooDeep.problem;

    // Deep enough to overflow the stack of a recursive parser.
    for (const auto* opener : { "[", "{\"a\":" })
        EXPECT_FALSE (vx::skin::parseSkinText (juce::String::repeatedString (opener, 100000)).has_value()) << opener;
}

// Each member, array element and colour counts as one value, whatever its content.
TEST (SkinDocument, ValuesAreCountedInAllUpToTheLimit)
{
    // The plain skin has nine members: five colours and the four root keys.
    constexpr int kPlainSkinValues = 9;

    // Adds `members` string members and a "list" array of alternating empty arrays and objects,
    // joined with spaces around the commas.
    const auto withExtra = [] (int members, int arrayElements)
    {
        juce::StringArray extra;

        for (int i = 0; i < members; ++i)
            extra.add ("\"x" + juce::String (i) + "\":\"a:b,c\"");

        juce::StringArray elements;

        for (int i = 0; i < arrayElements; ++i)
            elements.add (i % 2 == 0 ? "[]" : "{}");

        extra.add ("\"list\":[" + elements.joinIntoString (" , ") + "]");
        SkinParts parts;
        parts.extra = extra.joinIntoString (",");
        return skinText (parts);
    };

    // Colons and commas inside strings, and an empty array, count nothing.
    const auto room = vx::skin::kMaxJsonValues - kPlainSkinValues - 1; // the "list" member
    // 9 plain values + (room − 100) members + 1 list + 100 elements comes to exactly
    // `kMaxJsonValues`, and so does the next line with room members and no elements.
    EXPECT_TRUE (vx::skin::parseSkinText (withExtra (room - 100, 100)).has_value());
    EXPECT_TRUE (vx::skin::parseSkinText (withExtra (room, 0)).has_value());

    // Each pair is one value over the limit: 4097 values in all.
    for (const auto& [members, elements] : { std::pair { room - 100, 101 }, std::pair { room + 1, 0 } })
    {
        const auto result = vx::skin::readSkinText (withExtra (members, elements));
        EXPECT_FALSE (result.document.has_value()) << members << " " << elements;
        EXPECT_TRUE (result.problem.contains ("more than 4096 values")) << result.problem;
    }
}

TEST (SkinFileReading, SizeLimitIsExactAndOnlyRegularFilesAreRead)
{
    TempFolder temp;
    const auto text = skinText ({});
    // Pads with spaces before the closing brace until the text is exactly `size` bytes long. The
    // text is ASCII, so characters and bytes agree.
    const auto padded = [&text] (juce::int64 size)
    {
        // White space inside the object, so that the text stays one valid document.
        return text.dropLastCharacters (1) + juce::String::repeatedString (" ", (int) (size - text.length())) + "}";
    };

    const auto atLimit = temp.folder.getChildFile ("at-limit.kelpwickskin");
    const auto overLimit = temp.folder.getChildFile ("over-limit.kelpwickskin");
    ASSERT_TRUE (atLimit.replaceWithText (padded (vx::skin::kMaxFileBytes), false, false, nullptr));
    ASSERT_TRUE (overLimit.replaceWithText (padded (vx::skin::kMaxFileBytes + 1), false, false, nullptr));
    // 12 MiB is 12 × 1048576 = 12582912 bytes. A file of exactly that size is read, and one byte
    // more is refused.
    ASSERT_EQ (atLimit.getSize(), 12582912);

    EXPECT_TRUE (vx::skin::parseSkinFile (atLimit).has_value());
    const auto refused = vx::skin::readSkinFile (overLimit);
    EXPECT_FALSE (refused.document.has_value());
    EXPECT_EQ (refused.problem, "It is larger than 12 MiB.");

    const auto missing = vx::skin::readSkinFile (temp.folder.getChildFile ("missing.kelpwickskin"));
    EXPECT_FALSE (missing.document.has_value());
    EXPECT_EQ (missing.problem, "It does not exist.");

    // A directory and a device file must both be refused before any reading.
    for (const auto& notRegular : { temp.folder, juce::File ("/dev/zero") })
    {
        const auto result = vx::skin::readSkinFile (notRegular);
        EXPECT_FALSE (result.document.has_value()) << notRegular.getFullPathName();
        EXPECT_EQ (result.problem, "It is not a regular file.");
    }

    // UTF-16 with a byte-order mark is read as the framework reads text files.
    const auto utf16 = temp.folder.getChildFile ("utf16.kelpwickskin");
    // The two `true` arguments write UTF-16 with its byte-order mark.
    ASSERT_TRUE (utf16.replaceWithText (text, true, true, nullptr));
    EXPECT_TRUE (vx::skin::parseSkinFile (utf16).has_value());
}

// A blocking open of a FIFO for reading waits until a writer opens it, so the reader must refuse
// it from its type without opening it that way.
TEST (SkinFileReading, AFifoIsRefusedWithoutWaitingForAWriter)
{
    TempFolder temp;
    const auto fifo = temp.folder.getChildFile ("pipe.kelpwickskin");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Runs the read on its own thread so that the test can time it out.
    auto reading = std::async (std::launch::async, [fifo] { return vx::skin::readSkinFile (fifo); });

    // The future returned by `std::async` blocks in its destructor until the task ends, so a stuck
    // reader must be released before the test returns.
    if (reading.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
    {
        // Let the stuck reader go, so that the test can end.
        const int writer = open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        // Opening and closing a writer releases the reader's blocking open.
        close (writer);
        FAIL() << "reading a FIFO waited for a writer";
    }

    const auto result = reading.get();
    EXPECT_FALSE (result.document.has_value());
    EXPECT_EQ (result.problem, "It is not a regular file.");
}

// Expects the skins folder at a fixed path under `XDG_DATA_HOME`. After the folder is deleted,
// asking for it again must not bring it back into existence.
TEST (SkinFileReading, SkinsFolderIsInTheDataFolderAndNotCreatedByAsking)
{
    const auto folder = vx::skin::skinsDirectory();
    EXPECT_EQ (folder, juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                           .getChildFile ("Drovak Audio/Kelpwick/Skins"));
    folder.deleteRecursively();
    EXPECT_FALSE (vx::skin::skinsDirectory().exists());
}

TEST (SkinPicture, GifPicturesDecodeToTheSamePixelsAsTheirPng)
{
    // The same eight-colour drawing as PNG, as GIF and as interlaced GIF (made with ImageMagick).
    const auto corpus = juce::File (KELPWICK_TEST_DATA_DIR).getSiblingFile ("fuzz/corpus/fuzz_skin_text");
    // Loads a file's bytes and reads them as a skin's picture.
    const auto load = [&corpus] (const char* name)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (corpus.getChildFile (name).loadFileAsData (bytes)) << name;
        return readPicture (bytes).document->image;
    };

    const auto reference = load ("picture-shapes.png");
    ASSERT_EQ (reference.getWidth(), 37);
    ASSERT_EQ (reference.getHeight(), 23);

    // Every pixel of both GIFs must equal the PNG's, so plain and interlaced row order must decode
    // alike.
    for (const auto* name : { "picture-shapes.gif", "picture-shapes-interlaced.gif" })
    {
        SCOPED_TRACE (name);
        const auto gif = load (name);
        ASSERT_EQ (gif.getBounds(), reference.getBounds());
        int differing = 0;

        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                differing += gif.getPixelAt (x, y) != reference.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }

    // The transparent colour of a graphic control extension (the one pixel of this GIF uses it).
    const auto transparent = readPicture (onePixelGif()).document->image;
    ASSERT_EQ (transparent.getWidth(), 1);
    EXPECT_EQ (transparent.getPixelAt (0, 0).getAlpha(), 0);
}
