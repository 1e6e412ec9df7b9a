#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reading XML that comes from outside the program: preset files, mapping files, state blocks. */
namespace vx::xml
{
/** Deeper than any document this program writes (a preset nests three levels), and far too
    shallow to exhaust the stack of the framework's recursive parser. */
inline constexpr int kMaxNesting = 32;

/** Whether elements in the text nest deeper than maxDepth. Tags are followed through quoted
    attribute values, comments, CDATA sections and processing instructions, so a value cannot
    hide a tag from the count. */
bool nestsDeeperThan (const juce::String& text, int maxDepth);

/** The document element of the text, or nullptr when the text is empty, is not well-formed,
    declares a document type or entities (the door to entity expansion and to reading other
    files), or nests deeper than kMaxNesting. The text is parsed as it is: nothing it names is
    ever opened. */
std::unique_ptr<juce::XmlElement> parseUntrusted (const juce::String& text);

/** Whether the text holds a processing instruction ("<?") anywhere but in an XML declaration at
    its start. The framework's parser loops for ever on one inside an element, so such text is
    refused; nothing this program writes has one. */
bool hasProcessingInstructionAfterDeclaration (const juce::String& text);

/** The document element of a plug-in state block (the framework's binary wrapping of XML text),
    read as parseUntrusted reads text; nullptr when the block is not such a wrapping. Unlike the
    framework's own reader it never reads past the end of the block, whatever bytes it holds. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);
} // namespace vx::xml
