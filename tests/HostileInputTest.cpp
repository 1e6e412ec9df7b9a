// Inputs that once broke a reader, kept as regression cases. The fuzz targets found them; they
// also lie in the fuzz seed corpus (tests/fuzz/corpus/<target>/regression-*), so every fuzz run
// replays them under AddressSanitizer.
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
const juce::File corpus { juce::File (KELPWICK_TEST_DATA_DIR).getSiblingFile ("fuzz").getChildFile ("corpus") };

juce::MemoryBlock corpusFile (const char* target, const char* name)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (corpus.getChildFile (target).getChildFile (name).loadFileAsData (data)) << name;
    return data;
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
