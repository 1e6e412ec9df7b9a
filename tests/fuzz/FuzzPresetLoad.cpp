// Writes arbitrary bytes as a preset file and loads it through the preset manager, as a user
// opening a damaged or hand-edited preset would. A preset that does not load must change nothing;
// one that loads must leave only safe values to play, and is then played.
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::startFramework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzz::processorForNextInput();
    static const auto presetFile = processor.presetManager.getPresetDirectory().getChildFile (
        juce::String ("Fuzzed") + PresetManager::kPresetExtension);

    fuzz::writeWholeFile (presetFile, data, size);
    const auto loaded = processor.presetManager.loadPreset ("Fuzzed");
    fuzz::serviceMessageThread (processor);

    if (! loaded)
    {
        fuzz::checkUnchanged (processor);
        return 0;
    }

    fuzz::checkGesturesAreSafe (processor);
    fuzz::playAFewBlocks (processor);
    return 0;
}
