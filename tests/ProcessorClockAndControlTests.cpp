/*
 * Drives a prepared KelpwickProcessor through blocks of MIDI to check how it chooses a clock
 * source (internal, MIDI clock or host) and how MIDI learn, mapped controls and bank switches pass
 * from the audio thread to the message thread. ClockRig keeps an absolute sample counter, so event
 * lists written at absolute positions can be replayed block by block, and clockTicks builds such
 * lists. Work on the audio thread only raises requests in atomics (mappingsSaveRequested,
 * pendingBankRequest, engine.stopRequest). The tests then call handleAsyncUpdate or run the
 * message loop to carry them out, and the next block lets the engine take a stop.
 */
#include "engine/PluginProcessor.h"
#include "engine/UserFolders.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
// Every position in these tests is in samples at this rate, so one second, the silence limit
// checked in the 128 BPM test, is 48000 samples.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

using Events = std::vector<std::pair<long long, juce::MidiMessage>>;

/** A prepared processor fed in fixed blocks; MIDI events carry absolute sample positions. */
struct ClockRig
{
    // The mappings file is deleted before the processor is built, so each test starts without one
    // on disk; the learn test expects it to be absent until handleAsyncUpdate writes it.
    ClockRig()
    {
        vx::userfolders::mappingsFile().deleteFile();
        processor = std::make_unique<KelpwickProcessor>();
        processor->prepareToPlay (kRate, kBlock);
    }

    // Removes whatever mappings file a test made the processor save.
    ~ClockRig() { processor->getMappingsFile().deleteFile(); }

    /** Plays one block and the events that fall into it. */
    void block (const Events& events = {})
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        buffer.clear();
        juce::MidiBuffer midi;

        // Only events in [now, now + kBlock) go into this block, placed at their offset from its
        // first sample, so one absolute list can be passed to every block: with now = 512, an
        // event at 1000 lands at sample 488.
        for (const auto& [at, message] : events)
            if (at >= now && at < now + kBlock)
                midi.addEvent (message, (int) (at - now));

        processor->processBlock (buffer, midi);
        now += kBlock;
    }

    // Plays whole blocks, so it stops at the first block boundary at or after end, which can be up
    // to kBlock - 1 samples past it.
    void blocksUntil (long long end, const Events& events = {})
    {
        while (now < end)
            block (events);
    }

    int source() const { return processor->clockSource.load(); }

    std::unique_ptr<KelpwickProcessor> processor;
    long long now = 0;
};

/** Clock ticks of a steady tempo from a start position on, at exact (rounded) sample positions. */
Events clockTicks (double bpm, long long from, int count)
{
    Events events;
    // Uses 24 MIDI clocks per quarter note. At 128 BPM that gives a tick every 48000 * 60 / 3072 =
    // 937.5 samples, rounded per tick by llround, and at 120 BPM exactly every 1000 samples.
    const auto interval = kRate * 60.0 / (bpm * 24.0);

    for (int i = 0; i < count; ++i)
        events.emplace_back (from + std::llround (i * interval), juce::MidiMessage::midiClock());

    return events;
}

// Controller messages on MIDI channel 3.
juce::MidiMessage cc (int number, int value) { return juce::MidiMessage::controllerEvent (3, number, value); }
} // namespace

TEST (ProcessorMidiClock, ClockMessagesCountAtTheirPositionsClampedToTheBlock)
{
    struct Case
    {
        int position;
        double samplesSinceTickAfter;
    };

    // The clock at position restarts the count of samples since the last tick, which then runs to
    // the end of the block: 512 - 100 = 412, 512 - 0 = 512, 512 - 511 = 1. A position of 700,
    // beyond the 512-sample block, is clamped to its end and leaves 0.
    for (const auto& c : { Case { 100, 412.0 }, Case { 0, 512.0 }, Case { 511, 1.0 }, Case { 700, 0.0 } })
    {
        KelpwickProcessor processor;
        processor.prepareToPlay (kRate, kBlock);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::midiStart(), 0);
        midi.addEvent (juce::MidiMessage::midiClock(), c.position);
        processor.feedMidiClock (midi, kBlock);

        EXPECT_DOUBLE_EQ (processor.midiClock.samplesSinceTick, c.samplesSinceTickAfter) << c.position;
        EXPECT_EQ (processor.midiClock.tickCount, 1);
    }
}

