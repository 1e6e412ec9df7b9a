#include "engine/PluginProcessor.h"
#include "tests/realtime/RealtimeCounters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <functional>
#include <iostream>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

/** Runs a processor block by block and counts, on this thread and only inside processBlock,
    every allocation, free and lock. Every block must come out clean. */
class ProcessBlockRealtime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.enableAllBuses();
        processor.setPlayConfigDetails (2, 2, kSampleRate, kBlockSize);
        processor.prepareToPlay (kSampleRate, kBlockSize);
        buffer.setSize (2, kBlockSize * 4);
        midi.ensureSize (4096);
    }

    void TearDown() override
    {
        std::cout << "[ processBlock ] " << blocksRun << " blocks: " << total.allocations << " allocations, "
                  << total.frees << " frees, " << total.locks << " locks\n";
    }

    void setParameter (const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** Fills the block with a decaying noise burst so that the modules have something to chew on. */
    void fillInput (int numSamples)
    {
        buffer.setSize (2, numSamples, false, false, true);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, 0.8f * (random.nextFloat() * 2.0f - 1.0f));

        // A bad sample from the host, when asked for.
        if (nonFiniteInput && numSamples > 10)
        {
            buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
            buffer.setSample (1, 10, std::numeric_limits<float>::infinity());
        }
    }

    /** One block of `numSamples` with the given MIDI; fails the test on anything the audio thread
        must not do, naming the step. */
    void runBlock (const char* step, int numSamples = kBlockSize)
    {
        fillInput (numSamples);

        rtcheck::arm();

        if (hostBypass)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        const auto seen = rtcheck::disarm();

        ++blocksRun;
        total.allocations += seen.allocations;
        total.frees += seen.frees;
        total.locks += seen.locks;

        EXPECT_TRUE (seen.clean()) << step << ": " << seen.allocations << " allocations, " << seen.frees << " frees, "
                                   << seen.locks << " locks; first at\n"
                                   << rtcheck::firstViolationStack();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < numSamples; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << step;

        midi.clear();
    }

    void runBlocks (const char* step, int count)
    {
        for (int i = 0; i < count; ++i)
            runBlock (step);
    }

    void runSeconds (const char* step, double seconds)
    {
        runBlocks (step, (int) std::ceil (seconds * kSampleRate / kBlockSize));
    }

    void addNoteOn (int note, int sample, juce::uint8 velocity = 100)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), sample);
    }

    void addNoteOff (int note, int sample) { midi.addEvent (juce::MidiMessage::noteOff (1, note), sample); }

    void addController (int number, int value, int sample)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), sample);
    }

    /** Switches every module on in every Gesture of every bank, with macros and Motion at work. */
    void switchEveryModuleOn()
    {
        for (auto& snapshot : processor.bank.snapshots)
        {
            for (int field = 0; field < vx::fields::kNumFields; ++field)
                if (juce::String (vx::fields::defs[(size_t) field].id).endsWith (".on"))
                    snapshot[(size_t) field].store (1.0f);

            snapshot[(size_t) vx::fields::indexOf ("motion.amount")].store (80.0f);
            snapshot[(size_t) vx::fields::indexOf ("macro.space")].store (90.0f);
            snapshot[(size_t) vx::fields::indexOf ("macro.destroy")].store (70.0f);
        }
    }

    void addClockTicks (double bpm, int numSamples, double& nextTick)
    {
        const auto interval = kSampleRate * 60.0 / (bpm * 24.0);
        const juce::uint8 tick = 0xf8;

        for (; nextTick < numSamples; nextTick += interval)
            midi.addEvent (&tick, 1, (int) nextTick);

        nextTick -= numSamples;
    }

    KelpwickProcessor processor;
    bool hostBypass = false;
    bool nonFiniteInput = false;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Random random { 1234 };
    rtcheck::Counts total;
    int blocksRun = 0;
};
} // namespace

TEST_F (ProcessBlockRealtime, IdleBlocks)
{
    runSeconds ("idle, nothing playing", 1.0);

    buffer.clear();
    runBlocks ("idle, silent input", 8);
}

TEST_F (ProcessBlockRealtime, BypassAndOversizedBlocks)
{
    setParameter ("global.enabled", 0.0f);
    runBlocks ("switched off", 16);
    setParameter ("global.enabled", 1.0f);
    runBlocks ("switched on again", 4);

    runBlock ("block one sample longer than prepared", kBlockSize + 1);
    runBlock ("block four times longer than prepared", kBlockSize * 4);
    runBlock ("single-sample block", 1);
    runBlock ("empty block", 0);
    runBlock ("odd block", 333);
}

