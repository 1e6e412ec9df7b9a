#include "engine/UntrustedXml.h"

#include <gtest/gtest.h>

TEST (UntrustedXml, NestingIsCountedThroughQuotesCommentsAndSections)
{
    struct Case
    {
        const char* text;
        int depth; // the deepest nesting in the text
    };

    const Case cases[] = {
        { "<a/>", 1 },
        { "<a><b><c/></b></a>", 3 },
        { "<a><b/><b/><b/></a>", 2 },
        { "<?xml version=\"1.0\"?><a><b x=\"1\" /></a>", 2 },
        { "<a x=\"/>\"><b x='/>'><c/></b></a>", 3 },
        { "<a x=\"<b>\"></a>", 1 },
        { "<a><!-- <b><c><d> --></a>", 1 },
        { "<a><![CDATA[<b><c><d>]]></a>", 1 },
        { "<a>\r\n  <b\r\n     y=\"2\"/>\r\n</a>", 2 },
        { "<a><b><c>", 3 },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (vx::xml::nestsDeeperThan (c.text, c.depth)) << c.text;
        EXPECT_TRUE (vx::xml::nestsDeeperThan (c.text, c.depth - 1)) << c.text;
    }
}

TEST (UntrustedXml, HostileDocumentsAreRefusedWithoutCrashing)
{
    juce::MemoryOutputStream deep;
    deep << "<VexlineState>";

    for (int i = 0; i < 1000000; ++i)
        deep << "<a x=\"/>\">";

    const juce::String refused[] = {
        {},
        "not xml at all",
        "<a><b></a>",
        deep.toString(),
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a v=\"&e;\"/>",
        "<?xml version=\"1.0\"?><!doctype a SYSTEM \"file:///etc/passwd\"><a/>",
        "<a><!ENTITY e \"x\"></a>",
        // Cut off inside the document element's start tag: the framework's parser hands back the
        // element read so far, which would load as a nearly empty state.
        "<VexlineState uiWidth=\"1237\" generateIntensity=\"1\"",
        "<VexlineState uiWidth=\"1237\" generateIntensity",
        "<VexlineState>\n  <GESTURES>",
    };

    for (const auto& text : refused)
        EXPECT_EQ (vx::xml::parseUntrusted (text), nullptr) << text.substring (0, 80);

    const auto accepted = vx::xml::parseUntrusted ("<?xml version=\"1.0\"?>\r\n\r\n<a x=\"1\">\r\n  <b/>\r\n</a >\r\n");
    ASSERT_NE (accepted, nullptr);
    EXPECT_TRUE (accepted->hasTagName ("a"));
    EXPECT_EQ (accepted->getNumChildElements(), 1);

    for (const auto* complete : { "<a x=\"1\"/>", "<a x=\"1\" />\n<!-- written by hand -->\n", "<a></a>" })
        EXPECT_NE (vx::xml::parseUntrusted (complete), nullptr) << complete;
}
