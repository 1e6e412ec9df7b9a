#pragma once

#include <string_view>
#include <unordered_set>
#include <vector>

/** Start tags as written ("<a x='1' y=\"2\"/>"), read from the text itself. */
namespace vx::xml::reading
{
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
                     std::vector<WrittenAttribute>& attributes, size_t maxAttributes);

/** Attributes of one start tag after the first of their name. */
std::vector<size_t> repeatedAttributes (const std::vector<WrittenAttribute>& attributes,
                                        std::unordered_set<std::string_view>& seen);
} // namespace vx::xml::reading