TEST_F (ProcessBlockRealtime, HostBypassChordsBadSamplesAndSwitchingOffWithFullLines)
{
    switchEveryModuleOn();
    setParameter ("global.quantize", 0.0f);

    // Sixteen presses on one sample, a Gesture after them on the other voice, all lines filling.
    for (int pad = 0; pad < 16; ++pad)
        addNoteOn (36 + pad, 5);

    runSeconds ("a 16-note chord", 0.5);
    addNoteOn (40, 0);
    runSeconds ("a second Gesture", 1.0);

    // A Gesture without sends on the voice whose sends still ring.
    processor.bank.snapshots[5][vx::fields::delayOn].store (0.0f);
    processor.bank.snapshots[5][vx::fields::reverbOn].store (0.0f);
    addNoteOn (41, 0);
    runSeconds ("earlier sends ringing out", 0.5);

    nonFiniteInput = true;
    runBlocks ("NaN and Inf in the input", 8);
    nonFiniteInput = false;

    hostBypass = true;
    runSeconds ("the host's bypass gliding in and holding", 0.2);
    hostBypass = false;
    runSeconds ("the host's bypass gliding out", 0.2);

    addNoteOn (42, 0);
    runSeconds ("every line full", 2.0);
    setParameter ("global.enabled", 0.0f);
    runBlocks ("switched off with every line full", 8);
    setParameter ("global.enabled", 1.0f);
    runBlocks ("switched on again", 4);
}

TEST_F (ProcessBlockRealtime, PadNotesAndTheTriggerWithEveryModuleOn)
{
    switchEveryModuleOn();
    setParameter ("global.quantize", 0.0f);

    for (int length = 0; length <= 7; ++length)
    {
        setParameter ("global.gestureLength", (float) length);

        for (int pad = 0; pad < 16; ++pad)
        {
            addNoteOn (36 + pad, pad * 17);
            runBlocks ("pad note with every module on", 3);
            addNoteOff (36 + pad, 100);
            runBlock ("pad note release");
        }

        setParameter ("stutter.trigger", 1.0f);
        runBlocks ("trigger parameter on", 4);
        setParameter ("stutter.trigger", 0.0f);
        runBlocks ("trigger parameter off", 2);
    }

    // Pads pressed from the window and the computer keys, and stops from the pad menu.
    processor.engine.postUiEvent (3, true);
    runBlocks ("pad pressed in the window", 4);
    processor.engine.postUiEvent (3, false);
    processor.engine.requestStop (-1);
    runBlocks ("stop everything", 2);

    for (int i = 0; i < 40; ++i)
        processor.engine.postUiEvent (i % 16, i % 3 != 0);

    runBlocks ("a burst of window events", 2);
}

TEST_F (ProcessBlockRealtime, QuantizedWaitsAutoReleasesAndTails)
{
    switchEveryModuleOn();

    // A press waits for the next beat line.
    setParameter ("global.quantize", 4.0f);
    setParameter ("global.gestureLength", 2.0f);
    addNoteOn (40, 0);
    runSeconds ("press waiting for the grid", 1.0);

    // Auto re-fires the selected Gesture on every line of the length grid.
    setParameter ("global.triggerMode", 1.0f);
    runSeconds ("Auto re-triggering", 2.0);
    setParameter ("global.triggerMode", 0.0f);

    // Hold with latch: the release runs on to the bar line.
    setParameter ("global.gestureLength", 7.0f);
    setParameter ("global.latch", 1.0f);
    addNoteOn (41, 10);
    runBlocks ("held Gesture", 20);
    addNoteOff (41, 20);
    runSeconds ("latched release", 2.5);

    // The sends ring on after the fade-out.
    setParameter ("global.latch", 0.0f);
    addNoteOn (42, 0);
    runBlocks ("Gesture with sends", 30);
    addNoteOff (42, 0);
    runSeconds ("send tails", 5.0);
    EXPECT_FALSE (processor.engine.anyVoiceActive.load());
}

TEST_F (ProcessBlockRealtime, MidiClockAndTransport)
{
    switchEveryModuleOn();
    setParameter ("global.quantize", 3.0f);
    double nextTick = 0.0;

    const juce::uint8 start = 0xfa, stop = 0xfc, resume = 0xfb;
    midi.addEvent (&start, 1, 0);

    for (int block = 0; block < 200; ++block)
    {
        addClockTicks (128.0, kBlockSize, nextTick);

        if (block % 25 == 5)
            addNoteOn (36 + block % 16, 7);

        runBlock ("MIDI clock at 128 BPM");
    }

    EXPECT_EQ (processor.clockSource.load(), (int) KelpwickProcessor::clockMidi);

    midi.addEvent (&stop, 1, 3);
    midi.addEvent (juce::MidiMessage::songPositionPointer (64), 4);
    midi.addEvent (&resume, 1, 5);
    runBlock ("stop, song position, continue");
    runSeconds ("clock timing out", 1.5);

    for (int block = 0; block < 50; ++block)
    {
        addClockTicks (128.0, kBlockSize, nextTick);
        runBlock ("MIDI clock resuming after a time-out");
    }

    // Stopped, continued at a third of the tempo: the tempo measured before carries the clock to the beat
    // of the next tick, where it waits for the tick.
    midi.addEvent (&stop, 1, 0);
    midi.addEvent (&resume, 1, 1);
    nextTick = 2.0;

    for (int block = 0; block < 50; ++block)
    {
        addClockTicks (128.0 / 3.0, kBlockSize, nextTick);
        runBlock ("MIDI clock continuing at another tempo");
    }
}

