#pragma once

#include "lookandfeel/Theme.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/** Skin documents: small JSON files (".kelpwickskin") that re-colour the window and may lay a
    picture over its chassis and bays. The program only reads them. Skin files come from anywhere
    (forums, downloads), so every reader here is safe on any bytes: bounded in size, nesting and
    picture size, and never blocking on something that is not a regular file.

    Message thread only; nothing here keeps state. */
namespace vx::skin
{
inline constexpr const char* kFileExtension = ".kelpwickskin";
inline constexpr const char* kFormatName = "kelpwickskin";
inline constexpr int kFormatVersion = 1;

/** Larger files are not read. */
inline constexpr juce::int64 kMaxFileBytes = 12582912;
/** Longer picture data URLs are not decoded. */
inline constexpr int kMaxDataUrlCharacters = 8388608;
/** The framework's JSON parser recurses once per level; a skin nests two levels. */
inline constexpr int kMaxJsonNesting = 64;
/** Object members and array elements in all, far above the twenty or so a skin has. The
    framework's JSON parser adds each member of an object with a search through the members before
    it, and pools every new key in one sorted list: both grow with the square of the count, and a
    12 MiB file of keys would hold the message thread for minutes. */
inline constexpr int kMaxJsonValues = 4096;
/** Longer integer parts and exponents overflow the framework's JSON number reader. */
inline constexpr int kMaxJsonIntegerDigits = 18;
inline constexpr int kMaxJsonExponentDigits = 8;
/** Pictures whose header declares more pixels than this are not decoded (16 megapixels: a
    picture of 64 MB once decoded; the window never shows more than 1600 px of its width). */
inline constexpr juce::int64 kMaxPicturePixels = 16000000;
inline constexpr int kMaxNameLength = 40;

struct SkinDocument
{
    juce::String name;
    vx::theme::SkinColours colours;
    juce::Image image;
    float imageOpacity = 0.55f;
    bool imageOnChassis = true;
    bool imageOnBays = false;
};

/** A reader's full answer: the document, or why the text or file is not a valid skin; and, for a
    valid skin whose picture was left out, why. */
struct SkinReadResult
{
    std::optional<SkinDocument> document;
    /** For an invalid skin: what is wrong, as a sentence for the user ("It is ..."). */
    juce::String problem;
    /** For a valid skin with an unusable picture: why the picture was left out. */
    juce::String pictureProblem;
    /** The bytes that were read, when the reader read a file: a copy of the file writes these,
        not whatever the path holds by then. */
    juce::MemoryBlock fileBytes;
};

SkinReadResult readSkinText (const juce::String& text);

/** Reads a regular file of at most kMaxFileBytes with the reader of every user file
    (vx::userfiles::readRegularFile), as the framework reads a file as text, and parses it. */
SkinReadResult readSkinFile (const juce::File& file);

/** The document, or empty when the text is not a valid skin. */
std::optional<SkinDocument> parseSkinText (const juce::String& text);

/** The document, or empty when the file is missing, not a regular file, too large or not a valid skin. */
std::optional<SkinDocument> parseSkinFile (const juce::File& file);

/** The user's skins folder (vx::userfolders::skinsFolder); not created here. */
juce::File skinsDirectory();

/** "#RRGGBB" (surrounding white space allowed) as an opaque colour; empty for anything else,
    a JSON number included. */
std::optional<juce::Colour> parseHexColour (const juce::var& value);

/** A "data:image/...," URL of at most kMaxDataUrlCharacters, with standard Base64 after the
    first comma, decoded as PNG, JPEG or GIF of at most kMaxPicturePixels; a null image otherwise.
    When problem is given it receives why the picture is null. */
juce::Image parseDataUrlImage (const juce::var& value, juce::String* problem = nullptr);

/** Why JSON text must not reach the framework's parser, or empty: nesting deeper than
    kMaxJsonNesting (the parser recurses once per level), more than kMaxJsonValues object members
    and array elements in all, a number whose integer part or exponent
    has more digits than kMaxJsonIntegerDigits or kMaxJsonExponentDigits (the parser gathers them
    without checking for overflow), or a minus sign before something that is not a digit (the
    parser takes that character as a digit). Counted as the parser meets them: brackets and digits
    inside strings do not count. */
juce::String jsonProblemBeforeParsing (const juce::String& text);

/** The skins built into the program, in menu order. */
struct BuiltinSkinData
{
    const char* id;
    const char* name;
    const char* data;
    int size;
};

const std::vector<BuiltinSkinData>& builtinSkinData();
} // namespace vx::skin
