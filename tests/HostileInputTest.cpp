// Inputs that once broke a reader, kept as regression cases. The fuzz targets found them; they
// also lie in the fuzz seed corpus (tests/fuzz/corpus/<target>/regression-*), so every fuzz run
// replays them under AddressSanitizer.
#include "engine/PluginProcessor.h"
#include "tests/support/DeepXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const juce::File corpus { juce::File (KELPWICK_TEST_DATA_DIR).getSiblingFile ("fuzz").getChildFile ("corpus") };

juce::MemoryBlock corpusFile (const char* target, const char* name)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (corpus.getChildFile (target).getChildFile (name).loadFileAsData (data)) << name;
    return data;
}

/** The framework's binary wrapping of XML text, as hosts hand state blocks over. */
juce::MemoryBlock stateBlock (const char* text, size_t length)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) length);
    out.write (text, length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Writes the bytes as the mapping file, builds a processor (which reads it) and removes the file. */
std::unique_ptr<KelpwickProcessor> processorReadingMappingFile (const juce::MemoryBlock& bytes)
{
    const auto file = KelpwickProcessor().getMappingsFile();
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    auto processor = std::make_unique<KelpwickProcessor>();
    file.deleteFile();
    return processor;
}
} // namespace

TEST (HostileInput, MappingFilesThatAreNotUtf8)
{
    // The framework's parser read past the end of a file like this one when handed its raw bytes.
    {
        const auto processor =
            processorReadingMappingFile (corpusFile ("fuzz_mapping_file", "regression-broken-utf8.xml"));

        for (const auto& mapping : processor->macroCC)
            EXPECT_EQ (mapping.load(), -1);

        for (int pad = 0; pad < KelpwickProcessor::kNumPads; ++pad)
            EXPECT_EQ (processor->padNotes[(size_t) pad].load(), KelpwickProcessor::kFirstPadNote + pad);
    }

    // Stray bytes in a name spoil nothing else in a file that is otherwise sound.
    {
        const char text[] = "<KELPWICK_MIDIMAPPINGS><TARGET index=\"2\" name=\"SP\xff\xa4\xa4\" mapping=\"74\"/>"
                            "<PADNOTE index=\"1\" note=\"60\"/></KELPWICK_MIDIMAPPINGS>\xff";
        const auto processor = processorReadingMappingFile (juce::MemoryBlock (text, sizeof (text) - 1));
        EXPECT_EQ (processor->macroCC[2].load(), 74);
        EXPECT_EQ (processor->padNotes[1].load(), 60);
    }
}

TEST (HostileInput, ProcessingInstructionsInsideElementsAreRefusedInsteadOfHangingTheParser)
{
    // The framework's parser looped for ever on this mapping file.
    {
        const auto processor =
            processorReadingMappingFile (corpusFile ("fuzz_mapping_file", "regression-processing-instruction.xml"));

        for (const auto& mapping : processor->macroCC)
            EXPECT_EQ (mapping.load(), -1);
    }

    const char stateText[] = "<VexlineState><PARAM id=\"global.dryWet\" value=\"10\"/<?x?>text</VexlineState>";

    // A state block of that shape changes nothing.
    {
        KelpwickProcessor processor;
        const auto before = processor.apvts.getRawParameterValue ("global.dryWet")->load();
        const auto block = stateBlock (stateText, sizeof (stateText) - 1);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.apvts.getRawParameterValue ("global.dryWet")->load(), before);
    }

    // Nor does a preset.
    {
        KelpwickProcessor processor;
        const auto file = processor.presetManager.getPresetDirectory().getChildFile ("Hanging.vexline");
        ASSERT_TRUE (file.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + stateText));
        EXPECT_FALSE (processor.presetManager.loadPreset ("Hanging"));
        file.deleteFile();
    }
}

