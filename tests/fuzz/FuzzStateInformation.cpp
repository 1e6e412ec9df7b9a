// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged or foreign session
// would. A block the processor refuses must change nothing; one it takes must leave only safe
// values to play, and is then played.
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::startFramework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzz::processorForNextInput();
    const auto treeBefore = processor.apvts.state;

    processor.setStateInformation (data, (int) size);
    fuzz::serviceMessageThread (processor);

    if (processor.apvts.state == treeBefore)
    {
        fuzz::checkUnchanged (processor);
        return 0;
    }

    fuzz::checkGesturesAreSafe (processor);
    fuzz::checkMappingsAreConsistent (processor);
    fuzz::playAFewBlocks (processor);
    return 0;
}
