#pragma once

#include "engine/StreamingXmlReader.h"

#include <vector>

/** The copy of a document that expat reads: what the framework's parser read and expat would
    not (comments holding "--", attributes written again, references to control characters)
    made readable in place. */
namespace vx::xml::reading
{
/** An attribute a hand-edited file writes again in the same tag, which expat refuses: the
    framework's parser read such a tag, and lookups found the first value. What expat is given
    has it blanked. */
struct RepeatedAttribute
{
    size_t offset; // of its name
    size_t quotedValueOffset, quotedValueLength; // its value with its quotes
};

/** Makes a copy of the text what expat is given. Every change keeps each byte where it was, and
    touches only character data, comments and repeated attributes, so the structure and every
    offset stay as they were; the names and values are read from the caller's text. */
void prepareForExpat (char* text, size_t size, const ReadingLimits& limits, std::vector<RepeatedAttribute>& blanked);
} // namespace vx::xml::reading