TEST_F (ProcessBlockRealtime, MidiLearnMappedControlsAndBankSwitches)
{
    switchEveryModuleOn();

    // Learn "REPEAT" from a controller, "SPACE" from a note, and pad 4's note.
    processor.midiLearnTarget.store (0);
    addController (64, 127, 0);
    addController (1, 90, 10);
    runBlock ("learning a controller");
    EXPECT_EQ (processor.macroCC[0].load(), 1);

    processor.midiLearnTarget.store (2);
    addNoteOn (36, 0);
    addNoteOn (70, 5);
    runBlock ("learning a note");
    EXPECT_EQ (processor.macroCC[2].load(), 128 + 70);

    processor.midiLearnTarget.store (12 + 4);
    addNoteOn (60, 0);
    runBlock ("learning a pad note");
    EXPECT_EQ (processor.padNotes[4].load(), 60);
    processor.handleAsyncUpdate(); // the message thread writes the mapping file

    // Mapped controllers and notes move their parameters.
    processor.macroCC[4].store (5);
    processor.macroCC[8].store (20);
    processor.macroCC[9].store (128 + 100);
    addNoteOn (60, 0);

    for (int value = 0; value < 128; value += 9)
    {
        addController (1, value, value % kBlockSize);
        addController (5, 127 - value, 40);
        addNoteOn (70, 100, (juce::uint8) (value + 1));
        addNoteOff (70, 200);
        runBlock ("mapped controllers and notes");
    }

    // Bank switches from a mapped controller and a mapped note.
    addController (20, 127, 0);
    runBlock ("mapped bank switch pressed");
    processor.handleAsyncUpdate();
    addController (20, 0, 0);
    addNoteOn (100, 50);
    runBlock ("mapped bank switch by note");
    processor.handleAsyncUpdate();
    runBlocks ("after the bank switches", 8);
}

TEST_F (ProcessBlockRealtime, HostileMidi)
{
    switchEveryModuleOn();

    // A long SysEx, a truncated note, events beyond the block and at its very end.
    juce::uint8 sysex[300];
    sysex[0] = 0xf0;

    for (int i = 1; i < 299; ++i)
        sysex[i] = (juce::uint8) (i & 0x7f);

    sysex[299] = 0xf7;
    midi.addEvent (sysex, (int) sizeof (sysex), 0);

    const juce::uint8 truncated[] = { 0x90 };
    midi.addEvent (truncated, 1, 3);
    midi.addEvent (juce::MidiMessage::noteOn (1, 37, (juce::uint8) 100), kBlockSize + 100);
    midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 100), kBlockSize - 1);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 5);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 6);
    runBlock ("SysEx, truncated and misplaced events");

    // Many events in one block: more than the engine takes.
    for (int i = 0; i < 200; ++i)
        addNoteOn (36 + i % 16, i % kBlockSize);

    runBlock ("two hundred note-ons in one block");
    runBlocks ("after the flood", 4);
}

namespace
{
/** A host transport playing at a fixed tempo. */
class PlayingHost final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (97.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature { 3, 4 });
        return info;
    }

    double ppq = 0.0;
};
} // namespace

TEST_F (ProcessBlockRealtime, HostTransport)
{
    switchEveryModuleOn();
    PlayingHost host;
    processor.setPlayHead (&host);
    setParameter ("global.quantize", 4.0f);

    for (int block = 0; block < 100; ++block)
    {
        if (block % 10 == 0)
            addNoteOn (36 + block / 10, 0);

        runBlock ("host transport");
        host.ppq += kBlockSize / (kSampleRate * 60.0 / 97.0);
    }

    EXPECT_EQ (processor.clockSource.load(), (int) KelpwickProcessor::clockHost);
    processor.setPlayHead (nullptr);
}

TEST_F (ProcessBlockRealtime, TransportReportedOnlyWhenItChanges)
{
    // As the LV2 client hands over a host's reports: a few of them, carried on in the blocks between.
    switchEveryModuleOn();
    PlayingHost host;
    processor.setPlayHead (&host);
    setParameter ("global.triggerMode", 1.0f);
    setParameter ("global.quantize", 4.0f);

    for (int block = 0; block < 100; ++block)
    {
        if (block % 25 == 0)
        {
            SparseHostTransport::Report report;
            report.bpm = 90.0 + block;
            report.speed = block == 75 ? 0.0 : 1.0;
            report.hasPpq = report.hasBarStart = true;
            report.ppq = block * 0.37;
            report.barStartPpq = std::floor (report.ppq / 4.0) * 4.0;
            report.numerator = report.denominator = 4;
            processor.sparseHostTransport.receive (report);
        }

        runBlock ("carried host transport");
    }

    EXPECT_EQ (processor.clockSource.load(), (int) KelpwickProcessor::clockHost);
    processor.setPlayHead (nullptr);
}
