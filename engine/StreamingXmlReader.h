#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace vx::xml
{
/** How much of a document is read before it is refused. */
struct ReadingLimits
{
    int maxNesting; // the document element is level 1
    int maxAttributesPerElement; // in one start tag
    int maxElements; // in the whole document
    int maxAttributes; // in the whole document
};

/** The document element of well-formed UTF-8 XML text, or nullptr when the text is not
    well-formed or goes past one of the limits.

    expat reads the text: it keeps its own stack of open elements and never recurses, so the
    depth it counts is the depth it reaches, and the tree is built level by level as it goes,
    stopping at the first element past the limit. The framework's parser, which recurses once
    per level, only ever sees one start tag at a time, closed on itself, so that names and
    attribute values come out exactly as it has always read them. Whatever follows the
    document element is not read, as the framework's parser never read it; text between
    elements is not kept (nothing this program writes has any, and a state tree has no place
    for it). */
std::unique_ptr<juce::XmlElement> readElementTree (const std::string& utf8Text, const ReadingLimits& limits);
} // namespace vx::xml
