#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace kelpwick::testing
{
/** The framework's binary wrapping of XML text, as a host hands a state block back. */
inline juce::MemoryBlock stateBlock (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** `piece` written `count` times over, for documents at a reader's bounds. */
inline std::string repeated (const std::string& piece, size_t count)
{
    std::string text;
    text.reserve (piece.size() * count);

    for (size_t i = 0; i < count; ++i)
        text += piece;

    return text;
}

/** A document that opens `opening` (the document element and whatever comes before the fault),
    then holds a start tag with one stray quote ("note" with no value), then `levels` start tags
    that never close. A depth count that takes the quote for the start of a value sees nothing
    after it, while a parser that reports the tag and carries on goes one level deeper for each
    `<a>`: 60,000 of them (180 KB) overflowed an 8 MB stack. */
inline std::string strayQuoteDocument (const std::string& opening, char quote, int levels = 60000)
{
    std::string text = opening + "<TARGET index=\"0\" name=\"REPEAT\" mapping=\"1\" note";
    text += quote;
    text += "/>";
    text.reserve (text.size() + 3 * (size_t) levels);

    for (int level = 0; level < levels; ++level)
        text += "<a>";

    return text;
}

inline const std::string kMappingsOpening = "<KELPWICK_MIDIMAPPINGS>";
/** The state root with a setting before the fault, which must not be taken either. */
inline const std::string kStateOpening = "<VexlineState><PARAM id=\"global.dryWet\" value=\"10.0\"/>";

/** How deep the elements of the tree nest (the element itself is level 1; text is no level),
    counted without recursion. */
inline int depthOf (const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = juce::jmax (deepest, depth);

        for (const auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.emplace_back (child, depth + 1);
    }

    return deepest;
}
} // namespace kelpwick::testing
