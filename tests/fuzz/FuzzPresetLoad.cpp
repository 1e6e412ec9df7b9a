// Writes arbitrary bytes as a preset file and loads it through the preset manager, as a user
// opening a damaged or hand-edited preset would, then plays the result.
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::startFramework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto processor = fuzz::makePreparedProcessor();
    static const auto presetFile = processor->presetManager.getPresetDirectory().getChildFile (
        juce::String ("Fuzzed") + PresetManager::kPresetExtension);

    if (! presetFile.replaceWithData (data, size))
        return 0;

    processor->presetManager.loadPreset ("Fuzzed");
    fuzz::serviceMessageThread (*processor);
    fuzz::playAFewBlocks (*processor);
    return 0;
}
