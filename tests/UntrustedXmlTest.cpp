#include "engine/UntrustedXml.h"
#include "engine/PresetManager.h"
#include "engine/UserFileReader.h"
#include "tests/support/DeepXml.h"
#include "tests/support/FrameworkXmlComparison.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using kelpwick::testing::depthOf;

namespace
{
std::string wrappedIn (int levels, const std::string& inner)
{
    std::string text;

    for (int level = 0; level < levels; ++level)
        text += "<w>";

    text += inner;

    for (int level = 0; level < levels; ++level)
        text += "</w>";

    return text;
}

/** One start tag with attributes k0="0" k1="0" ..., written byte by byte. */
std::string tagWithDistinctAttributes (int count, int firstName = 0)
{
    std::string tag = "<P";

    for (int i = 0; i < count; ++i)
        tag += " k" + std::to_string (firstName + i) + "=\"0\"";

    return tag + "/>";
}

std::string repeatedText (const std::string& piece, int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += piece;

    return text;
}

constexpr int kMostAttributes = vx::xml::kMaxAttributesPerElement;
constexpr int kElementsOfMostAttributes = vx::xml::kMaxAttributes / kMostAttributes;

/** The state root holding `count` elements made by `element (i)`. */
template <typename MakeElement>
std::string stateHolding (int count, MakeElement&& element)
{
    std::string text = "<VexlineState>";

    for (int i = 0; i < count; ++i)
        text += element (i);

    return text + "</VexlineState>";
}
} // namespace

TEST (UntrustedXml, TheDepthCountedIsTheDepthTheTreeReaches)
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
        { "<a x=\"/>\"><b x='/>'><c/></b></a>", 3 },
        { "<a x=\"&lt;b>\"></a>", 1 },
        { "<a x='\"'><b y=\"'\"/></a>", 2 },
        { "<a><!-- <b><c><d> --></a>", 1 },
        { "<a><![CDATA[<b><c><d>]]></a>", 1 },
        { "<a>\r\n  <b\r\n     y=\"2\"/>\r\n</a>", 2 },
        { "<a>text<b>more<c/>text</b></a>", 3 },
    };

    for (const auto& c : cases)
    {
        // Just as deep as allowed: read, to the depth it has.
        const auto atLimit = wrappedIn (vx::xml::kMaxNesting - c.depth, c.text);
        const auto read = vx::xml::parseUntrusted (atLimit);
        ASSERT_NE (read, nullptr) << atLimit;
        EXPECT_EQ (depthOf (*read), vx::xml::kMaxNesting) << atLimit;

        // One level deeper: refused.
        EXPECT_EQ (vx::xml::parseUntrusted (wrappedIn (vx::xml::kMaxNesting - c.depth + 1, c.text)), nullptr) << c.text;
    }
}

