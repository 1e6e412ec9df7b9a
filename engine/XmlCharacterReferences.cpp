/*
 * Prepares framework-written XML for expat and decodes attribute values from the untouched text.
 * referToTabsInstead rewrites numeric references to characters that XML forbids, in place and at
 * the same length, so the parser accepts the document. readAttributeValue decodes an attribute's
 * raw text, turning the five named references and the numeric ones into UTF-8. Both parse digits
 * with hexDigitValue, and readAttributeValue also uses referencedCharacter and appendUtf8.
 */
#include "engine/XmlCharacterReferences.h"

#include <algorithm>

namespace vx::xml::reading
{
namespace
{
    /** Characters that XML does not allow in a document, even as a numeric reference, but that the
        framework's writer writes as one (it writes every character outside a small set as "&#n;")
        and its parser reads back: control characters and U+FFFE, U+FFFF. A name holding one of them
        is saved that way, and must load again. */
    bool isWrittenButNotXml (juce::uint32 code)
    {
        // Covers the C0 controls except NUL, tab (0x9), line feed (0xa) and carriage return (0xd),
        // plus U+FFFE and U+FFFF; NUL is excluded, so "&#0;" is never rewritten.
        return (code >= 0x1 && code <= 0x8) || code == 0xb || code == 0xc || (code >= 0xe && code <= 0x1f)
               || code == 0xfffe || code == 0xffff;
    }

    int hexDigitValue (char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';

        // OR-ing with 0x20 folds ASCII 'A'..'F' to lower case, so 'C' yields 12.
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            return (c | 0x20) - 'a' + 10;

        return -1;
    }

    // Produces the standard UTF-8 encoding of one code point, and callers pass only values below
    // 0x110000; for example, U+00E9 becomes 0xC3 0xA9.
    void appendUtf8 (std::string& out, juce::uint32 code)
    {
        if (code < 0x80)
        {
            out += (char) code;
        }
        else if (code < 0x800)
        {
            out += (char) (0xc0 | (code >> 6));
            out += (char) (0x80 | (code & 0x3f));
        }
        else if (code < 0x10000)
        {
            out += (char) (0xe0 | (code >> 12));
            out += (char) (0x80 | ((code >> 6) & 0x3f));
            out += (char) (0x80 | (code & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (code >> 18));
            out += (char) (0x80 | ((code >> 12) & 0x3f));
            out += (char) (0x80 | ((code >> 6) & 0x3f));
            out += (char) (0x80 | (code & 0x3f));
        }
    }

    /** The character a numeric reference's digits ("65", "x41") stand for; nothing for one no text
        can hold. */
    std::optional<juce::uint32> referencedCharacter (std::string_view digits)
    {
        // Only a lowercase 'x' marks hexadecimal; "X41" is read as decimal and then fails on the
        // 'X'.
        const auto hexadecimal = ! digits.empty() && digits[0] == 'x';
        const juce::uint32 base = hexadecimal ? 16 : 10;

        if (hexadecimal)
            digits.remove_prefix (1);

        if (digits.empty())
            return std::nullopt;

        juce::uint32 code = 0;

        for (const auto c : digits)
        {
            const auto digit = hexDigitValue (c);

            if (digit < 0 || (juce::uint32) digit >= base)
                return std::nullopt;

            // Clamping at 0x110000 keeps the accumulator from wrapping on long digit runs, so an
            // overlong value is still rejected below instead of wrapping to a valid code.
            code = juce::jmin (code * base + (juce::uint32) digit, (juce::uint32) 0x110000);
        }

        // Rejects NUL, values past U+10FFFF and UTF-16 surrogates, none of which the text can
        // hold.
        if (code == 0 || code >= 0x110000 || (code >= 0xd800 && code <= 0xdfff))
            return std::nullopt;

        return code;
    }
} // namespace

void referToTabsInstead (char* text, size_t size)
{
    const std::string_view view (text, size);

    for (auto at = view.find ("&#"); at != std::string_view::npos; at = view.find ("&#", at + 2))
    {
        // A reference counts only if digits follow and a ';' ends them before the end of the
        // buffer; "&#;" or a truncated "&#12" is left as it is.
        const auto hexadecimal = at + 2 < size && text[at + 2] == 'x';
        const auto first = at + (hexadecimal ? 3 : 2);
        const juce::uint32 base = hexadecimal ? 16 : 10;
        auto end = first;
        juce::uint32 code = 0;

        for (; end < size; ++end)
        {
            const auto digit = hexDigitValue (text[end]);

            if (digit < 0 || (juce::uint32) digit >= base)
                break;

            code = juce::jmin (code * base + (juce::uint32) digit, (juce::uint32) 0x110000);
        }

        if (end == first || end == size || text[end] != ';' || ! isWrittenButNotXml (code))
            continue;

        // Zero-fills every digit but the last and makes that one '9', so "&#x1f;" becomes "&#x09;"
        // and "&#65534;" becomes "&#00009;", since 9 is a tab in either base.
        std::fill (text + first, text + end - 1, '0');
        text[end - 1] = '9';
    }
}

std::optional<std::string> readAttributeValue (std::string_view written)
{
    std::string value;
    value.reserve (written.size());

    for (;;)
    {
        // When find returns npos, substr takes the rest, so text without an '&' is appended whole
        // and returned.
        const auto ampersand = written.find ('&');
        value.append (written.substr (0, ampersand));

        if (ampersand == std::string_view::npos)
            return value;

        const auto semicolon = written.find (';', ampersand);

        // An '&' with no closing ';' makes the whole value fail instead of being kept as text.
        if (semicolon == std::string_view::npos)
            return std::nullopt;

        const auto name = written.substr (ampersand + 1, semicolon - ampersand - 1);

        if (name == "lt")
            value += '<';
        else if (name == "gt")
            value += '>';
        else if (name == "amp")
            value += '&';
        else if (name == "quot")
            value += '"';
        else if (name == "apos")
            value += '\'';
        else if (const auto code =
                     name.empty() || name[0] != '#' ? std::nullopt : referencedCharacter (name.substr (1)))
            appendUtf8 (value, *code);
        else
            return std::nullopt;

        written.remove_prefix (semicolon + 1);
    }
}
} // namespace vx::xml::reading
