#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <vector>

namespace kelpwick::testing
{
/** Expects our reader's tree to hold what the framework's reader made of the same text: each attribute
    name once, in the order of its first appearance, with the first value the framework's tree holds for
    it; elements alike, text (a CDATA section) left out. */
inline void expectReadAsTheFrameworkReads (const juce::XmlElement& mine, const juce::XmlElement& theirs)
{
    EXPECT_EQ (mine.getTagName(), theirs.getTagName());
    juce::StringArray names;

    for (int i = 0; i < theirs.getNumAttributes(); ++i)
        names.addIfNotAlreadyThere (theirs.getAttributeName (i));

    ASSERT_EQ (mine.getNumAttributes(), names.size());

    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (mine.getAttributeName (i), names[i]);
        EXPECT_EQ (mine.getAttributeValue (i), theirs.getStringAttribute (names[i]));
    }

    std::vector<const juce::XmlElement*> theirChildren;

    for (const auto* child : theirs.getChildIterator())
        if (! child->isTextElement())
            theirChildren.push_back (child);

    ASSERT_EQ ((size_t) mine.getNumChildElements(), theirChildren.size());

    for (int i = 0; i < mine.getNumChildElements(); ++i)
        expectReadAsTheFrameworkReads (*mine.getChildElement (i), *theirChildren[(size_t) i]);
}
} // namespace kelpwick::testing
