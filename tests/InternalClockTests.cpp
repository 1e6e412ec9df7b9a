// The internal clock over sessions of hours and days: its position is the samples played since the last
// change of tempo or source, over the samples of a beat, at every block, and Auto keeps starting Gestures
// on the very samples of its lines however long the session has run.

#include "tests/support/GestureStarts.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using namespace kelpwick::testing;

namespace
{
/** An exact internal clock: a beat where it last changed tempo or source, and whole samples since. */
struct CountedPosition
{
    double base = 0.0;
    long long samples = 0;
    double samplesPerBeat = 1.0;

    double beat() const { return base + (double) samples / samplesPerBeat; }

    void changeTempo (double newSamplesPerBeat)
    {
        base = beat();
        samples = 0;
        samplesPerBeat = newSamplesPerBeat;
    }
};

double samplesPerBeatOf (double bpm, double rate) { return 60.0 / bpm * rate; }

/** Runs the clock for `blocks` blocks, the callback's way (the tempo handed in, then the block), and
    counts the blocks whose position is not the expected one, keeping the largest difference. */
long long runAndCountMisses (TempoClock& clock, CountedPosition& expected, long long blocks,
                             const std::function<int()>& nextBlockSize, double bpm, double& largestMiss)
{
    long long misses = 0;

    for (long long b = 0; b < blocks; ++b)
    {
        const auto n = nextBlockSize();
        clock.setTempo (bpm);
        clock.startInternalBlock (n);

        if (clock.ppqPosition != expected.beat() || ! clock.playing)
        {
            ++misses;
            const auto off = clock.ppqPosition - expected.beat();

            if (std::abs (off) > std::abs (largestMiss))
                largestMiss = off;
        }

        expected.samples += n;
    }

    return misses;
}
} // namespace

TEST (InternalClock, EveryBlockOfAWeekStartsOnItsSampleCountOverTheSamplesOfABeat)
{
    struct Case
    {
        const char* name;
        double rate;
        int blockSize; // 0: from 1 to 8192 at random
        double bpm;
        double hours;
    };

    const Case cases[] = {
        { "a week at 48 kHz in blocks of 4096", 48000.0, 4096, 127.37, 168.0 },
        { "a week at 96 kHz in blocks of every size", 96000.0, 0, 120.0, 168.0 },
        { "an hour at 96 kHz in blocks of 32", 96000.0, 32, 127.37, 1.0 },
        { "a day at 44.1 kHz in blocks of 8192, a tempo of 93.1", 44100.0, 8192, 93.1, 24.0 },
    };

    for (const auto& c : cases)
    {
        TempoClock clock;
        clock.prepare (c.rate);
        CountedPosition expected;
        expected.samplesPerBeat = samplesPerBeatOf (c.bpm, c.rate);

        juce::Random random (7);
        const std::function<int()> nextBlockSize = [&]
        { return c.blockSize > 0 ? c.blockSize : 1 + random.nextInt (8192); };

        const auto blocks = (long long) (c.hours * 3600.0 * c.rate / (c.blockSize > 0 ? c.blockSize : 4096.5));
        double largestMiss = 0.0;
        const auto misses = runAndCountMisses (clock, expected, blocks, nextBlockSize, c.bpm, largestMiss);

        EXPECT_EQ (misses, 0) << c.name << ": blocks off their sample count, by up to "
                              << largestMiss * expected.samplesPerBeat << " samples";
    }
}

