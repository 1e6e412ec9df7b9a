// Writes arbitrary bytes as the MIDI mapping file and builds a processor, which reads it, then
// plays mapped controls and notes through it.
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::startFramework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto processor = fuzz::makePreparedProcessor();

    if (! processor->getMappingsFile().replaceWithData (data, size))
        return 0;

    fuzz::resetProcessor (*processor);
    processor->loadMappingsFromDisk();

    // Every controller and a spread of notes, so that whatever the file mapped gets used.
    juce::MidiBuffer midi;

    for (int number = 0; number < 128; ++number)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, (number * 37) % 128), number);

    for (int note = 0; note < 128; note += 3)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 128 + note / 3);
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 200 + note / 3);
    }

    fuzz::processAndCheck (*processor, midi, fuzz::kBlockSize, 1);
    fuzz::serviceMessageThread (*processor);
    fuzz::playAFewBlocks (*processor);
    return 0;
}
