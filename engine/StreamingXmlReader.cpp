#include "engine/StreamingXmlReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx::xml
{
namespace
{
    /** Characters that XML does not allow in a document, even as a numeric reference, but that the
        framework's writer writes as one (it writes every character outside a small set as "&#n;")
        and its parser reads back: control characters and U+FFFE, U+FFFF. A name holding one of them
        is saved that way, and must load again. */
    bool isWrittenButNotXml (juce::uint32 code)
    {
        return (code >= 0x1 && code <= 0x8) || code == 0xb || code == 0xc || (code >= 0xe && code <= 0x1f)
               || code == 0xfffe || code == 0xffff;
    }

    int hexDigitValue (char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';

        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            return (c | 0x20) - 'a' + 10;

        return -1;
    }

    /** Overwrites, at the same length, each reference to such a character, decimal or hexadecimal,
        by one to a tab ("&#1;" becomes "&#9;", "&#x1;" "&#x9;", "&#65534;" "&#00009;"), so that
        expat takes it. The values themselves are read from the text as it was. */
    void referToTabsInstead (char* text, size_t size)
    {
        const std::string_view view (text, size);

        for (auto at = view.find ("&#"); at != std::string_view::npos; at = view.find ("&#", at + 2))
        {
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

            std::fill (text + first, text + end - 1, '0');
            text[end - 1] = '9';
        }
    }

    /** Blanks what comments say. XML does not allow "--" inside a comment, which the framework's
        parser never minded: a line of dashes in a comment written by hand stays readable. A comment
        ends at its first "-->" for both parsers; CDATA sections and instructions are passed by. */
    void blankComments (char* text, size_t size)
    {
        struct Section
        {
            std::string_view opening, closing;
            bool blanked;
        };

        static constexpr Section sections[] = { { "<!--", "-->", true },
                                                { "<![CDATA[", "]]>", false },
                                                { "<?", "?>", false } };

        const std::string_view view (text, size);

        for (auto at = view.find ('<'); at != std::string_view::npos; at = view.find ('<', at))
        {
            const auto* section =
                std::find_if (std::begin (sections), std::end (sections),
                              [&] (const Section& s) { return view.substr (at, s.opening.size()) == s.opening; });

            if (section == std::end (sections))
            {
                ++at;
                continue;
            }

            const auto inside = at + section->opening.size();
            const auto end = view.find (section->closing, inside);

            if (end == std::string_view::npos)
                return;

            if (section->blanked)
                std::fill (text + inside, text + end, ' ');

            at = end + section->closing.size();
        }
    }

    /** Makes a copy of the text what expat is given. Both changes keep every byte where it was, and
        touch only character data and comments, so the structure and every offset stay as they
        were; the names and values are read from the caller's text. */
    void prepareForExpat (char* text, size_t size)
    {
        referToTabsInstead (text, size);
        blankComments (text, size);
    }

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

            code = juce::jmin (code * base + (juce::uint32) digit, (juce::uint32) 0x110000);
        }

        if (code == 0 || code >= 0x110000 || (code >= 0xd800 && code <= 0xdfff))
            return std::nullopt;

        return code;
    }

    /** An attribute's value as it stands between its quotes, with each reference replaced by its
        character; nothing when a reference is not one expat lets through. */
    std::optional<std::string> readAttributeValue (std::string_view written)
    {
        std::string value;
        value.reserve (written.size());

        for (;;)
        {
            const auto ampersand = written.find ('&');
            value.append (written.substr (0, ampersand));

            if (ampersand == std::string_view::npos)
                return value;

            const auto semicolon = written.find (';', ampersand);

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

    bool isXmlSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    struct WrittenAttribute
    {
        std::string_view name, value;
    };

    /** The element name and the attributes of a start tag as written ("<a x='1' y=\"2\"/>"), which
        expat has found well-formed; nothing when the tag is not of that shape after all. */
    bool splitStartTag (std::string_view tag, std::string_view& name, std::vector<WrittenAttribute>& attributes)
    {
        size_t at = 1;
        const auto skipSpace = [&]
        {
            while (at < tag.size() && isXmlSpace (tag[at]))
                ++at;
        };
        const auto takeUntil = [&] (auto isEnd)
        {
            const auto start = at;

            while (at < tag.size() && ! isEnd (tag[at]))
                ++at;

            return tag.substr (start, at - start);
        };

        name = takeUntil ([] (char c) { return isXmlSpace (c) || c == '/' || c == '>'; });

        for (;;)
        {
            skipSpace();

            if (at >= tag.size() || tag[at] == '/' || tag[at] == '>')
                return ! name.empty();

            WrittenAttribute attribute;
            attribute.name = takeUntil ([] (char c) { return isXmlSpace (c) || c == '='; });
            skipSpace();

            if (at >= tag.size() || tag[at] != '=')
                return false;

            ++at;
            skipSpace();

            if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\''))
                return false;

            const auto quote = tag[at++];
            attribute.value = takeUntil ([quote] (char c) { return c == quote; });

            if (at++ >= tag.size())
                return false;

            attributes.push_back (attribute);
        }
    }

    /** Whether a value the framework will decode as binary data (its attribute is named "base64:...")
        states a size, before its first point, of at most maxBytes. The framework reads the size
        with its unchecked integer reader and allocates it before decoding anything. */
    bool statesABoundedSize (std::string_view value, int maxBytes)
    {
        const auto point = value.find ('.');

        if (point == std::string_view::npos)
            return true; // the framework keeps it as text

        if (point == 0 || point > 10)
            return false;

        juce::uint64 size = 0;

        for (const auto c : value.substr (0, point))
        {
            if (c < '0' || c > '9')
                return false;

            size = size * 10 + (juce::uint64) (c - '0');
        }

        return size <= (juce::uint64) maxBytes;
    }

    juce::String inBytes (int bytes)
    {
        if (bytes >= 1024 && bytes % 1024 == 0)
            return juce::String (bytes / 1024) + " KiB";

        return juce::String (bytes) + " bytes";
    }

    struct TreeBuilder
    {
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        const std::string& text;
        XML_Parser parser;
        ReadingLimits limits;
        size_t numElements = 0, numAttributes = 0;

        std::vector<OpenElement> open;
        std::unique_ptr<juce::XmlElement> document;
        bool stopped = false, refused = false;
        juce::String problem;
        std::vector<WrittenAttribute> written;

        /** Each name met so far, filed once: the framework files names in one sorted pool for the
            whole process, and each new one costs a search through it and a move of everything
            after its place. Keyed by the name's bytes in the text, which outlives the reading. */
        std::unordered_map<std::string_view, juce::Identifier> names;

        void stop (bool refuse, const juce::String& why = {})
        {
            refused = refuse;
            problem = why;
            stopped = true;
            XML_StopParser (parser, XML_FALSE);
        }

        /** The name as an identifier; nullptr (and the reading stopped) when it is too long or one
            name too many. */
        const juce::Identifier* identifierOf (std::string_view name)
        {
            if (name.size() > (size_t) limits.maxNameBytes)
            {
                stop (true, "It holds a name longer than " + inBytes (limits.maxNameBytes) + ".");
                return nullptr;
            }

            auto found = names.find (name);

            if (found != names.end())
                return &found->second;

            if (names.size() >= (size_t) limits.maxDistinctNames)
            {
                stop (true, "It holds more than " + juce::String (limits.maxDistinctNames) + " different names.");
                return nullptr;
            }

            return &names.emplace (name, juce::Identifier (juce::String::fromUTF8 (name.data(), (int) name.size())))
                        .first->second;
        }

        void start (const XML_Char* name, const XML_Char** attributes)
        {
            if (open.size() >= (size_t) limits.maxNesting)
                return stop (true, "It nests elements deeper than " + juce::String (limits.maxNesting) + " levels.");

            int numAttributesHere = 0;

            while (attributes[2 * numAttributesHere] != nullptr)
                ++numAttributesHere;

            // Counted before any name is filed: the framework files every attribute and tag name in
            // one sorted pool for the whole process, and an element walks its attributes for each
            // one it sets, so that what they cost grows with the square of the names.
            numAttributes += (size_t) numAttributesHere;

            if (numAttributesHere > limits.maxAttributesPerElement)
                return stop (true, "It holds an element with more than " + juce::String (limits.maxAttributesPerElement)
                                       + " attributes.");

            if (++numElements > (size_t) limits.maxElements)
                return stop (true, "It holds more than " + juce::String (limits.maxElements) + " elements.");

            if (numAttributes > (size_t) limits.maxAttributes)
                return stop (true, "It holds more than " + juce::String (limits.maxAttributes) + " attributes.");

            const auto at = XML_GetCurrentByteIndex (parser);
            const auto length = XML_GetCurrentByteCount (parser);
            std::string_view tagName;
            written.clear();

            // What expat read and what the tag holds must agree; where they do not, the text is not
            // what it seemed, and it is refused.
            if (at < 0 || length < 3 || (size_t) at + (size_t) length > text.size()
                || ! splitStartTag (std::string_view (text).substr ((size_t) at, (size_t) length), tagName, written)
                || tagName != name || written.size() != (size_t) numAttributesHere)
                return stop (true, "It is not well-formed XML.");

            const auto* tagIdentifier = identifierOf (tagName);

            if (tagIdentifier == nullptr)
                return;

            auto element = std::make_unique<juce::XmlElement> (*tagIdentifier);

            for (int i = 0; i < numAttributesHere; ++i)
            {
                const auto& attribute = written[(size_t) i];

                if (attribute.name != attributes[2 * i])
                    return stop (true, "It is not well-formed XML.");

                const auto* attributeIdentifier = identifierOf (attribute.name);

                if (attributeIdentifier == nullptr)
                    return;

                const auto value = readAttributeValue (attribute.value);

                if (! value)
                    return stop (true, "It is not well-formed XML.");

                if (value->size() > (size_t) limits.maxValueBytes)
                    return stop (true, "It holds a value longer than " + inBytes (limits.maxValueBytes) + ".");

                if (attribute.name.substr (0, 7) == "base64:" && ! statesABoundedSize (*value, limits.maxValueBytes))
                    return stop (true, "It holds binary data larger than " + inBytes (limits.maxValueBytes) + ".");

                element->setAttribute (*attributeIdentifier,
                                       juce::String::fromUTF8 (value->data(), (int) value->size()));
            }

            open.push_back ({ std::move (element), {} });
        }

        void end()
        {
            auto finished = std::move (open.back());
            open.pop_back();

            // Prepended from the last: appending walks the whole list of children each time.
            for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
                finished.element->prependChildElement (child->release());

            if (! open.empty())
            {
                open.back().children.push_back (std::move (finished.element));
                return;
            }

            document = std::move (finished.element);
            stop (false);
        }
    };

    void XMLCALL startElement (void* builder, const XML_Char* name, const XML_Char** attributes)
    {
        if (auto& b = *static_cast<TreeBuilder*> (builder); ! b.stopped)
            b.start (name, attributes);
    }

    void XMLCALL endElement (void* builder, const XML_Char*)
    {
        if (auto& b = *static_cast<TreeBuilder*> (builder); ! b.stopped)
            b.end();
    }

    /** A document type brings entities, whose values a value read from the text alone would miss. */
    void XMLCALL startDoctype (void* builder, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        if (auto& b = *static_cast<TreeBuilder*> (builder); ! b.stopped)
            b.stop (true, "It declares a document type, which Kelpwick does not read.");
    }
} // namespace

