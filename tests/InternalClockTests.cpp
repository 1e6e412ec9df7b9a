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
/** An exact internal clock: a beat where it last changed tempo or source, and whole samples since. The
    beat of a change is kept in extended precision, as exact as the changes before it made it. */
struct CountedPosition
{
    long double base = 0.0;
    long long samples = 0;
    double samplesPerBeat = 1.0;

    long double exactBeat() const { return base + (long double) samples / (long double) samplesPerBeat; }

    /** The beat, rounded once: what a clock that counts exactly reports. */
    double beat() const { return (double) exactBeat(); }

    void changeTempo (double newSamplesPerBeat)
    {
        base = exactBeat();
        samples = 0;
        samplesPerBeat = newSamplesPerBeat;
    }
};

double samplesPerBeatOf (double bpm, double rate) { return 60.0 / bpm * rate; }

/** Whether a position is the exact one as far as a double holds it: within the last bit. */
bool isThePosition (double position, double exact)
{
    return std::abs (position - exact) <= std::nextafter (std::abs (exact), HUGE_VAL) - std::abs (exact);
}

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

        if (! isThePosition (clock.ppqPosition, expected.beat()) || ! clock.playing)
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

/** Every start the engine makes, at its absolute sample. */
struct StartSamples : GestureEngine::StartObserver
{
    void gestureStarted (int sampleInBlock, int) noexcept override { samples.push_back (blockStart + sampleInBlock); }

    long long blockStart = 0;
    std::vector<long long> samples;
};

/** Sets Auto going on the grid of the "global.gestureLength" choice, every Gesture a delay send only,
    and has each start told to the log. */
void logAutoStarts (PlayedProcessor& rig, StartSamples& log, float gestureLength)
{
    giveEveryGestureOnlyADelaySend (rig.processor.bank);
    rig.processor.engine.startObserver = &log;
    rig.set ("global.triggerMode", 1.0f);
    rig.set ("global.gestureLength", gestureLength);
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
            EXPECT_TRUE (isThePosition (clock.ppqPosition, before))
                << step.name << ": the position carries on unmoved, " << clock.ppqPosition << " after " << before;
        }

        EXPECT_TRUE (isThePosition (clock.ppqPosition, expected.beat()))
            << step.name << ": " << clock.ppqPosition << " where the count gives " << expected.beat();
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

    StartSamples log;
    logAutoStarts (rig, log, 2.0f); // 1/4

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

TEST (InternalClock, ATempoAutomatedInEveryBlockKeepsAutoOnTheSampleCountForADay)
{
    // The tempo changes in every block: automation that steps between two neighbouring values, as a
    // controller's knob that sits between them does. Each change starts the count again from where the
    // clock stands, so the position is a sum of a million equal blocks after all, and those round alike.
    // The exact position is the samples played at each tempo over that tempo's samples of a beat.
    PlayedProcessor rig (48000.0, 64);
    const float tempi[] = { 127.37f, 127.38f };
    double samplesPerBeat[2];
    float parameterValue[2];

    for (int t = 0; t < 2; ++t)
    {
        rig.set ("clock.bpm", tempi[t]);
        parameterValue[t] = rig.processor.apvts.getRawParameterValue ("clock.bpm")->load();
        samplesPerBeat[t] = samplesPerBeatOf ((double) parameterValue[t], rig.rate);
    }

    ASSERT_NE (samplesPerBeat[0], samplesPerBeat[1]);

    long long playedAt[2] = { 0, 0 };
    const auto exactBeat = [&]
    { return (long double) playedAt[0] / samplesPerBeat[0] + (long double) playedAt[1] / samplesPerBeat[1]; };

    // The first block on the callback, then a day on the processor's own clock as the callback plays each
    // block on it (the audio itself would take minutes).
    rig.set ("clock.bpm", tempi[0]);
    rig.playBlock (64, [] (long long) { return 0.0f; });
    playedAt[0] += 64;
    double largestMiss = 0.0;

    for (long long block = 1; block < 24LL * 3600 * 48000 / 64; ++block)
    {
        const auto t = (int) (block % 2);
        auto& clock = rig.processor.tempoClock;
        clock.setTempo ((double) parameterValue[t]);
        clock.startInternalBlock (64);

        const auto off = ((long double) clock.ppqPosition - exactBeat()) * samplesPerBeat[t];

        if (std::abs ((double) off) > std::abs (largestMiss))
            largestMiss = (double) off;

        playedAt[t] += 64;
        rig.now += 64;
    }

    EXPECT_LT (std::abs (largestMiss), 1.0e-4) << largestMiss << " samples off the sample count within the day";

    StartSamples log;
    logAutoStarts (rig, log, 2.0f); // 1/4

    // Ten seconds of Auto through the callback, the automation going on; every beat line starts on the
    // sample it rounds to in the block that holds it.
    std::vector<long long> lines;

    for (auto block = rig.now / 64; rig.now < (24LL * 3600 + 10) * 48000; ++block)
    {
        const auto t = (int) (block % 2);
        rig.set ("clock.bpm", tempi[t]);
        const auto start = exactBeat();

        for (auto beat = std::ceil ((double) start - 1.0);; ++beat)
        {
            const auto sample = std::floor ((double) (((long double) beat - start) * samplesPerBeat[t]) + 0.5);

            if (sample >= 64.0)
                break;

            if (sample >= 0.0)
                lines.push_back (rig.now + (long long) sample);
        }

        log.blockStart = rig.now;
        rig.playBlock (64, [] (long long) { return 0.25f; });
        playedAt[t] += 64;
    }

    rig.processor.engine.startObserver = nullptr;

    ASSERT_GE (lines.size(), 20u);
    EXPECT_EQ (log.samples, lines) << "every start on the sample nearest its beat, counted from the first sample";
}

