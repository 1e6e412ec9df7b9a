// Writes arbitrary bytes as the MIDI mapping file and reads it, as the processor does when it is
// built, then plays mapped controls and notes through it.
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::startFramework();
    return 0;
}

namespace
{
/** A target on a note that plays a pad could never be reached: the reader unmaps it. */
void checkNoTargetOnAPadNote (const KelpwickProcessor& processor)
{
    for (const auto& note : processor.padNotes)
        for (const auto& mapping : processor.macroCC)
            if (note.load() >= 0 && mapping.load() == 128 + note.load())
                fuzz::fail ("a target is mapped to a note that plays a pad");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzz::processorForNextInput();
    static const auto file = [&processor]
    {
        const auto mappings = processor.getMappingsFile();
        mappings.getParentDirectory().createDirectory();
        return mappings;
    }();

    fuzz::writeWholeFile (file, data, size);
    processor.loadMappingsFromDisk();
    fuzz::checkMappingsAreConsistent (processor);
    checkNoTargetOnAPadNote (processor);

    // Every controller and a spread of notes, so that whatever the file mapped gets used.
    static const auto controls = []
    {
        juce::MidiBuffer midi;

        for (int number = 0; number < 128; ++number)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, number, (number * 37) % 128), number);

        for (int note = 0; note < 128; note += 3)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 128 + note / 3);
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 200 + note / 3);
        }

        return midi;
    }();

    auto midi = controls;
    fuzz::processAndCheck (processor, midi, fuzz::kBlockSize, 1);
    fuzz::serviceMessageThread (processor);
    fuzz::checkGesturesAreSafe (processor);
    fuzz::playAFewBlocks (processor);
    return 0;
}
