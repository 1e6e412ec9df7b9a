// Hand-edited and hostile texts that write an attribute again in one tag, where the places a
// repeat can hide (comments, sections, instructions, quoted values, white space of every kind,
// names alike but for a prefix, case or a letter, the text's very end, UTF-16) must be read as the
// framework's parser read the file, and nothing XML refuses may come through.
#include "engine/UntrustedXml.h"
#include "engine/UserFileReader.h"
#include "tests/support/FrameworkXmlComparison.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using kelpwick::testing::expectReadAsTheFrameworkReads;

/** The text as a file saved in UTF-16 (little-endian, with its byte order mark) holds it. */
std::string inUtf16 (const std::string& utf8)
{
    const auto text = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    std::string bytes = "\xff\xfe";

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = (juce::uint32) p.getAndAdvance();
        const auto unit = [&bytes] (juce::uint32 u)
        {
            bytes += (char) (u & 0xff);
            bytes += (char) (u >> 8);
        };

        if (c >= 0x10000)
        {
            c -= 0x10000;
            unit (0xd800 + (c >> 10));
            unit (0xdc00 + (c & 0x3ff));
        }
        else
        {
            unit (c);
        }
    }

    return bytes;
}
} // namespace

TEST (RepeatedAttributeText, EveryPlaceARepeatCanHideIsReadAsTheFrameworkRead)
{
    const std::vector<std::string> read = {
        "<a x=\"1\"\tx=\"2\"\ny=\"3\"\rx='4'\r\n/>",
        "<a a:x=\"1\" x=\"2\" a:x=\"3\" x=\"4\" xmlns:a=\"u\"/>",
        "<a X=\"1\" x=\"2\" X=\"3\"/>",
        "<a x=\"a'b\" x='c\"d' x=\"=\" x=\"&lt;b y='1' y='2'/&gt;\" y=\"x='5'\"/>",
        "<a x='>' x=\"/>\" y=\"]]>\" y=\"-->\"><b z=\"?>\" z=\"1\"/></a>",
        "<a><!-- x=\"1\" x=\"2\" <b x='1' x='2'/> --><c y=\"1\" y=\"2\"/></a>",
        "<a><![CDATA[ <b x='1' x='2'> ]]><c z='1' z='2'/><![CDATA[]]></a>",
        "<a base64:x=\"3.ABCD\" x=\"1\" base64:x=\"4.ABCDE\" x=\"2\"/>",
        "<a x=\"1\" x=\"2\"/>",
        "<a x=\"1\" x=\"2\"></a>",
        "<a x=\"1\" x=\"2\"><a x=\"3\" x=\"4\"><a x=\"5\" x=\"6\"/></a></a>",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a x=\"1\" x = '2' ></a>",
        "<a x=\"&#1;\" x=\"&#xFFFE;\" y=\"&#65534;&#x1F;\" y=\"&#12;\"/>",
    };

    for (const auto& text : read)
    {
        const auto framework = juce::XmlDocument::parse (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_NE (framework, nullptr) << text;

        for (const auto& bytes : { text, inUtf16 (text) })
        {
            SCOPED_TRACE (bytes);
            juce::String problem;
            const auto ours =
                vx::xml::parseUntrusted (vx::userfiles::textFromFileBytes (bytes.data(), bytes.size()), &problem);
            ASSERT_NE (ours, nullptr) << problem;
            expectReadAsTheFrameworkReads (*ours, *framework);
        }
    }
}

TEST (RepeatedAttributeText, NamesAlikeButForALetterAreTwoNames)
{
    // The framework's parser never took names beyond ASCII; XML does, byte for byte.
    for (const std::string text : { "<a \xc3\xa9=\"1\" \xc3\xa8=\"2\" \xc3\xa9=\"3\" e=\"4\" \xc3\xa8=\"5\"/>",
                                    "<a \xc3\xa9=\"1\" e\xcc\x81=\"2\" \xc3\xa9=\"3\" e=\"4\"/>" })
    {
        SCOPED_TRACE (text);
        const auto ours = vx::xml::parseUtf8 (text);
        ASSERT_NE (ours, nullptr);
        ASSERT_EQ (ours->getNumAttributes(), 3);
        EXPECT_EQ (ours->getAttributeValue (0), "1");
        EXPECT_EQ (ours->getAttributeValue (1), "2");
        EXPECT_EQ (ours->getAttributeValue (2), "4");
    }
}

TEST (RepeatedAttributeText, NothingXmlRefusesComesThroughARepeat)
{
    const std::vector<std::string> refused = {
        "<?xml version=\"1.0\" version=\"1.0\"?><a/>",
        "<!DOCTYPE a [<!ATTLIST a x CDATA \"d\">]><a x=\"1\" x=\"2\"/>",
        // Instructions are refused whatever they hold.
        "<?pi <b x='1' x='2'/> ?><a x=\"1\" x=\"2\"/>",
        "<a></a x=\"1\" x=\"2\">",
        "<a x=\"1\" x=\"2\">",
        "<a x=\"1\" x=\"2\"",
        "<a x=\"1\" x=\"&#xD800;\"/>",
        "<a x=\"1\" x=\"&#x110000;\"/>",
        "<a x=\"1\" x=\"&amp\"/>",
        "<a x=\"1\" x=2/>",
        "<a x=\"1\" x=\"2'/>",
        "<a x=\"1\" 1x=\"2\" 1x=\"3\"/>",
        "<a x=\"1\" x=\"2\" /x=\"3\"/>",
        "<a><b x=\"1\" x=\"2\"></a>",
        "<a><!-- <b x='1' x='2'> -- ><c x=\"1\" x=\"2\"/></a>",
        "<a><![CDATA[ <b x='1' x='2'> ]]<c x=\"1\" x=\"2\"/></a>",
        "<a x=\"1\" x=\"2\"\x01/>",
    };

    for (const auto& text : refused)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (vx::xml::parseUtf8 (text), nullptr);
        EXPECT_EQ (vx::xml::parseUntrusted (juce::String::fromUTF8 (text.data(), (int) text.size())), nullptr);
    }
}
