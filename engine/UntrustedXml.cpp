#include "engine/UntrustedXml.h"

#include "engine/StreamingXmlReader.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vx::xml
{
namespace
{
    /** Length of the well-formed UTF-8 sequence at `at`, or 0 when the bytes there are not one
        (stray continuation bytes, overlong forms, surrogates, code points past U+10FFFF, a
        sequence cut short). */
    size_t utf8SequenceLength (std::string_view bytes, size_t at)
    {
        const auto lead = (unsigned char) bytes[at];

        if (lead < 0x80)
            return 1;

        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte

        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return 0;

        if (at + length > bytes.size())
            return 0;

        for (size_t i = 1; i < length; ++i)
        {
            const auto next = (unsigned char) bytes[at + i];

            if (i == 1 ? (next < low || next > high) : (next & 0xc0) != 0x80)
                return 0;
        }

        return length;
    }

    /** The text's bytes with every byte that is not part of well-formed UTF-8 replaced by U+FFFD. A
        string keeps whatever bytes it was made from, and the framework's parser steps past the end
        of text on malformed sequences. */
    std::string validUtf8Bytes (std::string_view bytes)
    {
        std::string clean;
        clean.reserve (bytes.size());

        // Copied a run of well-formed sequences at a time.
        for (size_t at = 0, runStart = 0;;)
        {
            const auto length = at < bytes.size() ? utf8SequenceLength (bytes, at) : 0;

            if (length > 0)
            {
                at += length;
                continue;
            }

            clean.append (bytes.substr (runStart, at - runStart));

            if (at >= bytes.size())
                break;

            clean.append ("\xef\xbf\xbd");
            runStart = ++at;
        }

        return clean;
    }

    // The checks below read the text's UTF-8 bytes: every character that shapes the markup is
    // ASCII, and UTF-8 never hides an ASCII byte inside a longer sequence, so the bytes can be
    // scanned directly (and far faster than character by character).

    /** Whether the bytes hold the ASCII pattern, in any mix of upper and lower case. */
    bool containsIgnoringAsciiCase (std::string_view bytes, std::string_view lowerCasePattern)
    {
        const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };

        return std::search (bytes.begin(), bytes.end(), lowerCasePattern.begin(), lowerCasePattern.end(),
                            [&lower] (char a, char b) { return lower (a) == b; })
               != bytes.end();
    }

    bool hasInstructionAfterDeclaration (const std::string& bytes)
    {
        // Leading white space is ASCII white space: text that starts with anything else before a
        // declaration is refused, which is the safe side.
        auto rest = std::string_view (bytes);
        rest.remove_prefix (std::min (rest.size(), rest.find_first_not_of (" \t\r\n")));

        if (rest.substr (0, 5) == "<?xml")
        {
            const auto end = rest.find ("?>");

            if (end == std::string_view::npos)
                return true;

            rest.remove_prefix (end + 2);
        }

        // Every "<" outside comments and CDATA sections opens markup: XML allows none in text or in
        // attribute values. What a comment or a section says is passed by (an unclosed one is not
        // XML, and the parser refuses it).
        struct Section
        {
            std::string_view opening, closing;
        };

        static constexpr Section passedBy[] = { { "<!--", "-->" }, { "<![CDATA[", "]]>" } };

        for (auto at = rest.find ('<'); at != std::string_view::npos; at = rest.find ('<', at))
        {
            rest.remove_prefix (at);

            if (rest.substr (0, 2) == "<?")
                return true;

            const auto* section =
                std::find_if (std::begin (passedBy), std::end (passedBy),
                              [&rest] (const Section& s) { return rest.substr (0, s.opening.size()) == s.opening; });

            if (section == std::end (passedBy))
            {
                at = 1;
                continue;
            }

            const auto end = rest.find (section->closing, section->opening.size());

            if (end == std::string_view::npos)
                return false;

            at = end + section->closing.size();
        }

        return false;
    }
    /** Turns elements into trees, filing each distinct name once. The framework's pool gives every
        copy of a name the same text, so that the text's address tells names apart. */
    struct TreeMaker
    {
        std::unordered_map<const void*, juce::Identifier> identifiers;

        const juce::Identifier& identifierOf (const juce::String& pooledName)
        {
            const auto* key = pooledName.getCharPointer().getAddress();

            if (const auto found = identifiers.find (key); found != identifiers.end())
                return found->second;

            return identifiers.emplace (key, juce::Identifier (pooledName)).first->second;
        }

        juce::ValueTree treeOf (const juce::XmlElement& element)
        {
            juce::ValueTree tree (identifierOf (element.getTagName()));

            for (int i = 0; i < element.getNumAttributes(); ++i)
            {
                const auto& name = element.getAttributeName (i);
                const auto& value = element.getAttributeValue (i);

                // "base64:x" and "x" both name the property x: the framework's tree kept both, and
                // its lookups found the first, which is the one kept here.
                if (name.startsWith ("base64:"))
                {
                    juce::MemoryBlock binary;

                    if (binary.fromBase64Encoding (value))
                    {
                        if (const juce::Identifier property (name.substring (7)); ! tree.hasProperty (property))
                            tree.setProperty (property, juce::var (std::move (binary)), nullptr);

                        continue;
                    }
                }

                if (const auto& property = identifierOf (name); ! tree.hasProperty (property))
                    tree.setProperty (property, value, nullptr);
            }

            for (const auto* child : element.getChildIterator())
                tree.appendChild (treeOf (*child), nullptr);

            return tree;
        }
    };
} // namespace

