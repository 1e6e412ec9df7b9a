#pragma once

#include "tests/fuzz/ProcessorReset.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

/** Shared set-up of the fuzz targets: each runs in a temporary home folder of its own (the
    processor reads and writes its mapping file and presets there) with the framework started on
    the fuzzer's thread, which thus is the message thread. Every input runs on the same processor,
    put back to its starting point first (ProcessorReset.h), so that an input found to crash
    crashes the same way when it is replayed alone. */
namespace fuzz
{
constexpr double kSampleRate = 16000.0;
constexpr int kBlockSize = 256;

/** Each fuzzer's home folder is named after its process. One that stops on a finding leaves its
    folder behind (it ends without running exit handlers); the next fuzzer removes the folders of
    processes that are gone. */
inline void removeHomesOfEndedFuzzers (const juce::File& parent, const juce::String& prefix)
{
    for (const auto& folder : parent.findChildFiles (juce::File::findDirectories, false, prefix + "*"))
    {
        const auto process = folder.getFileName().fromFirstOccurrenceOf (prefix, false, false).getIntValue();

        if (process > 0 && ! juce::File ("/proc/" + juce::String (process)).exists())
            folder.deleteRecursively();
    }
}

inline void startFramework()
{
    static bool started = false;

    if (started)
        return;

    started = true;

    // In memory where the system offers a folder there: inputs write the preset and the mapping
    // file, and the framework's file writes wait for the disk. Removed when the fuzzer ends.
    const juce::File memory ("/dev/shm");
    const auto parent = memory.isDirectory() && memory.hasWriteAccess()
                            ? memory
                            : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const juce::String prefix ("kelpwick-fuzz-home-");
    removeHomesOfEndedFuzzers (parent, prefix);

    // A folder of this name can only be left by an ended process that had the same number.
    static const auto home = parent.getChildFile (prefix + juce::String ((int) getpid()));
    home.deleteRecursively();
    home.createDirectory();
    std::atexit ([] { home.deleteRecursively(); });

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);

    // Lives as long as the process; the fuzzer ends it with exit().
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
}

[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "%s\n", what);
    std::abort();
}

/** Runs every message waiting for the message thread (due timers, posted updates), as the message
    loop does between blocks. The loop sleeps for a millisecond when it finds nothing to do; the
    message posted here spares it that, and everything posted before it runs in the same pass. */
inline void drainMessageQueue()
{
    juce::MessageManager::callAsync ([] {});
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

/** The processor this process runs every input on, put back to its starting point. */
inline KelpwickProcessor& processorForNextInput()
{
    static const auto processor = []
    {
        auto made = std::make_unique<KelpwickProcessor>();
        made->enableAllBuses();
        made->setPlayConfigDetails (2, 2, kSampleRate, kBlockSize);
        made->prepareToPlay (kSampleRate, kBlockSize);
        return made;
    }();

    static const auto mappingsFile = processor->getMappingsFile();

    // Now and then the message loop runs what waits for it (the processor's and the framework's
    // timers, updates posted and already served), before the reset so that none of it reaches the
    // next input. Not before every input: the processor's service timer copies the whole state tree
    // whenever it changed, which at thirty times a second took a tenth of the MIDI target's time.
    static int inputsSinceDrain = 0;

    if (++inputsSinceDrain >= 256)
    {
        drainMessageQueue();
        inputsSinceDrain = 0;
    }

    resetProcessor (*processor, kSampleRate, mappingsFile);
    return *processor;
}

/** The bytes as the whole of the file, written in place: the framework's replaceWithData goes
    through a temporary file and a rename, which took as long as reading the file back. */
inline void writeWholeFile (const juce::File& file, const uint8_t* data, size_t size)
{
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    const auto written = out != nullptr && std::fwrite (data, 1, size, out) == size;

    if (out == nullptr || std::fclose (out) != 0 || ! written)
        fail ("the fuzzed file could not be written");
}

/** The processor's own message-thread work that the audio thread asked for (bank switches, mapping
    saves, mapped values for the host), run at once so that it lands at the same point every time. */
inline void serviceMessageThread (KelpwickProcessor& processor)
{
    processor.handleUpdateNowIfNeeded();
    processor.handleAsyncUpdate();
}

/** One block of noise through the processor; a sample that is not finite, or one beyond the
    limiter's ceiling while the limiter is on, is a finding. */
inline void processAndCheck (KelpwickProcessor& processor, juce::MidiBuffer& midi, int numSamples, uint32_t seed)
{
    static juce::AudioBuffer<float> buffer (2, kBlockSize * 2);
    buffer.setSize (2, numSamples, false, false, true);
    juce::Random random ((juce::int64) seed);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    const bool limiterOn = processor.cached.limiter->load() > 0.5f && processor.cached.enabled->load() >= 0.5f
                           && numSamples <= processor.getPreparedBlockSize();

    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = buffer.getSample (channel, i);

            if (! std::isfinite (sample) || (limiterOn && std::abs (sample) > 0.98861f))
            {
                std::fprintf (stderr, "output sample %d of channel %d is %g\n", i, channel, (double) sample);
                std::abort();
            }
        }
}