TEST (ProcessorMidiClock, SongPositionAndTransportReachTheClock)
{
    KelpwickProcessor processor;
    processor.prepareToPlay (kRate, kBlock);
    juce::MidiBuffer midi;
    // 200 sixteenths at 6 clocks each set the count to 1200 before Continue, the single clock
    // makes it 1201, and the note-on does not touch the clock.
    midi.addEvent (juce::MidiMessage::songPositionPointer (200), 10);
    midi.addEvent (juce::MidiMessage::midiContinue(), 20);
    midi.addEvent (juce::MidiMessage::midiClock(), 30);
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 40);
    processor.feedMidiClock (midi, kBlock);

    EXPECT_TRUE (processor.midiClock.running);
    EXPECT_EQ (processor.midiClock.tickCount, 200 * 6 + 1);

    midi.clear();
    midi.addEvent (juce::MidiMessage::midiStop(), 0);
    processor.feedMidiClock (midi, kBlock);
    EXPECT_FALSE (processor.midiClock.running);
}

TEST (ProcessorMidiClock, TicksAt128BpmLeadUntilTheyStopForOneSecond)
{
    ClockRig rig;
    EXPECT_EQ (rig.source(), KelpwickProcessor::clockInternal);

    // Start shares the first tick's position; with ticks 937.5 samples apart, the 60th lands at
    // 1000 + llround(59 * 937.5) = 56313.
    auto events = clockTicks (128.0, 1000, 60);
    events.emplace (events.begin(), 1000, juce::MidiMessage::midiStart());
    const auto lastTick = events.back().first;

    // Runs through the block that contains the last tick. In the position check below, 22500 is
    // the number of samples per quarter note at 128 BPM (48000 * 60 / 128).
    rig.blocksUntil (lastTick + 1, events);
    EXPECT_EQ (rig.source(), KelpwickProcessor::clockMidi);
    EXPECT_NEAR (rig.processor->displayBpm.load(), 128.0, 1.0e-9);
    EXPECT_TRUE (rig.processor->tempoClock.playing);
    // The first tick after Start is beat 0, so the 60th is tick 59.
    EXPECT_NEAR (rig.processor->tempoClock.ppqPosition,
                 59.0 / 24.0 + (double) (rig.now - kBlock - lastTick) / 22500.0, 1.0e-9)
        << "the position is interpolated to the block's first sample";

    // Silence: the source holds for one second after the last tick and is dropped in the block in which
    // that second runs out.
    while (rig.now - lastTick + kBlock <= (long long) kRate)
    {
        // Each block here ends within one second of the last tick, so the MIDI source must hold.
        rig.block();
        ASSERT_EQ (rig.source(), KelpwickProcessor::clockMidi) << rig.now - lastTick;
    }

    // This block crosses the one-second mark, and the processor falls back to its internal 120
    // BPM.
    rig.block();
    EXPECT_EQ (rig.source(), KelpwickProcessor::clockInternal);
    EXPECT_NEAR (rig.processor->displayBpm.load(), 120.0, 1.0e-9) << "the internal clock's \"clock.bpm\"";
}

TEST (ProcessorMidiClock, StopHoldsThePositionWhileTicksKeepComing)
{
    ClockRig rig;
    auto events = clockTicks (120.0, 0, 200);
    events.emplace (events.begin(), 0, juce::MidiMessage::midiStart());
    // At 120 BPM the ticks fall every 1000 samples up to 199000, so they keep arriving long after
    // the Stop at 30000.
    events.emplace_back (30000, juce::MidiMessage::midiStop());

    rig.blocksUntil (30000 + kBlock, events);
    const auto held = rig.processor->tempoClock.ppqPosition;
    EXPECT_FALSE (rig.processor->tempoClock.playing);

    // The ticks keep the MIDI source alive while stopped, but the position must not move.
    rig.blocksUntil (60000, events);
    EXPECT_EQ (rig.source(), KelpwickProcessor::clockMidi);
    EXPECT_FALSE (rig.processor->tempoClock.playing);
    EXPECT_DOUBLE_EQ (rig.processor->tempoClock.ppqPosition, held);
}

TEST (ProcessorMidiClock, AHostTempoComesBeforeMidiClock)
{
    ClockRig rig;
    kelpwick::testing::TestHost host;
    host.ppq = 8.0;
    host.numerator = 0;
    rig.processor->setPlayHead (&host);
    const auto events = clockTicks (100.0, 0, 80);

    host.bpm = 0.0; // a position without a tempo falls through to MIDI clock
    rig.blocksUntil (20000, events);
    EXPECT_EQ (rig.source(), KelpwickProcessor::clockMidi);

    // Once the host reports a tempo, it wins over the MIDI ticks still arriving in this block.
    host.bpm = 140.0;
    rig.block (events);
    EXPECT_EQ (rig.source(), KelpwickProcessor::clockHost);
    EXPECT_DOUBLE_EQ (rig.processor->displayBpm.load(), 140.0);

    // The host is declared after the rig and so is destroyed first, so the play head is cleared
    // before it goes.
    rig.processor->setPlayHead (nullptr);
}