TEST (UntrustedXml, HostileDocumentsAreRefusedWithoutCrashing)
{
    using kelpwick::testing::strayQuoteDocument;

    juce::MemoryOutputStream deep;
    deep << "<VexlineState>";

    for (int i = 0; i < 1000000; ++i)
        deep << "<a x=\"/>\">";

    const juce::String refused[] = {
        {},
        "not xml at all",
        "<a><b></a>",
        deep.toString(),
        // One stray quote in a tag, then far more levels than any stack holds.
        strayQuoteDocument (kelpwick::testing::kMappingsOpening, '"'),
        strayQuoteDocument (kelpwick::testing::kMappingsOpening, '\''),
        strayQuoteDocument (kelpwick::testing::kStateOpening, '"'),
        strayQuoteDocument (kelpwick::testing::kStateOpening, '\''),
        strayQuoteDocument ("", '"'),
        // The same stray quote, closed, shallow: still not XML.
        "<KELPWICK_MIDIMAPPINGS><TARGET index=\"0\" note\"/></KELPWICK_MIDIMAPPINGS>",
        "<a x=\"1\" y='2\"/></a>",
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a v=\"&e;\"/>",
        "<?xml version=\"1.0\"?><!doctype a SYSTEM \"file:///etc/passwd\"><a/>",
        "<a><!ENTITY e \"x\"></a>",
        "<a><?x?></a>",
        // Cut off inside the document element's start tag: the framework's parser handed back the
        // element read so far, which would load as a nearly empty state.
        "<VexlineState uiWidth=\"1237\" generateIntensity=\"1\"",
        "<VexlineState uiWidth=\"1237\" generateIntensity",
        "<VexlineState>\n  <GESTURES>",
        // More attributes in one tag than any element written has, by far: 300,000 distinct
        // names took the framework minutes to file, on the thread that reads the file.
        tagWithDistinctAttributes (300000),
        tagWithDistinctAttributes (vx::xml::kMaxAttributesPerElement + 1),
        // As many spread over many elements, and more elements than any state holds.
        stateHolding (kElementsOfMostAttributes + 1, [] (int) { return tagWithDistinctAttributes (kMostAttributes); }),
        stateHolding (vx::xml::kMaxElements, [] (int) { return std::string ("<a/>"); }),
        // More different names than any document needs: each new one costs the framework a move
        // of every name it has filed after it.
        stateHolding (vx::xml::kMaxDistinctNames / kMostAttributes + 1,
                      [] (int i) { return tagWithDistinctAttributes (kMostAttributes, i * kMostAttributes); }),
        stateHolding (vx::xml::kMaxDistinctNames, [] (int i) { return "<e" + std::to_string (i) + "/>"; }),
    };

    for (const auto& text : refused)
        EXPECT_EQ (vx::xml::parseUntrusted (text), nullptr) << text.substring (0, 80);

    const auto accepted = vx::xml::parseUntrusted ("<?xml version=\"1.0\"?>\r\n\r\n<a x=\"1\">\r\n  <b/>\r\n</a >\r\n");
    ASSERT_NE (accepted, nullptr);
    EXPECT_TRUE (accepted->hasTagName ("a"));
    EXPECT_EQ (accepted->getNumChildElements(), 1);

    for (const auto* complete : { "<a x=\"1\"/>", "<a x=\"1\" />\n<!-- written by hand -->\n", "<a></a>" })
        EXPECT_NE (vx::xml::parseUntrusted (complete), nullptr) << complete;

    // Up to the limits, documents are read.
    const std::string atTheLimits[] = {
        tagWithDistinctAttributes (vx::xml::kMaxAttributesPerElement),
        stateHolding (kElementsOfMostAttributes, [] (int) { return tagWithDistinctAttributes (kMostAttributes); }),
        stateHolding (vx::xml::kMaxElements - 1, [] (int) { return std::string ("<a/>"); }),
        stateHolding (vx::xml::kMaxDistinctNames - 1, [] (int i) { return "<e" + std::to_string (i) + "/>"; }),
    };

    for (const auto& text : atTheLimits)
        EXPECT_NE (vx::xml::parseUntrusted (text), nullptr) << text.substr (0, 80);
}

