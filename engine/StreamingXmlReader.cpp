#include "engine/StreamingXmlReader.h"

#include "engine/XmlCharacterReferences.h"
#include "engine/XmlRepeatedAttributeScan.h"
#include "engine/XmlStartTagReader.h"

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
    using namespace reading;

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
