/*
 * Reads a start tag straight from the text, each name and value a view into that text, and finds
 * which attributes repeat an earlier name. The expat preparation scan calls readStartTag at each
 * '<', then hands the kept attributes to repeatedAttributes along with a set it keeps across tags.
 */
#include "engine/XmlStartTagReader.h"

namespace vx::xml::reading
{
namespace
{
    bool isXmlSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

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
    // One past where reading stopped, so a scan resuming there reads no byte twice; a tag cut off
    // at the end of the text, such as "<a", answers one past its size.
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
        // A '<' stops the value, and the check below then refuses the tag, so a missing closing
        // quote never swallows the tags after it.
        attribute.value = takeUntil ([quote] (char c) { return c == quote || c == '<'; });

        if (at >= text.size() || text[at] != quote)
            return noTag();

        ++at;

        // With maxAttributes 2, the third attribute is still kept and sets tooManyAttributes;
        // later ones are read past without being stored, so the last one kept marks where the
        // surplus begins.
        if (attributes.size() <= maxAttributes)
            attributes.push_back (attribute);

        tooManyAttributes = attributes.size() > maxAttributes;

        // XML wants white space between two attributes.
        if (at < text.size() && ! isXmlSpace (text[at]) && text[at] != '>' && text[at] != '/')
            return noTag();
    }
}

std::vector<size_t> repeatedAttributes (const std::vector<WrittenAttribute>& attributes,
                                        std::unordered_set<std::string_view>& seen)
{
    std::vector<size_t> repeated;

    // Most tags hold a few attributes, compared faster with each other than through a set.
    if (attributes.size() <= 16)
    {
        // Each attribute is compared with those before it, stopping at the first match: names a,
        // b, a, a give indices 2 and 3, the same ascending list the set path gives.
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
} // namespace vx::xml::reading