TEST (UntrustedXml, DocumentsReadAsTheFrameworksParserReadsThem)
{
    // Every character a name may hold, as the framework's writer escapes it: control characters
    // and U+FFFE, U+FFFF become references that XML itself does not allow.
    juce::String everyCharacter;

    for (juce::juce_wchar c = 1; c < 0x800; ++c)
        everyCharacter += juce::String::charToString (c);

    for (const juce::juce_wchar c : { 0xd7ff, 0xe000, 0xfdd0, 0xfffd, 0xfffe, 0xffff, 0x10000, 0x1f600, 0x10ffff })
        everyCharacter += juce::String::charToString (c);

    juce::XmlElement written ("VexlineState");
    written.setAttribute ("currentPresetName", everyCharacter);
    written.setAttribute ("uiWidth", 1237);
    written.setAttribute ("base64:blob", "12.ABCDEF");
    auto* gestures = written.createNewChildElement ("GESTURES");

    for (int slot = 0; slot < 3; ++slot)
    {
        auto* gesture = gestures->createNewChildElement ("GESTURE");
        gesture->setAttribute ("name", everyCharacter.substring (slot * 200, slot * 200 + 300));
        gesture->setAttribute ("stutter_on", slot);
        gesture->createNewChildElement ("MOTION")->setAttribute ("curve", "0 0.5 1");
    }

    written.createNewChildElement ("PARAM")->setAttribute ("id", "global.dryWet");

    const juce::String texts[] = {
        // As preset and mapping files are written, and as a host's state block holds it.
        written.toString(),
        written.toString (juce::XmlElement::TextFormat().singleLine()),
        // As someone may have written one by hand.
        "  \r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- mine -->\r\n<a x='1' y=\"a > b\">\r\n"
        "\t<b z=\"&amp;&lt;&gt;&quot;&apos;&#233;&#x41;\"></b>\r\n</a>\r\n",
        "<!-- ---------------- presets -- of mine ---------------- -->\n<a x=\"1\"/>\n<a x=\"2\"/>",
        "<a><b/></a> trailing text",
        "<a x=\"line\nbreak\ttab\"/>",
    };

    for (const auto& text : texts)
    {
        const auto ours = vx::xml::parseUntrusted (text);
        const auto framework = juce::XmlDocument::parse (text);
        ASSERT_NE (ours, nullptr) << text.substring (0, 200);
        ASSERT_NE (framework, nullptr) << text.substring (0, 200);
        EXPECT_TRUE (ours->isEquivalentTo (framework.get(), false)) << text.substring (0, 200);

        // And the state tree made of it.
        EXPECT_TRUE (vx::xml::treeFromXml (*ours).isEquivalentTo (juce::ValueTree::fromXml (*framework)))
            << text.substring (0, 200);
    }

    // The presets that come with the program.
    for (const auto& preset : PresetManager::factoryPresets())
    {
        const auto text = juce::String::fromUTF8 (preset.data, preset.size);
        const auto ours = vx::xml::parseUntrusted (text);
        ASSERT_NE (ours, nullptr) << preset.name;
        const auto framework = juce::XmlDocument::parse (text);
        EXPECT_TRUE (ours->isEquivalentTo (framework.get(), false)) << preset.name;
        EXPECT_TRUE (vx::xml::treeFromXml (*ours).isEquivalentTo (juce::ValueTree::fromXml (*framework)))
            << preset.name;
    }

    // The state block wrapping, as the framework writes and reads it.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (written, block);
    const auto fromBlock = vx::xml::parseStateBlock (block.getData(), (int) block.getSize());
    ASSERT_NE (fromBlock, nullptr);
    EXPECT_TRUE (fromBlock->isEquivalentTo (&written, false));
    EXPECT_EQ (fromBlock->getStringAttribute ("currentPresetName"), everyCharacter);
}