std::unique_ptr<juce::XmlElement> readElementTree (const std::string& utf8Text, const ReadingLimits& limits,
                                                   juce::String* problem)
{
    const auto refuse = [problem] (const juce::String& why) -> std::unique_ptr<juce::XmlElement>
    {
        if (problem != nullptr)
            *problem = why;

        return nullptr;
    };

    if (utf8Text.empty() || utf8Text.size() > (size_t) INT_MAX || limits.maxNesting < 1)
        return refuse ("It is empty.");

    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                &XML_ParserFree);

    if (parser == nullptr)
        return refuse ("It could not be read.");

    // The copy expat reads is made in its own buffer, which it would otherwise copy the text into.
    const auto size = (int) utf8Text.size();
    auto* forExpat = static_cast<char*> (XML_GetBuffer (parser.get(), size));

    if (forExpat == nullptr)
        return refuse ("It could not be read.");

    std::memcpy (forExpat, utf8Text.data(), utf8Text.size());
    prepareForExpat (forExpat, utf8Text.size());
    TreeBuilder builder { utf8Text, parser.get(), limits, 0, 0, {}, {}, false, false, {}, {}, {} };

    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), startElement, endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), startDoctype);

    // Stopped at the end of the document element, the parse reports itself aborted.
    const auto status = XML_ParseBuffer (parser.get(), size, XML_TRUE);

    if (builder.refused)
        return refuse (builder.problem);

    if (builder.document == nullptr)
    {
        const auto error = status == XML_STATUS_ERROR ? XML_GetErrorCode (parser.get()) : XML_ERROR_NO_ELEMENTS;
        return refuse ("It is not well-formed XML (line "
                       + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser.get())) + ": "
                       + juce::String (XML_ErrorString (error)) + ").");
    }

    return std::move (builder.document);
}
} // namespace vx::xml
