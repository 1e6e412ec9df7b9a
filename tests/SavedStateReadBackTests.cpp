// What the program takes from outside, it must be able to save and take back: a preset or a state
// block read within the reader's limits, once played and saved by the host, must restore in the
// next session. The program saves more than it was given (the Gestures and parameter nodes a tree
// lacks, its window settings, numbers at full precision, characters as references), so the texts
// here sit at the reader's limits and are written byte by byte.
#include "engine/PluginProcessor.h"
#include "engine/UntrustedXml.h"
#include "tests/support/DeepXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using kelpwick::testing::repeated;

std::string attributes (const char* prefix, int count, const std::string& value)
{
    std::string text;

    for (int a = 0; a < count; ++a)
        text += " " + std::string (prefix) + std::to_string (a) + "=\"" + value + "\"";

    return text;
}

std::string stateText (const std::string& rootAttributes, const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VexlineState" + rootAttributes + ">\r\n" + children
           + "</VexlineState>\r\n";
}

/** Children until the text holds about `bytes`. */
std::string childrenUpTo (const std::string& child, size_t bytes)
{
    return repeated (child, (bytes - 200) / child.size());
}

struct Case
{
    const char* what;
    std::string text;
};

/** Texts within every limit of the reader and within the size of a preset. */
std::vector<Case> textsAtTheLimits()
{
    using namespace vx::xml;
    const auto presetBytes = (size_t) PresetManager::kMaxPresetFileBytes;

    return {
        { "as many attributes as read",
          stateText ("", repeated ("  <X" + attributes ("a", kMaxAttributesPerElement, "1") + "/>\r\n",
                                   (size_t) (kMaxAttributes / kMaxAttributesPerElement - 1))) },
        { "as many elements as read", stateText ("", repeated ("<X/>", (size_t) kMaxElements - 1)) },
        { "values of letters the writer writes as references",
          stateText ("", childrenUpTo ("  <X v=\"" + repeated ("\xc3\xa9", (size_t) kMaxValueBytes / 2) + "\"/>\r\n",
                                       presetBytes)) },
        { "a root with as many attributes as an element may have",
          stateText (attributes ("a", kMaxAttributesPerElement, "1"), "") },
        // Read as a block of as many bytes as stated, which is written again in Base64, a third longer.
        { "binary data stating as many bytes as a value may hold",
          stateText (" base64:blob=\"" + std::to_string (kMaxValueBytes) + ".AAAA\"", "") },
        { "Gestures with as many attributes as an element may have",
          stateText ("",
                     "  <GESTURES>\r\n"
                         + repeated ("    <GESTURE" + attributes ("a", kMaxAttributesPerElement, "1") + "/>\r\n", 64)
                         + "  </GESTURES>\r\n") },
    };
}

using kelpwick::testing::stateBlock;

/** The host saves the state now and restores it into a new instance, as the next session does. */
void expectSavedStateRestores (KelpwickProcessor& processor)
{
    // The window's settings as a session leaves them.
    auto& live = processor.bank.liveState();
    live.setProperty ("uiWidth", 1237, nullptr);
    live.setProperty ("uiHeight", 811, nullptr);
    live.setProperty ("currentPresetName", "A preset", nullptr);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    juce::String problem;
    EXPECT_NE (vx::xml::parseStateBlock (saved.getData(), (int) saved.getSize(), &problem), nullptr) << problem;

    KelpwickProcessor next;
    next.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (next.bank.liveState().getNumChildren(), live.getNumChildren());
    EXPECT_EQ (next.bank.liveState()["currentPresetName"].toString(), "A preset");
}
} // namespace

TEST (SavedStateReadBack, APresetThatLoadsIsSavedAsAStateThatRestores)
{
    for (const auto& c : textsAtTheLimits())
    {
        SCOPED_TRACE (c.what);
        ASSERT_LE (c.text.size(), (size_t) PresetManager::kMaxPresetFileBytes);

        KelpwickProcessor processor;
        const auto file = processor.presetManager.getPresetDirectory().getChildFile ("At the limits.vexline");
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));
        const auto before = processor.bank.copyLiveState();

        juce::String problem;

        if (processor.loadPresetWithUndo ("At the limits", &problem))
            expectSavedStateRestores (processor);
        else
        {
            // Refused as any unreadable preset: with a reason, and nothing changed.
            EXPECT_TRUE (problem.isNotEmpty());
            EXPECT_TRUE (processor.bank.copyLiveState().isEquivalentTo (before));
        }

        file.deleteFile();
    }
}

TEST (SavedStateReadBack, ABlockThatRestoresIsSavedAsOneThatRestoresAgain)
{
    auto cases = textsAtTheLimits();
    cases.push_back ({ "values of letters the writer writes as references, as large as a block may be",
                       stateText ("", childrenUpTo ("<X v=\"" + repeated ("\xc3\xa9", 2048) + "\"/>",
                                                    (size_t) vx::xml::kMaxStateBlockBytes)) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_LE (c.text.size(), (size_t) vx::xml::kMaxStateBlockBytes);

        KelpwickProcessor processor;
        const auto before = processor.bank.copyLiveState();
        const auto block = stateBlock (c.text);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        if (! processor.bank.copyLiveState().isEquivalentTo (before))
            expectSavedStateRestores (processor);
    }
}

TEST (SavedStateReadBack, APresetSavedFromAStateLoadsAgainOrTheSaveSaysWhy)
{
    // The largest state a block may bring, saved as a preset, whose text is indented and wrapped.
    const auto text = stateText ("", childrenUpTo ("<X v=\"" + repeated ("v", 4096) + "\"/>",
                                                   (size_t) vx::xml::kMaxStateBlockBytes - (1 << 20)));
    KelpwickProcessor processor;
    const auto block = stateBlock (text);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    const auto saved = processor.presetManager.savePreset ("Large", {});

    if (saved.saved)
    {
        juce::String problem;
        EXPECT_TRUE (processor.presetManager.loadPreset ("Large", {}, &problem)) << problem;
    }
    else
    {
        EXPECT_TRUE (saved.problem.isNotEmpty());
        EXPECT_FALSE (processor.presetManager.getPresetDirectory().getChildFile ("Large.vexline").exists());
    }
}