TEST (InternalClock, AfterALinkSessionCarriesOnFromWhereItsLastBlockEndedAndPlaysNoLineTwice)
{
    // The session is never switched on (it would go onto the network): the processor is only told that it
    // leads, and reads the session's own timeline at a committed tempo. Its beat for a block is the beat of
    // the block's first sample; once the session is left, the internal clock carries on from that block's
    // end. In blocks of 4096 a position that stepped back by a block would start that block's lines again.
    PlayedProcessor rig (48000.0, 4096);
    rig.set ("clock.bpm", 90.0f);
    auto& link = rig.processor.link;
    link.setTempo (150.0);

    StartSamples log;
    logAutoStarts (rig, log, 0.0f); // 1/16

    link.enabled.store (true);

    for (int block = 0; block < 4; ++block)
    {
        log.blockStart = rig.now;
        rig.playBlock (4096, [] (long long) { return 0.25f; });
    }

    link.enabled.store (false);
    ASSERT_EQ (rig.processor.clockSource.load(), KelpwickProcessor::clockLink);
    const auto& clock = rig.processor.tempoClock;
    const auto lastLinkBlockEnds = clock.ppqPosition + 4096.0 / clock.samplesPerBeat();
    const auto linkStarts = log.samples.size();

    log.blockStart = rig.now;
    rig.playBlock (4096, [] (long long) { return 0.25f; });
    rig.processor.engine.startObserver = nullptr;

    EXPECT_EQ (rig.processor.clockSource.load(), KelpwickProcessor::clockInternal);
    EXPECT_NEAR (clock.ppqPosition, lastLinkBlockEnds, 1.0e-9);

    // The internal clock's first block, 4096 samples at 90 BPM from where the session's block ended, holds
    // the lines after it, each on the sample it rounds to.
    const auto samplesPerBeat = 60.0 / 90.0 * 48000.0;
    std::vector<long long> lines;

    for (auto line = std::ceil (lastLinkBlockEnds * 4.0 - 1.0) / 4.0;; line += 0.25)
    {
        const auto sample = std::floor ((line - lastLinkBlockEnds) * samplesPerBeat + 0.5);

        if (sample >= 4096.0)
            break;

        if (sample >= 0.0)
            lines.push_back (rig.now - 4096 + (long long) sample);
    }

    EXPECT_EQ (std::vector<long long> (log.samples.begin() + (long) linkStarts, log.samples.end()), lines);
}