//==============================================================================
TEST (ProcessorMidiControl, LearnAndMappedControlsRunInsideTheBlock)
{
    ClockRig rig;
    auto& processor = *rig.processor;
    // Learn and the mapped control are expected to act even with global.enabled off.
    processor.apvts.getParameter ("global.enabled")->setValueNotifyingHost (0.0f);
    // Arms learn for macro slot 0. The test expects controller 1 to be learnt rather than
    // controller 64, which comes first, and the target to return to -1 afterwards.
    processor.midiLearnTarget = 0;

    rig.block ({ { 0, cc (64, 10) }, { 5, cc (1, 0) }, { 9, cc (1, 127) } });

    EXPECT_EQ (processor.macroCC[0].load(), 1);
    EXPECT_EQ (processor.midiLearnTarget.load(), -1);
    EXPECT_FLOAT_EQ (processor.bank.snapshots[0][(size_t) vx::fields::indexOf ("macro.repeat")].load(), 100.0f)
        << "the message after the learn already acts as the mapped control";
    EXPECT_TRUE (processor.mappingsSaveRequested.load()) << "the audio thread only raises the request";
    EXPECT_FALSE (processor.getMappingsFile().exists());

    // Runs the message-thread side directly: it writes the mappings file and passes the new value
    // to the host parameter, which then reads as normalised 1.0.
    processor.handleAsyncUpdate();
    EXPECT_TRUE (processor.getMappingsFile().existsAsFile());
    EXPECT_FLOAT_EQ (processor.apvts.getParameter ("macro.repeat")->getValue(), 1.0f) << "and the host is told";
}

TEST (ProcessorMidiControl, MappedBankControlsSwitchBanksFromTheMessageThread)
{
    ClockRig rig;
    auto& processor = *rig.processor;
    // Slots 8 and 9 of macroCC act as bank keys; a controller at 127 on slot 9's number requests
    // bank index 1.
    processor.macroCC[9] = 20; // BANK 2
    processor.macroCC[8] = 21; // BANK 1

    rig.block ({ { 100, cc (20, 127) } });
    EXPECT_EQ (processor.bank.activeBank.load(), 0) << "nothing switches on the audio thread";
    EXPECT_EQ (processor.pendingBankRequest.load(), 1);

    // The processor's own message-thread timer carries the switch out.
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;

    // Pumps the message loop in 10 ms slices for at most two seconds, until the processor's timer
    // has applied the switch.
    while (processor.bank.activeBank.load() != 1 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (processor.bank.activeBank.load(), 1);
    EXPECT_EQ (processor.pendingBankRequest.load(), -1);
    EXPECT_EQ (processor.engine.stopRequest.load(), -1) << "every voice is asked to stop";

    // The next block takes the stop; asking again for the bank that is active stops nothing.
    rig.block ({ { rig.now, cc (20, 0) } });
    // Events at rig.now fall on the first sample of the block. A request for bank 1 while bank 1
    // is active still goes through handleAsyncUpdate, but stops no voices.
    rig.block ({ { rig.now, cc (20, 100) } });
    EXPECT_EQ (processor.pendingBankRequest.load(), 1);
    processor.handleAsyncUpdate();
    EXPECT_EQ (processor.bank.activeBank.load(), 1);
    EXPECT_EQ (processor.engine.stopRequest.load(), GestureEngine::kNoStop);

    // Slot 8's controller switches back to bank index 0.
    rig.block ({ { rig.now, cc (21, 127) } });
    processor.handleAsyncUpdate();
    EXPECT_EQ (processor.bank.activeBank.load(), 0);
}

TEST (ProcessorMidiControl, SwitchBankClampsAndStopsOnlyOnAChange)
{
    ClockRig rig;
    auto& processor = *rig.processor;

    struct Case
    {
        int requested;
        int active;
        bool stops;
    };

    // Requests outside the bank range are clamped, 9 to 3 and -4 to 0; asking for 3 while 3 is
    // active stops nothing.
    for (const auto& c : { Case { 9, 3, true }, Case { 3, 3, false }, Case { -4, 0, true }, Case { 2, 2, true } })
    {
        processor.switchBank (c.requested);
        EXPECT_EQ (processor.bank.activeBank.load(), c.active) << c.requested;
        EXPECT_EQ (processor.engine.stopRequest.load() == -1, c.stops) << c.requested;
        // The block lets the engine take the stop request, so the next case starts without one.
        rig.block();
    }
}