TEST (InternalClock, TempoAndSourceChangesCarryThePositionOnAndCountFromThere)
{
    // After days of play each change keeps the position where the clock stood, and from there the position
    // is again the samples since the change over the samples of a beat.
    constexpr double rate = 96000.0;
    TempoClock clock;
    clock.prepare (rate);
    CountedPosition expected;
    expected.samplesPerBeat = samplesPerBeatOf (120.0, rate);
    double largestMiss = 0.0;
    const auto blocks = [] (int size) { return std::function<int()> ([size] { return size; }); };

    ASSERT_EQ (runAndCountMisses (clock, expected, 3 * 24 * 3600 * 96000LL / 4096, blocks (4096), 120.0, largestMiss),
               0);

    struct Step
    {
        const char* name;
        std::function<void()> change; // what happens before the next block
        double bpm; // the internal tempo from then on
        bool staysInternal; // no other source came in between: the position carries on unmoved
    };

    const auto tapped = 127.37;
    const auto dragged = 61.5;

    const Step steps[] = {
        { "a tapped tempo", [&] { expected.changeTempo (samplesPerBeatOf (tapped, rate)); }, tapped, true },
        { "a dragged tempo", [&] { expected.changeTempo (samplesPerBeatOf (dragged, rate)); }, dragged, true },
        { "a playing host's block at beat 1e6 + 0.3",
          [&]
          {
              clock.update (140.0, 1.0e6 + 0.3, true, 0, 0, 333);
              expected.base = 1.0e6 + 0.3 + 333.0 / samplesPerBeatOf (140.0, rate);
              expected.samples = 0;
              expected.samplesPerBeat = samplesPerBeatOf (dragged, rate);
          },
          dragged, false },
        { "a stopped sequencer's block at beat 2e6 + 5/24",
          [&]
          {
              clock.update (100.0, 2.0e6 + 5.0 / 24.0, false, 0, 0, 4096);
              expected.base = 2.0e6 + 5.0 / 24.0;
              expected.samples = 0;
              expected.samplesPerBeat = samplesPerBeatOf (dragged, rate);
          },
          dragged, false },
        { "a new sample rate",
          [&]
          {
              clock.prepare (44100.0);
              expected.changeTempo (samplesPerBeatOf (dragged, 44100.0));
          },
          dragged, true },
    };

    for (const auto& step : steps)
    {
        // The block before the change ends where the next one would have started.
        const auto before = expected.beat();
        step.change();
        clock.setTempo (step.bpm);
        clock.startInternalBlock (4096);

        if (step.staysInternal)
        {
            EXPECT_EQ (clock.ppqPosition, before) << step.name << ": the position carries on unmoved";
        }

        EXPECT_EQ (clock.ppqPosition, expected.beat()) << step.name;
        expected.samples += 4096;

        EXPECT_EQ (
            runAndCountMisses (clock, expected, 24 * 3600 * 96000LL / 4096, blocks (4096), step.bpm, largestMiss), 0)
            << step.name << ": a day later, blocks off by up to " << largestMiss * expected.samplesPerBeat
            << " samples";
    }
}

TEST (InternalClock, AutoStartsOnTheSampleOfEveryLineAfterADayOfSmallBlocks)
{
    // 48 kHz in blocks of 64, 127.37 BPM: the tempo at which a clock that summed its blocks ran lines off
    // their samples after a day. The day is played on the processor's own clock as the callback plays each
    // block on it (the audio itself would take minutes); then Auto plays through the callback.
    PlayedProcessor rig (48000.0, 64);
    rig.set ("clock.bpm", 127.37f);
    const auto bpm = (double) rig.processor.apvts.getRawParameterValue ("clock.bpm")->load();
    const auto samplesPerBeat = samplesPerBeatOf (bpm, rig.rate);

    rig.playBlock (64, [] (long long) { return 0.0f; });

    for (long long played = 64; played < 24LL * 3600 * 48000; played += 64)
    {
        rig.processor.tempoClock.setTempo (bpm);
        rig.processor.tempoClock.startInternalBlock (64);
        rig.now += 64;
    }

    struct Log : GestureEngine::StartObserver
    {
        void gestureStarted (int sampleInBlock, int) noexcept override
        {
            samples.push_back (blockStart + sampleInBlock);
        }
        long long blockStart = 0;
        std::vector<long long> samples;
    } log;

    giveEveryGestureOnlyADelaySend (rig.processor.bank);
    rig.processor.engine.startObserver = &log;
    rig.set ("global.triggerMode", 1.0f);
    rig.set ("global.gestureLength", 2.0f); // 1/4

    const auto from = rig.now;

    while (rig.now < from + 10 * 48000)
    {
        log.blockStart = rig.now;
        rig.playBlock (64, [] (long long) { return 0.25f; });
    }

    rig.processor.engine.startObserver = nullptr;

    std::vector<long long> lines;

    for (auto beat = std::floor ((double) from / samplesPerBeat);; ++beat)
    {
        const auto line = (long long) std::floor (beat * samplesPerBeat + 0.5);

        if (line >= rig.now)
            break;

        if (line >= from)
            lines.push_back (line);
    }

    ASSERT_GE (lines.size(), 20u);
    EXPECT_EQ (log.samples, lines) << "every start on the sample nearest its beat, counted from the first sample";
}