juce::ValueTree treeFromXml (const juce::XmlElement& documentElement) { return TreeMaker().treeOf (documentElement); }

bool hasProcessingInstructionAfterDeclaration (const juce::String& text)
{
    return hasInstructionAfterDeclaration (text.toStdString());
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes, juce::String* problem)
{
    // The wrapping: a magic number, the length of the text, then the text (and a terminating zero).
    constexpr juce::uint32 kMagic = 0x21324356;
    constexpr int kHeaderBytes = 8;

    if (data == nullptr || sizeInBytes <= kHeaderBytes || juce::ByteOrder::littleEndianInt (data) != kMagic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength <= 0)
        return nullptr;

    // As much of the text as the block holds.
    const auto length = (size_t) juce::jmin (sizeInBytes - kHeaderBytes, declaredLength);

    if (length > (size_t) kMaxStateBlockBytes)
    {
        if (problem != nullptr)
            *problem = "It is larger than " + juce::String (kMaxStateBlockBytes >> 20) + " MiB.";

        return nullptr;
    }

    // Read from the block itself, up to its first zero as text always is, and never past its end.
    std::string_view text (static_cast<const char*> (juce::addBytesToPointer (data, kHeaderBytes)), length);
    text = text.substr (0, text.find ('\0'));
    return parseUtf8 (text, problem);
}

std::unique_ptr<juce::XmlElement> parseUntrusted (const juce::String& untrustedText, juce::String* problem)
{
    return parseUtf8 ({ untrustedText.toRawUTF8(), untrustedText.getNumBytesAsUTF8() }, problem);
}

std::unique_ptr<juce::XmlElement> parseUtf8 (std::string_view untrustedBytes, juce::String* problem)
{
    const auto refuse = [problem] (const char* why) -> std::unique_ptr<juce::XmlElement>
    {
        if (problem != nullptr)
            *problem = why;

        return nullptr;
    };

    auto bytes = validUtf8Bytes (untrustedBytes);

    if (containsIgnoringAsciiCase (bytes, "<!doctype") || containsIgnoringAsciiCase (bytes, "<!entity"))
        return refuse ("It declares a document type or entities, which Kelpwick does not read.");

    // A byte-order mark the decoding left in the text: the file began with two of them.
    if (const auto start = bytes.find_first_not_of (" \t\r\n");
        start != std::string::npos && bytes.compare (start, 3, "\xef\xbb\xbf") == 0)
        return refuse ("It has a byte-order mark in its text before the XML (a file that starts with two of them), "
                       "which Kelpwick does not read.");

    if (hasInstructionAfterDeclaration (bytes))
        return refuse ("It holds a processing instruction, which Kelpwick does not read.");

    // The framework's parser skipped white space before an XML declaration; expat wants the
    // declaration at the very start.
    const auto firstMarkup = bytes.find_first_not_of (" \t\r\n");

    if (firstMarkup == std::string::npos)
        return refuse ("It is empty.");

    bytes.erase (0, firstMarkup);
    return readElementTree (bytes,
                            { kMaxNesting, kMaxAttributesPerElement, kMaxElements, kMaxAttributes, kMaxNameBytes,
                              kMaxDistinctNames, kMaxValueBytes },
                            problem);
}
} // namespace vx::xml
