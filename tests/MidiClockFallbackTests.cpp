// What a sequencer or a controller sends over MIDI, byte by byte, against which clock leads: a sequencer's
// clock leads from its ticks, stopped or not, and a second without a tick hands the grid back to the
// internal clock, whose tempo the player sets again; Start, Continue or Stop without a tick never take it.

#include "tests/support/GestureStarts.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

using namespace kelpwick::testing;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;
constexpr long long kLength = 12 * 48000;
constexpr long long kTickSamples = 1200; // 100 BPM at 48 kHz
constexpr long long kSecond = 48000;

constexpr juce::uint8 kClock = 0xf8, kStart = 0xfa, kContinue = 0xfb, kStop = 0xfc;

struct Byte
{
    long long at;
    juce::uint8 status;
};

/** Ticks at 100 BPM from `first` up to (not including) `end`. */
void addTicks (std::vector<Byte>& bytes, long long first, long long end)
{
    for (auto at = first; at < end; at += kTickSamples)
        bytes.push_back ({ at, kClock });
}

struct Span
{
    long long from, to;

    bool holds (long long blockStart) const { return blockStart >= from && blockStart + kBlock <= to; }
};

/** A sequencer's run whose first tick plays beat 0 (or carries on at the given beat): Auto's lines on
    quarter notes fall on every 24th tick. */
struct Run
{
    long long firstTick, end;
};

struct Case
{
    const char* name;
    std::vector<Byte> bytes;
    long long playerActsAt; // the player sets "clock.bpm" to 90 and Auto on quarter notes
    std::vector<Span> midiLeads; // whole blocks in here follow the MIDI clock at 100 BPM
    std::vector<Span> internalLeads; // whole blocks in here follow the internal clock at its own tempo
    std::vector<Run> runs;
    std::optional<double> handedOverAt; // the beat the internal clock carries on from after the sequencer
    bool tapsAtTheEnd; // ten seconds in the player taps 75 BPM: the internal clock leads by then
};

std::vector<Case> cases()
{
    std::vector<Case> all;

    {
        // Start, two seconds of clock (80 ticks, the last at 95,837), Stop, silence.
        Case c { "sequencer stops after two seconds and falls silent", {}, 110000, {}, {}, {}, 79.0 / 24.0, true };
        c.bytes.push_back ({ 1000, kStart });
        addTicks (c.bytes, 1037, 97000);
        c.bytes.push_back ({ 97000, kStop });
        c.midiLeads = { { 1037 + 2 * kTickSamples, 95837 + kSecond } };
        c.internalLeads = { { 0, 1037 }, { 95837 + kSecond + kBlock, kLength } };
        all.push_back (c);
    }

    {
        Case c { "controller sends Start and Stop half a second later, never a tick", {}, 72480, {}, {}, {}, {}, true };
        c.bytes.push_back ({ 24000, kStart });
        c.bytes.push_back ({ 48000, kStop });
        c.internalLeads = { { 0, kLength } };
        all.push_back (c);
    }

    {
        Case c { "controller sends Continue and Stop, never a tick", {}, 72480, {}, {}, {}, {}, true };
        c.bytes.push_back ({ 24000, kContinue });
        c.bytes.push_back ({ 48000, kStop });
        c.internalLeads = { { 0, kLength } };
        all.push_back (c);
    }

    {
        Case c { "controller sends Start alone, never a tick", {}, 72480, {}, {}, {}, {}, true };
        c.bytes.push_back ({ 24000, kStart });
        c.internalLeads = { { 0, kLength } };
        all.push_back (c);
    }

    {
        // Clock all along; Stop after two seconds, Start again at five: nothing starts in between.
        Case c { "sequencer's clock goes on after Stop until Start", {}, 0, {}, {}, {}, {}, false };
        c.bytes.push_back ({ 1000, kStart });
        addTicks (c.bytes, 1037, kLength);
        c.bytes.push_back ({ 97000, kStop });
        c.bytes.push_back ({ 240000, kStart });
        std::stable_sort (c.bytes.begin(), c.bytes.end(), [] (auto& a, auto& b) { return a.at < b.at; });
        c.midiLeads = { { 1037 + 2 * kTickSamples, kLength } };
        c.internalLeads = { { 0, 1037 } };
        c.runs = { { 1037, 97000 }, { 241037, kLength } };
        all.push_back (c);
    }

    {
        // Stopped and silent, the sequencer starts again at five seconds, its first tick a second and a half
        // later: the internal clock leads meanwhile, and that tick is the downbeat.
        Case c { "sequencer's first tick after Start comes after the time-out", {}, 0, {}, {}, {}, 79.0 / 24.0, false };
        c.bytes.push_back ({ 1000, kStart });
        addTicks (c.bytes, 1037, 97000);
        c.bytes.push_back ({ 97000, kStop });
        c.bytes.push_back ({ 240000, kStart });
        addTicks (c.bytes, 312000, kLength);
        c.midiLeads = { { 1037 + 2 * kTickSamples, 95837 + kSecond }, { 312000 - 100, kLength } };
        c.internalLeads = { { 0, 1037 }, { 95837 + kSecond + kBlock, 312000 - kBlock } };
        c.runs = { { 1037, 97000 }, { 312000, kLength } };
        all.push_back (c);
    }

    {
        Case c { "sequencer's clock vanishes without Stop", {}, 0, {}, {}, {}, {}, true };
        c.bytes.push_back ({ 1000, kStart });
        addTicks (c.bytes, 1037, 97000);
        c.midiLeads = { { 1037 + 2 * kTickSamples, 95837 + kSecond } };
        c.internalLeads = { { 0, 1037 }, { 95837 + kSecond + kBlock, kLength } };
        c.runs = { { 1037, 95837 + kSecond } };
        all.push_back (c);
    }

    return all;
}