/** Presses pad 1, plays on for a block and releases it, so that whatever was just read also gets
    played: the voice starts at once (the clock stands on a grid line) and runs every switched-on
    module of the Gesture. */
inline void playAFewBlocks (KelpwickProcessor& processor)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, KelpwickProcessor::kFirstPadNote, (juce::uint8) 100), 0);
    processAndCheck (processor, midi, kBlockSize, 1);
    midi.clear();
    processAndCheck (processor, midi, kBlockSize, 2);
    midi.addEvent (juce::MidiMessage::noteOff (1, KelpwickProcessor::kFirstPadNote), 0);
    processAndCheck (processor, midi, kBlockSize, 3);
}

/** A processor that was just reset and then given input it refused must still stand at its
    starting point: parameters, Gestures, bank, mappings and pad notes as they were. */
inline void checkUnchanged (const KelpwickProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getValue() != parameter->getDefaultValue())
            fail ("refused input changed a parameter");

    for (const auto& snapshot : processor.bank.snapshots)
        for (int field = 0; field < vx::fields::kNumFields; ++field)
            if (snapshot[(size_t) field].load (std::memory_order_relaxed)
                != vx::fields::defs[(size_t) field].defaultValue)
                fail ("refused input changed a Gesture");

    if (processor.bank.activeBank.load() != 0 || processor.bank.selectedSlot.load() != 0)
        fail ("refused input changed the bank or the selected slot");

    for (const auto& mapping : processor.macroCC)
        if (mapping.load() != -1)
            fail ("refused input changed a mapping");

    for (int pad = 0; pad < KelpwickProcessor::kNumPads; ++pad)
        if (processor.padNotes[(size_t) pad].load() != KelpwickProcessor::kFirstPadNote + pad)
            fail ("refused input changed a pad note");
}

/** Mapping codes and pad notes within their ranges, and no two pads on one note: what the mapping
    reader and the learn rules guarantee, whatever the file or the MIDI said. */
inline void checkMappingsAreConsistent (const KelpwickProcessor& processor)
{
    for (const auto& mapping : processor.macroCC)
        if (mapping.load() < -1 || mapping.load() > 255)
            fail ("a mapping code is out of range");

    for (int pad = 0; pad < KelpwickProcessor::kNumPads; ++pad)
    {
        const auto note = processor.padNotes[(size_t) pad].load();

        if (note < -1 || note > 127)
            fail ("a pad note is out of range");

        for (int earlier = 0; earlier < pad && note >= 0; ++earlier)
            if (processor.padNotes[(size_t) earlier].load() == note)
                fail ("two pads play the same note");
    }
}

/** Every stored Gesture value finite and within its parameter's range, and the bank and slot in
    range: whatever a restore, a preset or a mapped control wrote must be safe for the audio thread. */
inline void checkGesturesAreSafe (const KelpwickProcessor& processor)
{
    static const auto ranges = [&processor]
    {
        std::array<juce::NormalisableRange<float>, vx::fields::kNumFields> all;

        for (int field = 0; field < vx::fields::kNumFields; ++field)
            if (auto* parameter = processor.apvts.getParameter (vx::fields::defs[(size_t) field].id))
                all[(size_t) field] = parameter->getNormalisableRange();

        return all;
    }();

    const auto& bank = processor.bank;

    if (bank.activeBank.load() < 0 || bank.activeBank.load() >= GestureBank::kNumBanks || bank.selectedSlot.load() < 0
        || bank.selectedSlot.load() >= GestureBank::kSlotsPerBank)
        fail ("the active bank or the selected slot is out of range");

    for (const auto& snapshot : bank.snapshots)
        for (int field = 0; field < vx::fields::kNumFields; ++field)
        {
            const auto value = snapshot[(size_t) field].load (std::memory_order_relaxed);
            const auto& range = ranges[(size_t) field];

            if (! (value >= range.start && value <= range.end))
                fail ("a stored Gesture value is not finite or lies outside its parameter's range");
        }
}
} // namespace fuzz
