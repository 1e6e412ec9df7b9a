#include "engine/XmlRepeatedAttributeScan.h"

#include "engine/XmlCharacterReferences.h"
#include "engine/XmlStartTagReader.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>

namespace vx::xml::reading
{
namespace
{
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
} // namespace

void prepareForExpat (char* text, size_t size, const ReadingLimits& limits, std::vector<RepeatedAttribute>& blanked)
{
    referToTabsInstead (text, size);
    blankCommentsAndRepeats (text, size, limits, blanked);
}
} // namespace vx::xml::reading
