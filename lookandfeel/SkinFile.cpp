/*
 * Reads skin documents from JSON text or files into SkinDocument values and explains every refusal
 * in a sentence for the user. readSkinFile reads bounded bytes and hands the text to readSkinText.
 * That function first runs jsonProblemBeforeParsing, which is a single character walk that refuses
 * input the framework's JSON parser cannot take safely, and only then parses the text and checks
 * format, version and the five colours. A picture is optional: parseDataUrlImage checks size
 * limits before decoding, and its failure lands in pictureProblem without invalidating the skin.
 */
#include "lookandfeel/SkinFile.h"

#include "engine/NumberText.h"
#include "engine/UserFileReader.h"
#include "engine/UserFolders.h"
#include "lookandfeel/DeclaredImageSize.h"
#include "lookandfeel/PictureDecoder.h"

#include <BinaryData.h>

#include <array>
#include <cmath>

namespace vx::skin
{
namespace
{
    const juce::Identifier kFormatKey { "format" };
    const juce::Identifier kVersionKey { "version" };
    const juce::Identifier kNameKey { "name" };
    const juce::Identifier kColoursKey { "colours" };
    const juce::Identifier kImageKey { "image" };
    const juce::Identifier kDataKey { "data" };
    const juce::Identifier kOpacityKey { "opacity" };
    const juce::Identifier kChassisKey { "chassis" };
    const juce::Identifier kBaysKey { "bays" };
    const juce::Identifier kAccentKey { "accent" };
    const juce::Identifier kBayKey { "bay" };
    const juce::Identifier kPadsKey { "pads" };
    const juce::Identifier kModulesKey { "modules" };

    // An invalid result has no document, carries the problem sentence, and leaves pictureProblem
    // and fileBytes empty.
    SkinReadResult invalid (const juce::String& problem) { return { std::nullopt, problem, {}, {} }; }

    // The framework counts arrays as objects too.
    bool isJsonObject (const juce::var& value) { return value.getDynamicObject() != nullptr; }

    juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }
} // namespace

std::optional<juce::Colour> parseHexColour (const juce::var& value)
{
    if (! value.isString())
        return std::nullopt;

    const auto text = value.toString().trim();

    // Exactly '#' and six hex digits after trimming are accepted: "#fff", "#12345G" and "336699"
    // are all refused.
    if (text.length() != 7 || text[0] != '#' || ! text.substring (1).containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;

    // Six hex digits fit in 24 bits, and the OR adds full alpha: "#336699" becomes 0xff336699.
    return juce::Colour (0xff000000u | (juce::uint32) text.substring (1).getHexValue32());
}

juce::Image parseDataUrlImage (const juce::var& value, juce::String* problem)
{
    // The reason is written only when the caller asked for one. Every failure returns a null
    // image.
    const auto fail = [problem] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why;

        return juce::Image();
    };

    if (! value.isString())
        return fail ("Its picture is not a data URL.");

    const auto& text = value.toString();

    // The length is checked before any Base64 work, so an oversized string costs no decoding.
    if (text.length() > kMaxDataUrlCharacters)
        return fail ("Its picture's data URL is longer than " + juce::String (kMaxDataUrlCharacters) + " characters.");

    if (! text.startsWith ("data:image/") || ! text.containsChar (','))
        return fail ("Its picture is not a data URL of an image.");

    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, text.fromFirstOccurrenceOf (",", false, false)))
        return fail ("Its picture's Base64 data is damaged.");

    // The format is taken from the decoded bytes themselves; the media type after "data:image/" is
    // not passed on.
    const auto declared = vx::images::readDeclaredImageSize (decoded.getData(), decoded.getDataSize());

    if (! declared)
        return fail ("Its picture is not a PNG, JPEG or GIF picture.");

    // The limit is checked against the header's declared size before decoding: 5000 x 4000 = 20
    // million pixels is refused.
    if (declared->pixels() > kMaxPicturePixels)
        return fail ("Its picture is " + juce::String (declared->width) + " x " + juce::String (declared->height)
                     + " pixels, larger than 16 megapixels.");

    // why stays empty unless the decoder names a reason the user can act on, and the generic
    // sentence is used then.
    juce::String why;
    const auto image = vx::images::decodePicture (decoded.getData(), decoded.getDataSize(), *declared, &why);

    if (! image.isValid())
        return fail (why.isNotEmpty() ? why : juce::String ("Its picture could not be decoded."));

    return image;
}

