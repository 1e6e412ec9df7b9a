#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <string_view>

/** Reading XML that comes from outside the program: preset files, mapping files, state blocks. */
namespace vx::xml
{
/** Deeper than any document this program writes (a preset nests three levels), and far too
    shallow to exhaust the stack of anything that walks a tree it was handed. */
inline constexpr int kMaxNesting = 32;

/** Far more than any element this program writes holds (a Gesture, the largest, has 62), and few
    enough that reading a tag costs about what reading its text does: an element walks its
    attributes for each one it is given. */
inline constexpr int kMaxAttributesPerElement = 256;

/** Far more than any document this program writes holds (the whole state has 138 elements and
    about 4,100 attributes), and few enough that building the tree stays quick. */
inline constexpr int kMaxElements = 1 << 16;
inline constexpr int kMaxAttributes = 1 << 16;

/** Longer than any name this program writes ("KELPWICK_MIDIMAPPINGS", 21 bytes). The framework
    compares names from their first byte each time it looks one up in its pool (once per element
    when a tree is made of the document), and its writer indents each wrapped line of attributes by
    the length of its element's name, so that long names cost time in reading and size in the
    state written again. */
inline constexpr int kMaxNameBytes = 64;

/** Names of elements and attributes, each counted once: a state uses about a hundred. The
    framework files every new name in one sorted pool for the whole process, moving all those
    after its place, so that what new names cost grows with the square of their number (a
    million elements of distinct names, 10 MB, took it half a minute). */
inline constexpr int kMaxDistinctNames = 4096;

/** Longer than any value this program writes by far (names of Gestures, presets and skin files,
    at most 255 bytes), and short enough that a state of 64 Gestures whose names all reach it
    stays far inside the size of a state block or preset once it is written again (a character
    may take up to six bytes there). */
inline constexpr int kMaxValueBytes = 4096;

/** The longest plug-in state block read, in bytes of XML text. A host hands back the state the
    program wrote, which is a preset (PresetManager::kMaxPresetFileBytes) with the window's
    settings and all 64 Gestures added: with the factory presets under 100 KB, and with 64
    Gestures whose names are as long as kMaxValueBytes, of the character written longest, about
    1.6 MB. A block of this size is read and restored, hostile text included, in well under half
    a second (bench/UntrustedXmlReading.cpp). */
inline constexpr int kMaxStateBlockBytes = 8 << 20;

/** The document element of the text, or nullptr when the text is empty, is not well-formed,
    declares a document type or entities (the door to entity expansion and to reading other
    files), holds a processing instruction, nests deeper than kMaxNesting, or goes past one of the
    limits above; then problem, when given, says why, as a sentence for the user ("It ...").
    The text is parsed as it is: nothing it names is ever opened. It is read without recursion
    (StreamingXmlReader.h): the depth is counted by the parser that builds the tree, as it builds
    it. */
std::unique_ptr<juce::XmlElement> parseUntrusted (const juce::String& text, juce::String* problem = nullptr);

/** As parseUntrusted, for text that is still bytes meant as UTF-8: bytes that are not well-formed
    UTF-8 each read as U+FFFD. */
std::unique_ptr<juce::XmlElement> parseUtf8 (std::string_view bytes, juce::String* problem = nullptr);

/** The state tree of a document element read here, as the framework's ValueTree::fromXml makes
    it (attributes named "base64:..." become binary data, which the reader has bounded), but
    looking each distinct name up only once: the framework looks up every element's name in its
    pool of names, comparing from the first byte each time. */
juce::ValueTree treeFromXml (const juce::XmlElement& documentElement);

/** Whether the text holds a processing instruction ("<?") in its markup anywhere but in an XML
    declaration at its start; comments and CDATA sections are text, and what they say is not
    looked at. Such text is refused: nothing this program writes has one, and the framework's
    parser, which read these documents before, looped for ever on one inside an element. */
bool hasProcessingInstructionAfterDeclaration (const juce::String& text);

/** The document element of a plug-in state block (the framework's binary wrapping of XML text),
    read as parseUntrusted reads text; nullptr when the block is not such a wrapping, or its text
    is longer than kMaxStateBlockBytes. Unlike the framework's own reader it never reads past the
    end of the block, whatever bytes it holds. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes, juce::String* problem = nullptr);
} // namespace vx::xml
