#include "engine/StreamingXmlReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

    /** How far reading a start tag went: just past its ">", or where it found no start tag; and
        whether the tag holds more attributes than it was to read. */
    struct TagEnd
    {
        bool isTag;
        size_t at;
        bool tooManyAttributes = false;
    };

    /** The element name and the attributes of the start tag at `at` in text ("<a x='1' y=\"2\"/>"),
        keeping no more than one attribute past maxAttributes: a tag of a million of them is
        refused for that alone, and read to its end without holding them. The attributes' views lie
        in text. Where it finds no start tag, it says how far it read: a scan that starts again
        from there reads each byte once. */
    TagEnd readStartTag (std::string_view text, size_t at, std::string_view& name,
                         std::vector<WrittenAttribute>& attributes, size_t maxAttributes)
    {
        const auto skipSpace = [&]
        {
            while (at < text.size() && isXmlSpace (text[at]))
                ++at;
        };
        const auto takeUntil = [&] (auto isEnd)
        {
            const auto start = at;

            while (at < text.size() && ! isEnd (text[at]))
                ++at;

            return text.substr (start, at - start);
        };
        const auto noTag = [&] { return TagEnd { false, at + 1 }; };
        auto tooManyAttributes = false;

        attributes.clear();

        if (at >= text.size() || text[at] != '<')
            return noTag();

        ++at;
        name = takeUntil ([] (char c) { return isXmlSpace (c) || c == '/' || c == '>' || c == '<'; });

        if (name.empty())
            return noTag();

        for (;;)
        {
            skipSpace();

            if (at < text.size() && text[at] == '>')
                return { true, at + 1, tooManyAttributes };

            if (at + 1 < text.size() && text[at] == '/' && text[at + 1] == '>')
                return { true, at + 2, tooManyAttributes };

            WrittenAttribute attribute;
            attribute.name = takeUntil ([] (char c) { return isXmlSpace (c) || c == '=' || c == '>' || c == '<'; });
            skipSpace();

            if (attribute.name.empty() || at >= text.size() || text[at] != '=')
                return noTag();

            ++at;
            skipSpace();

            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                return noTag();

            const auto quote = text[at++];
            attribute.value = takeUntil ([quote] (char c) { return c == quote || c == '<'; });

            if (at >= text.size() || text[at] != quote)
                return noTag();

            ++at;

            if (attributes.size() <= maxAttributes)
                attributes.push_back (attribute);

            tooManyAttributes = attributes.size() > maxAttributes;

            // XML wants white space between two attributes.
            if (at < text.size() && ! isXmlSpace (text[at]) && text[at] != '>' && text[at] != '/')
                return noTag();
        }
    }

    /** Attributes of one start tag after the first of their name. */
    std::vector<size_t> repeatedAttributes (const std::vector<WrittenAttribute>& attributes,
                                            std::unordered_set<std::string_view>& seen)
    {
        std::vector<size_t> repeated;

        // Most tags hold a few attributes, compared faster with each other than through a set.
        if (attributes.size() <= 16)
        {
            for (size_t i = 1; i < attributes.size(); ++i)
                for (size_t j = 0; j < i; ++j)
                    if (attributes[j].name == attributes[i].name)
                    {
                        repeated.push_back (i);
                        break;
                    }

            return repeated;
        }

        seen.clear();

        for (size_t i = 0; i < attributes.size(); ++i)
            if (! seen.insert (attributes[i].name).second)
                repeated.push_back (i);

        return repeated;
    }

    /** An attribute a hand-edited file writes again in the same tag, which expat refuses: the
        framework's parser read such a tag, and lookups found the first value. What expat is given
        has it blanked. */
    struct RepeatedAttribute
    {
        size_t offset; // of its name
        size_t quotedValueOffset, quotedValueLength; // its value with its quotes
    };

    /** Blanks, in the start tag at `at`, each attribute after the first of its name, noting it;
        answers where to look for the next tag (readStartTag). */
    TagEnd blankRepeatedAttributes (char* text, size_t size, size_t at, const ReadingLimits& limits,
                                    std::vector<RepeatedAttribute>& blanked, std::vector<WrittenAttribute>& attributes,
                                    std::unordered_set<std::string_view>& seen)
    {
        const std::string_view view (text, size);
        std::string_view name;
        const auto end = readStartTag (view, at, name, attributes, (size_t) limits.maxAttributesPerElement);

        if (! end.isTag)
            return end;

        for (const auto index : repeatedAttributes (attributes, seen))
        {
            const auto& attribute = attributes[index];
            const auto from = (size_t) (attribute.name.data() - text);
            const auto valueFrom = (size_t) (attribute.value.data() - text) - 1;
            const auto to = valueFrom + attribute.value.size() + 2;
            blanked.push_back ({ from, valueFrom, to - valueFrom });
            std::fill (text + from, text + to, ' ');
        }

        return end;
    }

    /** Blanks what comments say, and attributes a start tag repeats (noted in `blanked`, in the
        order of the text). XML does not allow "--" inside a comment, which the framework's parser
        never minded: a line of dashes in a comment written by hand stays readable. A comment ends at
        its first "-->" for both parsers; CDATA sections and instructions are passed by.

        It goes no further than expat will read: to the end of the document element, or to the
        first tag past a limit, where the reading is refused. A scan of megabytes that expat never
        reaches would cost seconds; whatever it leaves as written, expat reads as written. */
    void blankCommentsAndRepeats (char* text, size_t size, const ReadingLimits& limits,
                                  std::vector<RepeatedAttribute>& blanked)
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
        std::vector<WrittenAttribute> attributes;
        std::unordered_set<std::string_view> seen;
        size_t depth = 0, numElements = 0, numAttributes = 0;

        for (auto at = view.find ('<'); at != std::string_view::npos; at = view.find ('<', at))
        {
            const auto* section =
                std::find_if (std::begin (sections), std::end (sections),
                              [&] (const Section& s) { return view.substr (at, s.opening.size()) == s.opening; });

            if (section == std::end (sections))
            {
                if (at + 1 < size && text[at + 1] == '/')
                {
                    if (depth > 0 && --depth == 0)
                        return; // the document element ends

                    ++at;
                    continue;
                }

                if (at + 1 < size && text[at + 1] == '!')
                {
                    ++at;
                    continue;
                }

                const auto end = blankRepeatedAttributes (text, size, at, limits, blanked, attributes, seen);

                // Refused when expat reaches it: what lies past the attributes kept is blanked too,
                // so that expat does reach it and the refusal says why.
                if (end.isTag && end.tooManyAttributes)
                {
                    const auto from = (size_t) (attributes.back().name.data() - text);
                    const auto to = end.at - (text[end.at - 2] == '/' ? 2 : 1);
                    std::fill (text + from, text + to, ' ');
                    return;
                }

                at = end.at;

                if (! end.isTag)
                    continue;

                numAttributes += attributes.size();

                if (++numElements > (size_t) limits.maxElements || numAttributes > (size_t) limits.maxAttributes)
                    return;

                if (text[end.at - 2] != '/')
                    ++depth;
                else if (depth == 0)
                    return; // the document element, empty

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

    /** Makes a copy of the text what expat is given. Every change keeps each byte where it was, and
        touches only character data, comments and repeated attributes, so the structure and every
        offset stay as they were; the names and values are read from the caller's text. */
    void prepareForExpat (char* text, size_t size, const ReadingLimits& limits, std::vector<RepeatedAttribute>& blanked)
    {
        referToTabsInstead (text, size);
        blankCommentsAndRepeats (text, size, limits, blanked);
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

        TreeBuilder (const std::string& textRead, XML_Parser expat, const ReadingLimits& limitsOfReading,
                     const std::vector<RepeatedAttribute>& blankedForExpat)
            : text (textRead), parser (expat), limits (limitsOfReading), blanked (blankedForExpat)
        {
        }

        const std::string& text;
        XML_Parser parser;
        ReadingLimits limits;

        /** The attributes blanked for expat because their tag had one of that name before. */
        const std::vector<RepeatedAttribute>& blanked;

        size_t numElements = 0, numAttributes = 0;

        std::vector<OpenElement> open;
        std::unique_ptr<juce::XmlElement> document;
        bool stopped = false, refused = false;
        juce::String problem;
        std::vector<WrittenAttribute> written;
        std::unordered_set<std::string_view> seen;

        /** The next repeated attribute a tag must take, and the values of those taken, each as an
            attribute of a tag of its own for expat to check. */
        size_t nextRepeat = 0;
        std::string repeatedValues;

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

        /** Takes the repeated attributes blanked in the tag expat read at [at, end): they must be
            the very ones the tag repeats, in order, and none may lie outside a tag expat read. */
        bool takeRepeats (size_t end, const std::vector<size_t>& repeats)
        {
            for (const auto index : repeats)
            {
                const auto offset = (size_t) (written[index].name.data() - text.data());

                if (nextRepeat >= blanked.size() || blanked[nextRepeat].offset != offset)
                    return false;

                // Checked as expat checks a value, in a tag of its own, prepared as the text was.
                const auto& repeat = blanked[nextRepeat];
                repeatedValues += " a" + std::to_string (nextRepeat) + "=";
                const auto valueAt = repeatedValues.size();
                repeatedValues.append (text, repeat.quotedValueOffset, repeat.quotedValueLength);
                referToTabsInstead (repeatedValues.data() + valueAt, repeat.quotedValueLength);
                ++nextRepeat;
            }

            return nextRepeat >= blanked.size() || blanked[nextRepeat].offset >= end;
        }

        void start (const XML_Char* name, const XML_Char** attributes)
        {
            if (open.size() >= (size_t) limits.maxNesting)
                return stop (true, "It nests elements deeper than " + juce::String (limits.maxNesting) + " levels.");

            const auto at = XML_GetCurrentByteIndex (parser);
            const auto length = XML_GetCurrentByteCount (parser);
            std::string_view tagName;

            if (at < 0 || length < 3 || (size_t) at + (size_t) length > text.size())
                return stop (true, "It is not well-formed XML.");

            const auto tag = std::string_view (text).substr ((size_t) at, (size_t) length);
            const auto read = readStartTag (tag, 0, tagName, written, (size_t) limits.maxAttributesPerElement);

            // Repeats count as the attributes they are in the text: the limits bound the reading.
            if (read.tooManyAttributes)
                return stop (true, "It holds an element with more than " + juce::String (limits.maxAttributesPerElement)
                                       + " attributes.");

            // What expat read and what the tag holds must agree; where they do not, the text is not
            // what it seemed, and it is refused.
            if (! read.isTag || read.at != tag.size() || tagName != name)
                return stop (true, "It is not well-formed XML.");

            const auto numWritten = written.size();

            // Counted before any name is filed: the framework files every attribute and tag name in
            // one sorted pool for the whole process, and an element walks its attributes for each
            // one it sets, so that what they cost grows with the square of the names.
            numAttributes += numWritten;

            if (++numElements > (size_t) limits.maxElements)
                return stop (true, "It holds more than " + juce::String (limits.maxElements) + " elements.");

            if (numAttributes > (size_t) limits.maxAttributes)
                return stop (true, "It holds more than " + juce::String (limits.maxAttributes) + " attributes.");

            // A repeat blanked anywhere before this tag lay outside every tag expat read.
            if (nextRepeat < blanked.size() && blanked[nextRepeat].offset < (size_t) at)
                return stop (true, "It is not well-formed XML.");

            const auto repeats = repeatedAttributes (written, seen);

            if (! takeRepeats ((size_t) (at + length), repeats))
                return stop (true, "It is not well-formed XML.");

            // The first of each name, which is what expat was given.
            const auto* tagIdentifier = identifierOf (tagName);

            if (tagIdentifier == nullptr)
                return;

            auto element = std::make_unique<juce::XmlElement> (*tagIdentifier);
            size_t expatIndex = 0;
            auto repeat = repeats.begin();

            for (size_t i = 0; i < numWritten; ++i)
            {
                if (repeat != repeats.end() && *repeat == i)
                {
                    ++repeat;
                    continue;
                }

                const auto& attribute = written[i];

                if (attributes[2 * expatIndex] == nullptr || attribute.name != attributes[2 * expatIndex])
                    return stop (true, "It is not well-formed XML.");

                ++expatIndex;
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

            if (attributes[2 * expatIndex] != nullptr)
                return stop (true, "It is not well-formed XML.");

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

            // Every repeat blanked inside the document element lay in a tag expat read.
            const auto documentEnd = XML_GetCurrentByteIndex (parser) + XML_GetCurrentByteCount (parser);

            if (nextRepeat < blanked.size() && blanked[nextRepeat].offset < (size_t) documentEnd)
                return stop (true, "It is not well-formed XML.");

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

    /** Whether expat reads the attributes (" a0='x' a1=\"y\"", from a text prepared for it) in a
        start tag of their own. */
    bool expatTakesAttributes (const std::string& attributes)
    {
        const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                    &XML_ParserFree);
        const auto tag = "<r" + attributes + "/>";
        return parser != nullptr && XML_Parse (parser.get(), tag.data(), (int) tag.size(), XML_TRUE) == XML_STATUS_OK;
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
    std::vector<RepeatedAttribute> blanked;
    prepareForExpat (forExpat, utf8Text.size(), limits, blanked);
    TreeBuilder builder (utf8Text, parser.get(), limits, blanked);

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

    if (! builder.repeatedValues.empty() && ! expatTakesAttributes (builder.repeatedValues))
        return refuse ("It is not well-formed XML.");

    return std::move (builder.document);
}
} // namespace vx::xml