TEST (HostileInput, StateBlocksEndingInBrokenUtf8)
{
    // Decoding a sequence cut off at the block's end used to read past the end of the host's data.
    for (const char* tail : { "\xff", "\xf0\x9f", "\xc3", "\xe2\x82" })
    {
        const auto text =
            juce::String ("<VexlineState><PARAM id=\"global.dryWet\" value=\"25.0\"/></VexlineState>") + "";
        auto bytes = text.toStdString() + tail;
        const auto block = stateBlock (bytes.data(), bytes.size());

        KelpwickProcessor processor;
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("global.dryWet")->load(), 25.0f);
    }
}

TEST (HostileInput, MalformedUtf8InsideStateBlocksAndPresetsIsReplacedNotFollowed)
{
    // The framework's parser stepped past the end of text holding sequences like these.
    {
        KelpwickProcessor processor;
        const auto block = corpusFile ("fuzz_state_information", "regression-broken-utf8.bin");
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // A damaged byte in a Gesture's name costs that character, not the state.
    const std::string text = "<VexlineState><PARAM id=\"global.dryWet\" value=\"35.0\"/><GESTURES>"
                             "<GESTURE name=\"Ab\xed\xed\" stutter_on=\"1\"/></GESTURES></VexlineState>";
    {
        KelpwickProcessor processor;
        const auto block = stateBlock (text.data(), text.size());
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("global.dryWet")->load(), 35.0f);

        const auto name = processor.bank.getGesturesTree().getChild (0).getProperty ("name").toString();
        EXPECT_TRUE (name.startsWith ("Ab")) << name;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), (int) name.getNumBytesAsUTF8()));
    }
    {
        KelpwickProcessor processor;
        const auto file = processor.presetManager.getPresetDirectory().getChildFile ("Damaged.vexline");
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        EXPECT_TRUE (processor.presetManager.loadPreset ("Damaged"));
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("global.dryWet")->load(), 35.0f);
        file.deleteFile();
    }
}

TEST (HostileInput, AStrayQuoteHidesNoLevelsFromTheReaders)
{
    using kelpwick::testing::strayQuoteDocument;

    for (const char quote : { '"', '\'' })
    {
        SCOPED_TRACE (std::string ("stray ") + quote);

        // As the mapping file, read when the processor is built (the standalone crashed at start).
        {
            const auto text = strayQuoteDocument (kelpwick::testing::kMappingsOpening, quote);
            const auto processor = processorReadingMappingFile (juce::MemoryBlock (text.data(), text.size()));

            for (const auto& mapping : processor->macroCC)
                EXPECT_EQ (mapping.load(), -1);

            for (int pad = 0; pad < KelpwickProcessor::kNumPads; ++pad)
                EXPECT_EQ (processor->padNotes[(size_t) pad].load(), KelpwickProcessor::kFirstPadNote + pad);
        }

        const auto stateText = strayQuoteDocument (kelpwick::testing::kStateOpening, quote);

        // As a preset file: the browser asks its category for its row, then the user loads it.
        {
            KelpwickProcessor processor;
            const auto before = processor.apvts.getRawParameterValue ("global.dryWet")->load();
            const auto file = processor.presetManager.getPresetDirectory().getChildFile ("Stray quote.vexline");
            ASSERT_TRUE (file.replaceWithData (stateText.data(), stateText.size()));
            EXPECT_EQ (processor.presetManager.getPresetCategory ("Stray quote"), juce::String());
            EXPECT_FALSE (processor.presetManager.loadPreset ("Stray quote"));
            EXPECT_EQ (processor.apvts.getRawParameterValue ("global.dryWet")->load(), before);
            file.deleteFile();
        }

        // As a host's state block.
        {
            KelpwickProcessor processor;
            const auto before = processor.apvts.getRawParameterValue ("global.dryWet")->load();
            const auto block = stateBlock (stateText.data(), stateText.size());
            processor.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_EQ (processor.apvts.getRawParameterValue ("global.dryWet")->load(), before);
        }
    }
}
