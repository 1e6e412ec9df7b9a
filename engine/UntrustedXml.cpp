#include "engine/UntrustedXml.h"

#include <string>

namespace vx::xml
{
namespace
{
    /** The position just past the next occurrence of the terminator, or the end. */
    size_t skipPast (const std::string& text, size_t from, const char* terminator)
    {
        const auto found = text.find (terminator, from);
        return found == std::string::npos ? text.size() : found + std::char_traits<char>::length (terminator);
    }

    bool startsAt (const std::string& text, size_t at, const char* prefix)
    {
        return text.compare (at, std::char_traits<char>::length (prefix), prefix) == 0;
    }
} // namespace

bool nestsDeeperThan (const juce::String& text, int maxDepth)
{
    // Every character that shapes the markup is ASCII, and UTF-8 never hides an ASCII byte inside
    // a longer sequence, so the bytes can be scanned directly.
    const auto bytes = text.toStdString();
    const auto size = bytes.size();
    int depth = 0;
    size_t at = 0;

    while (at < size)
    {
        at = bytes.find ('<', at);

        if (at == std::string::npos)
            break;

        ++at;

        if (startsAt (bytes, at, "!--"))
        {
            at = skipPast (bytes, at + 3, "-->");
            continue;
        }

        if (startsAt (bytes, at, "![CDATA["))
        {
            at = skipPast (bytes, at + 8, "]]>");
            continue;
        }

        if (startsAt (bytes, at, "?"))
        {
            at = skipPast (bytes, at + 1, "?>");
            continue;
        }

        if (startsAt (bytes, at, "!") || startsAt (bytes, at, "/"))
        {
            if (bytes[at] == '/')
                --depth;

            at = skipPast (bytes, at, ">");
            continue;
        }

        if (++depth > maxDepth)
            return true;

        // Through the tag to its closing '>', outside quoted values; "/>" closes it at once.
        char quote = 0;
        char previous = 0;

        for (; at < size; ++at)
        {
            const auto c = bytes[at];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                if (previous == '/')
                    --depth;

                ++at;
                break;
            }

            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                previous = c;
        }
    }

    return false;
}

bool hasProcessingInstructionAfterDeclaration (const juce::String& text)
{
    auto rest = text.trimStart();

    if (rest.startsWith ("<?xml"))
    {
        const auto end = rest.indexOf ("?>");

        if (end < 0)
            return true;

        rest = rest.substring (end + 2);
    }

    return rest.contains ("<?");
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    // The wrapping: a magic number, the length of the text, then the text (and a terminating zero).
    constexpr juce::uint32 kMagic = 0x21324356;
    constexpr int kHeaderBytes = 8;

    if (data == nullptr || sizeInBytes <= kHeaderBytes || juce::ByteOrder::littleEndianInt (data) != kMagic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength <= 0)
        return nullptr;

    // Decoding text that is not UTF-8 may step a few bytes past its end: zeros are put there.
    const auto length = (size_t) juce::jmin (sizeInBytes - kHeaderBytes, declaredLength);
    juce::MemoryBlock text (length + 8, true);
    text.copyFrom (juce::addBytesToPointer (data, kHeaderBytes), 0, length);

    return parseUntrusted (juce::String::fromUTF8 (static_cast<const char*> (text.getData()), (int) length));
}

std::unique_ptr<juce::XmlElement> parseUntrusted (const juce::String& text)
{
    if (text.isEmpty() || text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return nullptr;

    if (nestsDeeperThan (text, kMaxNesting) || hasProcessingInstructionAfterDeclaration (text))
        return nullptr;

    return juce::XmlDocument::parse (text);
}
} // namespace vx::xml
