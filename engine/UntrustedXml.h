#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reading XML that comes from outside the program: preset files, mapping files, state blocks. */
namespace vx::xml
{
/** Deeper than any document this program writes (a preset nests three levels), and far too
    shallow to exhaust the stack of anything that walks a tree it was handed. */
inline constexpr int kMaxNesting = 32;

/** Far more than any element this program writes holds (a Gesture, the largest, has 62), and few
    enough that reading a tag costs about what reading its text does: the framework files every
    name in one sorted pool and walks an element's attributes for each one it sets, so its cost
    grows with the square of the names. */
inline constexpr int kMaxAttributesPerElement = 1024;

/** Far more than any document this program writes holds (the whole state has 138 elements and
    about 4,100 attributes), and few enough that the names' cost stays small: a million elements
    of distinct names, 10 MB, took the framework half a minute. */
inline constexpr int kMaxElements = 1 << 16;
inline constexpr int kMaxAttributes = 1 << 16;

/** The document element of the text, or nullptr when the text is empty, is not well-formed,
    declares a document type or entities (the door to entity expansion and to reading other
    files), nests deeper than kMaxNesting, or holds more elements or attributes than the limits
    above. The text is parsed as it is: nothing it names is
    ever opened. It is read without recursion (StreamingXmlReader.h): the depth is counted by
    the parser that builds the tree, as it builds it. */
std::unique_ptr<juce::XmlElement> parseUntrusted (const juce::String& text);

/** Whether the text holds a processing instruction ("<?") anywhere but in an XML declaration at
    its start. Such text is refused: nothing this program writes has one, and the framework's
    parser, which read these documents before, looped for ever on one inside an element. */
bool hasProcessingInstructionAfterDeclaration (const juce::String& text);

/** The document element of a plug-in state block (the framework's binary wrapping of XML text),
    read as parseUntrusted reads text; nullptr when the block is not such a wrapping. Unlike the
    framework's own reader it never reads past the end of the block, whatever bytes it holds. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);
} // namespace vx::xml
