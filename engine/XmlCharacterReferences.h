#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>

/** Character references (decimal, hexadecimal and the five named ones) as the framework's parser
    read them, and as expat must be given them. */
namespace vx::xml::reading
{
/** Overwrites, at the same length, each reference to such a character, decimal or hexadecimal,
    by one to a tab ("&#1;" becomes "&#9;", "&#x1;" "&#x9;", "&#65534;" "&#00009;"), so that
    expat takes it. The values themselves are read from the text as it was. */
void referToTabsInstead (char* text, size_t size);

/** An attribute's value as it stands between its quotes, with each reference replaced by its
    character; nothing when a reference is not one expat lets through. */
std::optional<std::string> readAttributeValue (std::string_view written);
} // namespace vx::xml::reading
