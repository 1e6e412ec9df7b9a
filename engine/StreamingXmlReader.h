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
    int maxNameBytes; // of an element's or attribute's name
    int maxDistinctNames; // of elements and attributes together, in the whole document
    int maxValueBytes; // of an attribute's value, its references read, in UTF-8
};

/** The document element of well-formed UTF-8 XML text, or nullptr when the text is not
    well-formed or goes past one of the limits; then problem, when given, says why, as a
    sentence for the user ("It ...").

    expat reads the text: it keeps its own stack of open elements and never recurses, so the
    depth it counts is the depth it reaches, and the tree is built level by level as it goes,
    stopping at the first element past a limit. Names come as expat reads them (any letter XML
    allows, whatever the locale); attribute values are read from the text as the framework's
    parser always read them: white space as written (XML would make line breaks and tabs blanks),
    references in decimal and hexadecimal, and references to the control characters the
    framework's writer writes that way although XML does not allow them. Reading costs time in
    proportion to the text, however many references a value holds. Whatever follows the document
    element is not read, as the framework's parser never read it; text between elements is not
    kept (nothing this program writes has any, and a state tree has no place for it).

    An attribute whose name begins "base64:" becomes binary data when the framework turns the
    element into a state tree, allocating the size its value states before a point, read without
    checks: such a value must state a plain count of bytes no larger than a value may hold. */
std::unique_ptr<juce::XmlElement> readElementTree (const std::string& utf8Text, const ReadingLimits& limits,
                                                   juce::String* problem = nullptr);
} // namespace vx::xml