struct StartLog : GestureEngine::StartObserver
{
    void gestureStarted (int sampleInBlock, int) noexcept override { samples.push_back (blockStart + sampleInBlock); }

    long long blockStart = 0;
    std::vector<long long> samples;
};

/** Where the internal clock puts its lines: from the beat of the block it took over in, sample by sample
    since, and from each change of tempo on. */
struct InternalGrid
{
    long long fromSample = 0;
    double fromBeat = 0.0;
    double samplesPerBeat = 1.0;

    double beatAt (long long sample) const { return fromBeat + (double) (sample - fromSample) / samplesPerBeat; }

    void lines (long long blockStart, int n, std::vector<long long>& into) const
    {
        const auto start = beatAt (blockStart);

        for (auto line = std::ceil (start - 1.0e-6); line < start + (double) n / samplesPerBeat + 1.0; line += 1.0)
        {
            const auto at = blockStart + (long long) std::max (0.0, std::floor ((line - start) * samplesPerBeat + 0.5));

            if (at >= blockStart && at < blockStart + n)
                into.push_back (at);
        }
    }
};

std::string describe (const std::vector<long long>& samples)
{
    std::ostringstream text;

    for (const auto s : samples)
        text << s << " ";

    return text.str();
}
} // namespace

TEST (MidiClockFallback, TheSequencersTicksLeadAndASecondOfSilenceHandsTheGridToTheInternalClock)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        PlayedProcessor rig (kRate, kBlock);
        StartLog log;
        giveEveryGestureOnlyADelaySend (rig.processor.bank);
        rig.processor.engine.startObserver = &log;
        rig.set ("global.gestureLength", 2.0f); // 1/4

        TimedMidi events;

        for (const auto& byte : c.bytes)
            events.emplace_back (byte.at, juce::MidiMessage (byte.status, 0.0));

        const auto internalBpm = [&rig]
        { return (double) rig.processor.apvts.getRawParameterValue ("clock.bpm")->load(); };
        std::vector<long long> expected;
        std::optional<InternalGrid> grid;
        bool autoOn = false;
        const auto tapAt = 10 * kSecond;
        int wrongSource = 0, wrongTempo = 0;

        while (rig.now < kLength)
        {
            const auto blockStart = rig.now;

            if (! autoOn && blockStart >= c.playerActsAt)
            {
                rig.set ("clock.bpm", 90.0f);
                rig.set ("global.triggerMode", 1.0f);
                autoOn = true;
            }

            if (c.tapsAtTheEnd && blockStart >= tapAt && internalBpm() != 75.0)
                rig.set ("clock.bpm", 75.0f);

            log.blockStart = blockStart;
            rig.playBlock (
                kBlock, [] (long long) { return 0.25f; }, events);

            const auto source = rig.processor.clockSource.load();
            const auto shown = rig.processor.displayBpm.load();
            const auto ours = internalBpm();

            for (const auto& span : c.midiLeads)
                if (span.holds (blockStart) && (source != KelpwickProcessor::clockMidi || shown != 100.0)
                    && wrongSource++ < 3)
                    ADD_FAILURE() << "block at " << blockStart << ": source " << source << ", " << shown
                                  << " BPM where the sequencer's clock leads at 100";

            for (const auto& span : c.internalLeads)
                if (span.holds (blockStart) && (source != KelpwickProcessor::clockInternal || shown != ours)
                    && wrongTempo++ < 3)
                    ADD_FAILURE() << "block at " << blockStart << ": source " << source << ", " << shown
                                  << " BPM where the internal clock leads at " << ours;

            // The model's lines: the sequencer's runs, and the internal clock's wherever it leads.
            if (source == KelpwickProcessor::clockInternal)
            {
                const auto samplesPerBeat = 60.0 / ours * kRate;

                if (! grid)
                {
                    grid = InternalGrid { blockStart, rig.processor.tempoClock.ppqPosition, samplesPerBeat };

                    if (blockStart == 0)
                    {
                        EXPECT_EQ (grid->fromBeat, 0.0);
                    }
                    else if (c.handedOverAt)
                    {
                        EXPECT_EQ (grid->fromBeat, *c.handedOverAt)
                            << "the internal clock carries on where the stopped sequencer stands";
                    }
                }
                else if (grid->samplesPerBeat != samplesPerBeat)
                {
                    grid = InternalGrid { blockStart, grid->beatAt (blockStart), samplesPerBeat };
                }

                if (autoOn)
                    grid->lines (blockStart, kBlock, expected);
            }
            else
            {
                grid.reset();
            }

            if (autoOn)
                for (const auto& run : c.runs)
                    for (auto line = run.firstTick; line < run.end; line += 24 * kTickSamples)
                        if (line >= blockStart && line < blockStart + kBlock)
                            expected.push_back (line);
        }

        rig.processor.engine.startObserver = nullptr;

        EXPECT_EQ (log.samples, expected)
            << "started: " << describe (log.samples) << "\nexpected: " << describe (expected);

        if (c.tapsAtTheEnd)
        {
            EXPECT_EQ (rig.processor.clockSource.load(), KelpwickProcessor::clockInternal);
            EXPECT_EQ (rig.processor.displayBpm.load(), 75.0) << "the tapped tempo leads";

            const auto afterTap =
                std::count_if (log.samples.begin(), log.samples.end(), [&] (long long s) { return s >= tapAt; });
            EXPECT_GE (afterTap, 2) << "Auto plays on at the tapped tempo";
        }
    }
}
