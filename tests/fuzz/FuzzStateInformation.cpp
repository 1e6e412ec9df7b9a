// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged or foreign
// session would, then saves and plays the result.
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::startFramework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto processor = fuzz::makePreparedProcessor();

    processor->setStateInformation (data, (int) size);
    fuzz::serviceMessageThread (*processor);
    fuzz::playAFewBlocks (*processor);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
