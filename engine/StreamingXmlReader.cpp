#include "engine/StreamingXmlReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string_view>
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

    /** Overwrites, at the same length, each decimal reference to such a character by one to a tab
        ("&#1;" becomes "&#9;", "&#65534;" "&#00009;"), so that expat takes it. */
    void referToTabsInstead (std::string& text)
    {
        for (auto at = text.find ("&#"); at != std::string::npos; at = text.find ("&#", at + 2))
        {
            const auto first = at + 2;
            auto end = first;
            juce::uint32 code = 0;

            for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end)
                code = juce::jmin (code * 10 + (juce::uint32) (text[end] - '0'), (juce::uint32) 0x110000);

            if (end == first || end == text.size() || text[end] != ';' || ! isWrittenButNotXml (code))
                continue;

            std::fill (text.begin() + (std::ptrdiff_t) first, text.begin() + (std::ptrdiff_t) end - 1, '0');
            text[end - 1] = '9';
        }
    }

    /** Blanks what comments say. XML does not allow "--" inside a comment, which the framework's
        parser never minded: a line of dashes in a comment written by hand stays readable. A comment
        ends at its first "-->" for both parsers; CDATA sections and instructions are passed by. */
    void blankComments (std::string& text)
    {
        struct Section
        {
            std::string_view opening, closing;
            bool blanked;
        };

        static constexpr Section sections[] = { { "<!--", "-->", true },
                                                { "<![CDATA[", "]]>", false },
                                                { "<?", "?>", false } };

        for (auto at = text.find ('<'); at != std::string::npos; at = text.find ('<', at))
        {
            const auto* section =
                std::find_if (std::begin (sections), std::end (sections),
                              [&] (const Section& s) { return text.compare (at, s.opening.size(), s.opening) == 0; });

            if (section == std::end (sections))
            {
                ++at;
                continue;
            }

            const auto inside = at + section->opening.size();
            const auto end = text.find (section->closing, inside);

            if (end == std::string::npos)
                return;

            if (section->blanked)
                std::fill (text.begin() + (std::ptrdiff_t) inside, text.begin() + (std::ptrdiff_t) end, ' ');

            at = end + section->closing.size();
        }
    }

    /** The text as expat is given it. Both changes keep every byte where it was, and touch only
        character data and comments, so the structure and every offset stay as they were; the names
        and values are read from the caller's text. */
    std::string textForExpat (std::string text)
    {
        referToTabsInstead (text);
        blankComments (text);
        return text;
    }

    /** The element of one start tag, read by the framework's parser from the tag alone, closed on
        itself: its name and attributes without children, and no level below it to recurse into. */
    std::unique_ptr<juce::XmlElement> readStartTag (const std::string& text, XML_Index at, int length)
    {
        if (at < 0 || length < 3 || (size_t) at + (size_t) length > text.size())
            return nullptr;

        const auto* tag = text.data() + at;
        const auto closedOnItself = tag[length - 2] == '/';
        auto closed = juce::String::fromUTF8 (tag, closedOnItself ? length : length - 1);

        if (! closedOnItself)
            closed << "/>";

        return juce::XmlDocument::parse (closed);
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

        void stop (bool refuse)
        {
            refused = refuse;
            stopped = true;
            XML_StopParser (parser, XML_FALSE);
        }

        void start (const XML_Char* name, const XML_Char** attributes)
        {
            if (open.size() >= (size_t) limits.maxNesting)
                return stop (true);

            int numAttributesHere = 0;

            while (attributes[2 * numAttributesHere] != nullptr)
                ++numAttributesHere;

            // Counted before the framework reads the tag: it files every attribute and tag name in
            // one sorted pool for the whole process and walks an element's attributes for each one
            // it sets, so that what it costs grows with the square of the names, not with the text.
            numAttributes += (size_t) numAttributesHere;

            if (numAttributesHere > limits.maxAttributesPerElement || ++numElements > (size_t) limits.maxElements
                || numAttributes > (size_t) limits.maxAttributes)
                return stop (true);

            auto element = readStartTag (text, XML_GetCurrentByteIndex (parser), XML_GetCurrentByteCount (parser));

            // Both parsers must have read the same tag; where they differ the text is not what
            // this program writes, and it is refused as the framework's parser alone refused it.
            if (element == nullptr || std::strcmp (element->getTagName().toRawUTF8(), name) != 0
                || element->getNumAttributes() != numAttributesHere)
                return stop (true);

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

    /** A document type brings entities, whose values the framework's parser would not know when it
        reads a start tag alone. */
    void XMLCALL startDoctype (void* builder, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        if (auto& b = *static_cast<TreeBuilder*> (builder); ! b.stopped)
            b.stop (true);
    }
} // namespace

std::unique_ptr<juce::XmlElement> readElementTree (const std::string& utf8Text, const ReadingLimits& limits)
{
    if (utf8Text.empty() || utf8Text.size() > (size_t) INT_MAX || limits.maxNesting < 1)
        return nullptr;

    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                &XML_ParserFree);

    if (parser == nullptr)
        return nullptr;

    const auto forExpat = textForExpat (utf8Text);
    TreeBuilder builder { utf8Text, parser.get(), limits, 0, 0, {}, {} };

    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), startElement, endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), startDoctype);

    // Stopped at the end of the document element, the parse reports itself aborted.
    XML_Parse (parser.get(), forExpat.data(), (int) forExpat.size(), XML_TRUE);

    if (builder.refused)
        return nullptr;

    return std::move (builder.document);
}
} // namespace vx::xml