juce::String jsonProblemBeforeParsing (const juce::String& text)
{
    const juce::String tooLong ("It holds a number too long to read.");

    // Where in a number the walk is: the parser gathers the digits before a point or exponent in a
    // 64-bit integer and those of an exponent in an int, neither checked for overflow.
    enum class NumberPart
    {
        none,
        integer,
        fraction,
        exponent
    };

    // depth counts open brackets, and digits counts the digits of the current number part only.
    int depth = 0;
    int digits = 0;
    auto part = NumberPart::none;
    auto p = text.getCharPointer();

    // Which kind of container each open level is, to tell a member's ':' and an element's ','.
    std::array<juce::juce_wchar, kMaxJsonNesting + 1> containers {};
    int values = 0;
    // This returns true once the count passes the limit, so the 4097th value is refused.
    const auto countValue = [&values] { return ++values > kMaxJsonValues; };
    const juce::String tooMany ("It holds more than " + juce::String (kMaxJsonValues)
                                + " values, far more than a skin needs.");

    // The parser takes strings in double or single quotes, and after a backslash the next
    // character whatever it is. Where this walk and the parser could disagree the parser fails
    // before it gets further, so the counts never come out below the parser's.
    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();

        // Only integer and exponent digits are limited; fraction digits are not.
        // "1234567890123456789" has 19 integer digits and is refused.
        if (juce::CharacterFunctions::isDigit (c))
        {
            if (part == NumberPart::none)
                part = NumberPart::integer;

            ++digits;

            if ((part == NumberPart::integer && digits > kMaxJsonIntegerDigits)
                || (part == NumberPart::exponent && digits > kMaxJsonExponentDigits))
                return tooLong;

            continue;
        }

        // Any non-digit ends the current run and resets the count. '.', 'e' and a sign after 'e'
        // only continue the same number in a new part: for "1.5e+10" the parts are integer, then
        // fraction, then exponent with the digits 1 and 0.
        const auto previous = part;
        part = NumberPart::none;
        digits = 0;

        if (c == '.' && previous == NumberPart::integer)
            part = NumberPart::fraction;
        else if ((c == 'e' || c == 'E') && (previous == NumberPart::integer || previous == NumberPart::fraction))
            part = NumberPart::exponent;
        else if ((c == '+' || c == '-') && previous == NumberPart::exponent)
            part = NumberPart::exponent;

        // A minus outside an exponent must be followed, after white space, by a digit: "- 5"
        // passes, but "-x" and "-" at the end do not.
        if (c == '-' && previous != NumberPart::exponent)
        {
            // The parser reads whatever follows a minus (after white space) as the number's first
            // digit, even when it is not one.
            if (! juce::CharacterFunctions::isDigit (*p.findEndOfWhitespace()))
                return "It is not valid JSON: a minus sign stands before something that is not a number.";
        }
        else if (c == '"' || c == '\'')
        {
            // String contents are skipped, and a backslash skips the next character. An
            // unterminated string consumes the rest of the text.
            while (! p.isEmpty())
            {
                const auto inside = p.getAndAdvance();

                if (inside == c)
                    break;

                if (inside == '\\' && ! p.isEmpty())
                    ++p;
            }
        }
        else if (c == '[' || c == '{')
        {
            // depth is checked before it is used as an index, so containers is written at most at
            // index kMaxJsonNesting.
            if (++depth > kMaxJsonNesting)
                return "Its text nests deeper than " + juce::String (kMaxJsonNesting) + " levels.";

            containers[(size_t) depth] = c;

            // An array's first element has no comma before it.
            if (c == '[' && *p.findEndOfWhitespace() != ']' && countValue())
                return tooMany;
        }
        else if (c == ']' || c == '}')
        {
            // Extra closing brackets never drive depth below 0.
            depth = juce::jmax (0, depth - 1);
        }
        else if ((c == ':' && containers[(size_t) depth] == '{') || (c == ',' && containers[(size_t) depth] == '['))
        {
            if (countValue())
                return tooMany;
        }
    }

    // An empty string means the text may go to the parser.
    return {};
}