TEST (UntrustedXml, NamesAndReferencesAreReadAsXmlHasThemWhateverTheLocale)
{
    struct Case
    {
        const char* text;
        const char* tag; // nullptr: refused
        const char* attribute;
        const char* value;
    };

    const Case cases[] = {
        // Letters outside ASCII in names, which the framework's parser reads only in some locales.
        { "<\xc3\x89TAT niveau=\"2\"/>", "\xc3\x89TAT", "niveau", "2" },
        { "<a n\xc3\xa4me=\"x\"/>", "a", "n\xc3\xa4me", "x" },
        { "<\xe6\xa5\xbd\xe5\x99\xa8 v=\"1\"><b/></\xe6\xa5\xbd\xe5\x99\xa8>", "\xe6\xa5\xbd\xe5\x99\xa8", "v", "1" },
        // References in both forms, to characters XML allows and to those the framework's writer
        // writes although XML does not allow them.
        { "<a v=\"A&#x1;B&#1;C&#x41;&#65;&#x1F600;\"/>", "a", "v",
          "A\x01"
          "B\x01"
          "CAA\xf0\x9f\x98\x80" },
        { "<a v=\"&#xfffe;&#65535;&#x0000009;\"/>", "a", "v", "\xef\xbf\xbe\xef\xbf\xbf\t" },
        { "<a v='&quot;&apos;&lt;&gt;&amp;' w=\"'\"/>", "a", "v", "\"'<>&" },
        // White space in a value as written, as the framework always read it.
        { "<a v=\"x\r\n\ty\"/>", "a", "v", "x\r\n\ty" },
        // Processing instructions only count in markup.
        { "<?xml version=\"1.0\"?>\n<!-- <?pi?> --><a v=\"1\"/>", "a", "v", "1" },
        { "<a v=\"1\"><![CDATA[<?pi?>]]><!-- <?pi?> --></a>", "a", "v", "1" },
        { "<a v=\"?>\"/>", "a", "v", "?>" },
        { "<?pi?><a v=\"1\"/>", nullptr, nullptr, nullptr },
        { "<a v=\"1\"><?pi?></a>", nullptr, nullptr, nullptr },
        { "<!-- a --><?pi?><a v=\"1\"/>", nullptr, nullptr, nullptr },
        // Not XML.
        { "<a v=\"&#X41;\"/>", nullptr, nullptr, nullptr },
        { "<a v=\"&#0;\"/>", nullptr, nullptr, nullptr },
        { "<a v=\"&#xD800;\"/>", nullptr, nullptr, nullptr },
        { "<a v=\"&unknown;\"/>", nullptr, nullptr, nullptr },
        { "<a \xe2\x82\xac=\"1\"/>", nullptr, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::String problem;
        const auto read = vx::xml::parseUntrusted (juce::String::fromUTF8 (c.text), &problem);

        if (c.tag == nullptr)
        {
            EXPECT_EQ (read, nullptr);
            EXPECT_TRUE (problem.startsWith ("It ")) << problem;
            continue;
        }

        ASSERT_NE (read, nullptr) << problem;
        EXPECT_EQ (read->getTagName(), juce::String::fromUTF8 (c.tag));
        EXPECT_EQ (read->getStringAttribute (juce::String::fromUTF8 (c.attribute)), juce::String::fromUTF8 (c.value));
    }
}

TEST (UntrustedXml, NamesValuesAndBinaryDataAreReadUpToTheirLimits)
{
    const auto tag = [] (const std::string& name, const std::string& value)
    { return "<a " + name + "=\"" + value + "\"/>"; };

    struct Case
    {
        std::string text;
        bool read;
    };

    const Case cases[] = {
        { tag (std::string ((size_t) vx::xml::kMaxNameBytes, 'n'), "1"), true },
        { tag (std::string ((size_t) vx::xml::kMaxNameBytes + 1, 'n'), "1"), false },
        { "<" + std::string ((size_t) vx::xml::kMaxNameBytes + 1, 't') + "/>", false },
        { tag ("v", std::string ((size_t) vx::xml::kMaxValueBytes, 'x')), true },
        { tag ("v", std::string ((size_t) vx::xml::kMaxValueBytes + 1, 'x')), false },
        // The limit is on the value read: each reference is one character.
        { tag ("v", repeatedText ("&quot;", vx::xml::kMaxValueBytes)), true },
        { tag ("v", repeatedText ("&quot;", vx::xml::kMaxValueBytes + 1)), false },
        { tag ("v", repeatedText ("\xc3\xa9", vx::xml::kMaxValueBytes / 2)), true },
        { tag ("v", repeatedText ("&#233;", vx::xml::kMaxValueBytes / 2 + 1)), false },
        // Binary data as the framework writes it, and stating more than a value may hold.
        { tag ("base64:b", "12.ABCDEFGHIJKLMNOP"), true },
        { tag ("base64:b", std::to_string (vx::xml::kMaxValueBytes) + ".AAAA"), true },
        { tag ("base64:b", std::to_string (vx::xml::kMaxValueBytes + 1) + ".AAAA"), false },
        { tag ("base64:b", "100000000.AAAA"), false },
        { tag ("base64:b", "-1.AAAA"), false },
        { tag ("base64:b", "-2147483648.AAAA"), false },
        { tag ("base64:b", "no point, so text"), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substr (0, 60));
        juce::String problem;
        const auto read = vx::xml::parseUntrusted (c.text, &problem);
        EXPECT_EQ (read != nullptr, c.read) << problem;
        EXPECT_EQ (problem.isEmpty(), c.read) << problem;
    }
}

TEST (UntrustedXml, AnAttributeWrittenTwiceInATagReadsItsFirstValueAsTheFrameworkRead)
{
    // Hand-edited files: a line copied and changed without removing the old attribute. XML does
    // not allow it; the framework's parser read such files, and every lookup found the first value.
    const char* read[] = {
        "<KELPWICK_MIDIMAPPINGS><TARGET index=\"3\" mapping=\"74\" mapping=\"75\"/></KELPWICK_MIDIMAPPINGS>",
        "<a x=\"1\" y='2' x='3' x=\"4\" y=\"5\" z=\"6\"><b v=\"&amp;\" v=\"&lt;&#233;&#1;\"/><c/></a>",
        "<a\r\n  x = \"1\"\r\n  x\t=\t'a > b'\r\n></a>",
        "<a x=\"\" x=\"\"/>",
        "<?xml version=\"1.0\"?>\n<!-- <c x=\"1\" x=\"2\"> --><a v=\"1\"><![CDATA[<d y=\"1\" y='2'>]]><e y=\"1\" y='2'/></a>",
        // Outside the document element nothing is read, as the framework never read it.
        "<a x=\"1\"/><b y=\"1\" y=\"<\"/>",
    };

    for (const auto* text : read)
    {
        SCOPED_TRACE (text);
        juce::String problem;
        const auto ours = vx::xml::parseUntrusted (juce::String::fromUTF8 (text), &problem);
        const auto framework = juce::XmlDocument::parse (juce::String::fromUTF8 (text));
        ASSERT_NE (ours, nullptr) << problem;
        ASSERT_NE (framework, nullptr);

        kelpwick::testing::expectReadAsTheFrameworkReads (*ours, *framework);
        EXPECT_TRUE (vx::xml::treeFromXml (*ours).isEquivalentTo (juce::ValueTree::fromXml (*ours)));
    }

    // A property named twice through binary data: the first is the tree's, as the framework's
    // lookups found it.
    const auto both = vx::xml::parseUntrusted ("<a x=\"text\" base64:x=\"3.ABCD\"/>");
    ASSERT_NE (both, nullptr);
    const auto tree = vx::xml::treeFromXml (*both);
    EXPECT_EQ (tree.getNumProperties(), 1);
    EXPECT_EQ (tree["x"].toString(), "text");

    // A value written again is still a value XML allows, and written again, attributes still
    // count against every limit: they are read.
    const std::string refused[] = {
        "<a x=\"1\" x=\"<\"/>",
        "<a x=\"1\" x=\"&bogus;\"/>",
        "<a x=\"1\" x=\"&#0;\"/>",
        "<a x=\"1\" x=\"\x01\"/>",
        "<a x=\"1\" x=\"2\"y=\"3\"/>",
        "<a x=\"1\" x=\"2\" x/>",
        "<a x=\"1\" " + repeatedText ("x=\"1\" ", kMostAttributes) + "/>",
        "<a x=\"1\" " + repeatedText ("x=\"1\" ", 1000000) + "/>",
        stateHolding (kElementsOfMostAttributes + 1,
                      [] (int) { return "<p " + repeatedText ("x=\"1\" ", kMostAttributes) + "/>"; }),
    };

    for (const auto& text : refused)
    {
        SCOPED_TRACE (text.substr (0, 80));
        juce::String problem;
        EXPECT_EQ (vx::xml::parseUntrusted (text, &problem), nullptr);
        EXPECT_TRUE (problem.startsWith ("It ")) << problem;
    }

    // The reading stays in proportion to the text, however the tags are cut short.
    const auto cutShort = "<a>" + repeatedText ("<b x=\"1\" x=\"", 500000);
    EXPECT_EQ (vx::xml::parseUntrusted (cutShort), nullptr);
}

TEST (UntrustedXml, AFileStartingWithTwoByteOrderMarksIsRefusedForWhatItHolds)
{
    // The first mark is the file's encoding; the second is a character before the declaration,
    // which no XML may have. It is not a processing instruction.
    const std::string bom = "\xef\xbb\xbf";
    const std::string bytes = bom + bom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VexlineState/>\r\n";
    juce::String problem;

    EXPECT_EQ (vx::xml::parseUntrusted (vx::userfiles::textFromFileBytes (bytes.data(), bytes.size()), &problem),
               nullptr);
    EXPECT_TRUE (problem.startsWith ("It ")) << problem;
    EXPECT_TRUE (problem.contains ("byte-order mark")) << problem;
    EXPECT_FALSE (problem.contains ("processing instruction")) << problem;
}