SkinReadResult readSkinText (const juce::String& text)
{
    // The parser only ever sees text that passed the walk above.
    if (const auto problem = jsonProblemBeforeParsing (text); problem.isNotEmpty())
        return invalid (problem);

    const auto root = juce::JSON::parse (text);

    if (! isJsonObject (root))
        return invalid ("It is not a skin file: its text is not a JSON object.");

    // A missing "format" reads as an empty string and so fails this test too.
    if (root[kFormatKey].toString() != kFormatName)
        return invalid ("It is not a skin file: its \"format\" is not " + quoted (kFormatName) + ".");

    if (const auto& version = root[kVersionKey]; vx::numbers::toInt (version) != kFormatVersion)
        return invalid (version.isVoid() ? juce::String ("It has no format \"version\".")
                                         : "Its format version is " + version.toString() + "; this version of "
                                               + "Kelpwick reads version " + juce::String (kFormatVersion) + ".");

    const auto& colours = root[kColoursKey];

    if (! isJsonObject (colours))
        return invalid ("It has no \"colours\" object.");

    SkinDocument document;
    // A missing name reads as an empty string; longer names are cut to kMaxNameLength characters.
    document.name = root[kNameKey].toString().substring (0, kMaxNameLength);

    // All five colours are required, and the first failing one in this order is the one reported.
    const std::pair<const juce::Identifier*, juce::Colour*> colourKeys[] = {
        { &kAccentKey, &document.colours.accent },   { &kChassisKey, &document.colours.chassis },
        { &kBayKey, &document.colours.bay },         { &kPadsKey, &document.colours.pads },
        { &kModulesKey, &document.colours.modules },
    };

    for (const auto& [key, colour] : colourKeys)
    {
        const auto& value = colours[*key];
        const auto parsed = parseHexColour (value);

        if (! parsed)
            return invalid (value.isVoid()
                                ? "Its colour " + quoted (key->toString()) + " is missing."
                                : "Its colour " + quoted (key->toString()) + " is not a colour of the form #RRGGBB.");

        *colour = *parsed;
    }

    // The result exists before the picture is read, so parseDataUrlImage can write pictureProblem
    // straight into it while the document stays valid.
    SkinReadResult result;

    if (const auto& image = root[kImageKey]; isJsonObject (image))
    {
        // Without "data" the image stays null, but opacity and placement are still read.
        if (image.hasProperty (kDataKey))
            document.image = parseDataUrlImage (image[kDataKey], &result.pictureProblem);

        const auto opacity = vx::numbers::toDouble (image[kOpacityKey]);
        document.imageOpacity = std::isnan (opacity) ? 0.0f : (float) juce::jlimit (0.0, 1.0, opacity);
        document.imageOnChassis = vx::numbers::toBool (image[kChassisKey]);
        document.imageOnBays = vx::numbers::toBool (image[kBaysKey]);
    }

    result.document = std::move (document);
    return result;
}

SkinReadResult readSkinFile (const juce::File& file)
{
    juce::String problem;
    // On failure the reader fills problem, which becomes the skin's problem sentence.
    auto bytes = vx::userfiles::readRegularFile (file, kMaxFileBytes, problem);

    if (! bytes)
        return invalid (problem);

    // As the framework reads a file as text: UTF-8, or UTF-16 with a byte-order mark.
    auto result = readSkinText (vx::userfiles::textFromFileBytes (bytes->getData(), bytes->getSize()));
    // The bytes are kept even when the text is not a valid skin.
    result.fileBytes = std::move (*bytes);
    return result;
}

// The wrappers drop every problem sentence and keep only the document.
std::optional<SkinDocument> parseSkinText (const juce::String& text) { return readSkinText (text).document; }

std::optional<SkinDocument> parseSkinFile (const juce::File& file) { return readSkinFile (file).document; }

juce::File skinsDirectory() { return vx::userfolders::skinsFolder(); }

const std::vector<BuiltinSkinData>& builtinSkinData()
{
    // The list is built once, on the first call. data points into the embedded binary resources,
    // and size gives its byte count.
    static const std::vector<BuiltinSkinData> skins {
        { "light-mint", "Light Mint", BinaryData::lightmint_kelpwickskin, BinaryData::lightmint_kelpwickskinSize },
        { "fluo-green", "Fluo Green", BinaryData::fluogreen_kelpwickskin, BinaryData::fluogreen_kelpwickskinSize },
        { "fluo-full", "Fluo Full", BinaryData::fluofull_kelpwickskin, BinaryData::fluofull_kelpwickskinSize },
    };
    return skins;
}
} // namespace vx::skin
