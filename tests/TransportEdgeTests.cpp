// The moments where a transport changes under the grids: a sequencer's Start after a pause and its Stop,
// and a host's bars after a change of time signature or a pickup.

#include "tests/support/GestureStarts.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace kelpwick::testing;

namespace
{
/** Every start the engine makes, at its absolute sample. */
struct StartSamples : GestureEngine::StartObserver
{
    void gestureStarted (int sampleInBlock, int) noexcept override { samples.push_back (blockStart + sampleInBlock); }

    long long blockStart = 0;
    std::vector<long long> samples;
};

/** Plays blocks of the prepared size up to end, telling the log where each block starts. */
void playUntil (PlayedProcessor& rig, StartSamples& log, long long end, const TimedMidi& events = {},
                const std::function<void()>& beforeEachBlock = {})
{
    while (rig.now < end)
    {
        if (beforeEachBlock)
            beforeEachBlock();

        log.blockStart = rig.now;
        rig.playBlock ((int) std::min ((long long) rig.maxBlock, end - rig.now), [] (long long) { return 0.25f; },
                       events);
    }
}

std::vector<long long> startsBetween (const std::vector<long long>& samples, long long from, long long to)
{
    std::vector<long long> inside;

    for (const auto sample : samples)
        if (sample >= from && sample < to)
            inside.push_back (sample);

    return inside;
}

//==============================================================================
/** A host at 120 BPM that reports where the bar of its position starts, as hosts with a tempo map do. */
struct BarReportingHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto bar = barOf (ppq);
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature { bar.numerator, 4 });
        info.setPpqPositionOfLastBarStart (bar.start);
        return info;
    }

    struct Bar
    {
        double start;
        int numerator;
    };

    std::function<Bar (double)> barOf;
    double ppq = 0.0;
};

constexpr double kRate = 48000.0;
constexpr double kSamplesPerBeat = 24000.0; // 120 BPM at 48 kHz

/** One bar of 4/4, then 3/4 from beat 4: bar lines at 0, 4, 7, 10, ... */
BarReportingHost::Bar fourThenThree (double ppq)
{
    if (ppq < 4.0)
        return { 0.0, 4 };

    return { 4.0 + 3.0 * std::floor ((ppq - 4.0) / 3.0), 3 };
}

/** 4/4 with a pickup of one beat: bar lines at 1, 5, 9, ... */
BarReportingHost::Bar pickupOfOneBeat (double ppq) { return { 1.0 + 4.0 * std::floor ((ppq - 1.0) / 4.0), 4 }; }

struct BarCase
{
    const char* name;
    std::function<BarReportingHost::Bar (double)> bars;
    std::vector<double> barLines; // the first few
};

std::vector<BarCase> barCases()
{
    return { { "4/4 then 3/4 from beat 4", fourThenThree, { 0.0, 4.0, 7.0, 10.0, 13.0 } },
             { "4/4 after a pickup of one beat", pickupOfOneBeat, { 1.0, 5.0, 9.0, 13.0 } } };
}

long long sampleOfBeat (double beat) { return (long long) (beat * kSamplesPerBeat); }

struct HostedRig
{
    explicit HostedRig (const BarCase& c)
    {
        host.barOf = c.bars;
        rig.processor.setPlayHead (&host);
        rig.processor.engine.startObserver = &log;
        giveEveryGestureOnlyADelaySend (rig.processor.bank);
    }

    ~HostedRig()
    {
        rig.processor.engine.startObserver = nullptr;
        rig.processor.setPlayHead (nullptr);
    }

    void playUntilBeat (double beat, const TimedMidi& events = {})
    {
        playUntil (rig, log, sampleOfBeat (beat), events, [this] { host.ppq = (double) rig.now / kSamplesPerBeat; });
    }

    PlayedProcessor rig { kRate, 512 };
    BarReportingHost host;
    StartSamples log;
};

juce::MidiMessage padNote (bool on)
{
    return on ? juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, 36);
}

/** Auto on, every Gesture only a delay send (cheap, and heard), and every start logged. */
void startAutoOnEveryLine (PlayedProcessor& rig, StartSamples& log, float gestureLength)
{
    rig.processor.engine.startObserver = &log;
    giveEveryGestureOnlyADelaySend (rig.processor.bank);
    rig.set ("global.triggerMode", 1.0f);
    rig.set ("global.gestureLength", gestureLength);
}
} // namespace

TEST (HostBars, AutoOnBarsStartsOnTheBarLinesTheHostReports)
{
    for (const auto& c : barCases())
    {
        HostedRig hosted (c);
        hosted.rig.set ("global.triggerMode", 1.0f);
        hosted.rig.set ("global.gestureLength", 4.0f); // 1 Bar
        hosted.playUntilBeat (c.barLines.back() + 0.5);

        std::vector<long long> expected;

        for (const auto line : c.barLines)
            expected.push_back (sampleOfBeat (line));

        EXPECT_EQ (hosted.log.samples, expected) << c.name;
    }
}

TEST (HostBars, APressQuantizedToBarsWaitsForTheNextBarLineTheHostReports)
{
    struct Press
    {
        const char* caseName;
        double at;
        double startsAt;
    };

    for (const auto& c : barCases())
    {
        for (const auto& press :
             { Press { "4/4 then 3/4 from beat 4", 4.5, 7.0 }, Press { "4/4 then 3/4 from beat 4", 7.25, 10.0 },
               Press { "4/4 after a pickup of one beat", 0.5, 1.0 },
               Press { "4/4 after a pickup of one beat", 2.5, 5.0 } })
        {
            if (std::string (press.caseName) != c.name)
                continue;

            HostedRig hosted (c);
            hosted.rig.set ("global.triggerMode", 0.0f);
            hosted.rig.set ("global.quantize", 6.0f); // 1 Bar
            hosted.rig.set ("global.gestureLength", 2.0f);
            hosted.playUntilBeat (press.startsAt + 1.0, { { sampleOfBeat (press.at), padNote (true) } });

            EXPECT_EQ (hosted.log.samples, std::vector<long long> { sampleOfBeat (press.startsAt) })
                << c.name << ", pressed at beat " << press.at;
        }
    }
}

TEST (HostBars, ALatchedHoldReleasedRunsOnToTheNextBarLineTheHostReports)
{
    struct Release
    {
        const char* caseName;
        double pressedAt;
        double releasedAt;
        double endsAt;
    };

    for (const auto& c : barCases())
    {
        for (const auto& release : { Release { "4/4 then 3/4 from beat 4", 4.25, 5.0, 7.0 },
                                     Release { "4/4 after a pickup of one beat", 2.0, 3.0, 5.0 } })
        {
            if (std::string (release.caseName) != c.name)
                continue;

            HostedRig hosted (c);
            hosted.rig.set ("global.triggerMode", 0.0f);
            hosted.rig.set ("global.quantize", 0.0f);
            hosted.rig.set ("global.gestureLength", 7.0f); // Hold
            hosted.rig.set ("global.latch", 1.0f);

            const TimedMidi notes { { sampleOfBeat (release.pressedAt), padNote (true) },
                                    { sampleOfBeat (release.releasedAt), padNote (false) } };
            const auto end = sampleOfBeat (release.endsAt);
            hosted.playUntilBeat (release.endsAt - 512.0 / kSamplesPerBeat, notes);
            ASSERT_EQ (hosted.rig.processor.engine.getActiveSlot(), 0) << c.name;
            EXPECT_EQ (hosted.rig.now + hosted.rig.processor.engine.getRemainingSamples(), end)
                << c.name << ": the latched Gesture ends on the bar line";

            hosted.playUntilBeat (release.endsAt + 0.1, notes);
            EXPECT_EQ (hosted.rig.processor.engine.getActiveSlot(), -1) << c.name;
        }
    }
}

TEST (HostBars, AGestureOfBarsStartedOnABarLineEndsOnTheBarLineTheHostPlacesLater)
{
    struct Case
    {
        float length;
        double pressedAt;
        double startsAt;
        double endsAt;
    };

    // 4/4 then 3/4 from beat 4: a bar from beat 4 ends at 7, two bars from beat 0 end at 7 too.
    for (const auto& c : { Case { 4.0f, 2.5, 4.0, 7.0 }, Case { 5.0f, 0.0, 0.0, 7.0 } })
    {
        HostedRig hosted (barCases().front());
        hosted.rig.set ("global.triggerMode", 0.0f);
        hosted.rig.set ("global.quantize", 6.0f); // 1 Bar
        hosted.rig.set ("global.gestureLength", c.length);
        hosted.playUntilBeat (c.endsAt - 512.0 / kSamplesPerBeat, { { sampleOfBeat (c.pressedAt), padNote (true) } });

        EXPECT_EQ (hosted.log.samples, std::vector<long long> { sampleOfBeat (c.startsAt) }) << c.length;
        ASSERT_EQ (hosted.rig.processor.engine.getActiveSlot(), 0) << c.length;
        EXPECT_EQ (hosted.rig.now + hosted.rig.processor.engine.getRemainingSamples(), sampleOfBeat (c.endsAt))
            << c.length;

        hosted.playUntilBeat (c.endsAt + 0.1);
        EXPECT_EQ (hosted.rig.processor.engine.getActiveSlot(), -1) << c.length;
    }
}

namespace
{
/** A host that plays at 120 BPM in 4/4 and says nothing of where. */
struct HostWithoutPosition : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (playing);
        return info;
    }

    bool playing = true;
};
} // namespace

TEST (HostTransport, AHostGivingATempoButNoPositionRunsTheGridOnWhileItPlaysAndHoldsItWhileStopped)
{
    // Auto on sixteenths (6,000 samples at 120 BPM and 48 kHz). The host plays from the first sample, stops
    // at 32,768 (beat 1.365...) and plays again from 40,960: the grid runs on from where it stood.
    for (const int blockSize : { 64, 512, 4096 })
    {
        PlayedProcessor rig (kRate, blockSize);
        HostWithoutPosition host;
        rig.processor.setPlayHead (&host);
        StartSamples log;
        startAutoOnEveryLine (rig, log, 0.0f); // 1/16

        playUntil (rig, log, 32768);
        host.playing = false;
        playUntil (rig, log, 40960);
        host.playing = true;
        playUntil (rig, log, 73728);
        rig.processor.engine.startObserver = nullptr;
        rig.processor.setPlayHead (nullptr);

        std::vector<long long> lines;

        for (long long line = 0; line < 32768; line += 6000)
            lines.push_back (line);

        for (auto beat = 1.5; 40960 + std::llround ((beat - 32768.0 / kSamplesPerBeat) * kSamplesPerBeat) < 73728;
             beat += 0.25)
            lines.push_back (40960 + std::llround ((beat - 32768.0 / kSamplesPerBeat) * kSamplesPerBeat));

        EXPECT_EQ (log.samples, lines) << "blocks of " << blockSize;
    }
}

//==============================================================================
namespace
{
/** A sequencer's Start with clock at 100 BPM (a tick every 1,200 samples at 48 kHz, the first 37 samples
    after the Start), and its Stop. */
void addRun (TimedMidi& events, long long startAt, long long stopAt, bool resumes = false)
{
    events.emplace_back (startAt, resumes ? juce::MidiMessage::midiContinue() : juce::MidiMessage::midiStart());

    for (auto tick = startAt + 37; tick < stopAt; tick += 1200)
        events.emplace_back (tick, juce::MidiMessage::midiClock());

    events.emplace_back (stopAt, juce::MidiMessage::midiStop());
}
} // namespace

/** The first sample of the block of `blockSize` in which a second has passed since the tick at `lastTick`:
    the block in which the MIDI clock is dropped. */
long long blockDroppingTheClock (long long lastTick, int blockSize)
{
    return (lastTick + (long long) kRate) / blockSize * blockSize;
}

TEST (MidiClockTransport, EachStartPlaysItsDownbeatAndAStoppedSequencersSilenceHandsTheGridBackAfterASecond)
{
    // No host play head, Auto on quarter notes: before the Start the internal clock plays; the sequencer
    // starts at 24,000, stops at 216,000 (its last tick, the 160th, at 214,837), stays silent for two and a
    // half seconds and starts again.
    PlayedProcessor rig (kRate, 512);
    StartSamples log;
    startAutoOnEveryLine (rig, log, 2.0f); // 1/4

    TimedMidi events;
    addRun (events, 24000, 216000);
    addRun (events, 336000, 480000);
    playUntil (rig, log, 480000, events);
    rig.processor.engine.startObserver = nullptr;

    const auto run = [] (long long downbeat, int beats)
    {
        std::vector<long long> lines;

        for (int beat = 0; beat < beats; ++beat)
            lines.push_back (downbeat + beat * 28800);

        return lines;
    };

    // The internal clock (120 BPM, 24,000 samples a beat) carries on from beat 159 / 24, where the stopped
    // sequencer stands.
    const auto dropped = blockDroppingTheClock (214837, 512);
    std::vector<long long> internalLines;

    for (double beat = 7.0; beat < 10.0; beat += 1.0)
        internalLines.push_back (dropped + std::llround ((beat - 159.0 / 24.0) * kSamplesPerBeat));

    EXPECT_EQ (startsBetween (log.samples, 24000, 216000), run (24037, 7)) << "the first tick is the downbeat";
    EXPECT_EQ (startsBetween (log.samples, 216000, dropped), std::vector<long long> {})
        << "stopped, nothing starts while the sequencer's clock is still in force";
    EXPECT_EQ (startsBetween (log.samples, dropped, 336000), internalLines)
        << "a second without a tick hands the grid to the internal clock";
    EXPECT_EQ (startsBetween (log.samples, 336000, 480000), run (336037, 5))
        << "a Start after a pause plays its downbeat at the tempo measured before";
}

TEST (MidiClockTransport, ContinueAfterAPauseResumesOnTheNextLineAndAClockThatVanishesFallsBack)
{
    PlayedProcessor rig (kRate, 512);
    StartSamples log;
    startAutoOnEveryLine (rig, log, 2.0f); // 1/4

    // Stopped after 486 ticks (beat 20.25 comes next), Continue after almost two seconds of silence: its
    // first tick plays beat 20.25, and the next line, beat 21, comes 18 ticks later.
    TimedMidi events;
    addRun (events, 0, 583200);
    addRun (events, 672000, 720000, true);
    events.pop_back(); // no Stop: the clock vanishes

    playUntil (rig, log, 720000 + 96000, events);
    rig.processor.engine.startObserver = nullptr;

    // Stopped after its tick at 582,037, the sequencer leads, standing, for a second; then the internal clock.
    const auto dropped = blockDroppingTheClock (582037, 512);
    EXPECT_EQ (startsBetween (log.samples, 583200, dropped), std::vector<long long> {});
    EXPECT_FALSE (startsBetween (log.samples, dropped, 672000).empty());
    const auto resumed = startsBetween (log.samples, 672000, 720000);
    ASSERT_FALSE (resumed.empty());
    EXPECT_EQ (resumed.front(), 672037 + 18 * 1200) << "Continue carries on from the tick after the last one";
    EXPECT_EQ (rig.processor.clockSource.load(), KelpwickProcessor::clockInternal)
        << "a clock that vanishes without Stop falls back after a second";
    EXPECT_FALSE (startsBetween (log.samples, 720000 + 48000, 720000 + 96000).empty())
        << "and the internal clock plays on";
}

TEST (MidiClockTransport, AStartWhoseFirstTickComesLateStillPlaysThatTickAsTheDownbeat)
{
    // A first run leaves a measured tempo, then the sequencer starts and sends its first tick only a second and
    // a half later (a count-in, a slow device): the clock fell back meanwhile, and the late tick is beat 0.
    PlayedProcessor rig (kRate, 512);
    StartSamples log;
    startAutoOnEveryLine (rig, log, 2.0f); // 1/4

    TimedMidi events;
    addRun (events, 0, 96000);
    events.emplace_back (200000, juce::MidiMessage::midiStart());
    const long long firstTick = 200000 + 72000;

    for (auto tick = firstTick; tick < 400000; tick += 1200)
        events.emplace_back (tick, juce::MidiMessage::midiClock());

    playUntil (rig, log, 400000, events);
    rig.processor.engine.startObserver = nullptr;

    std::vector<long long> lines;

    for (auto line = firstTick; line < 400000; line += 28800)
        lines.push_back (line);

    EXPECT_EQ (startsBetween (log.samples, firstTick, 400000), lines);
}

TEST (MidiClockTransport, NothingStartsInALargeBlockBeforeTheTickThatStartsTheClock)
{
    // Blocks of 8,192 samples; Auto on sixteenths (7,200 samples at 100 BPM). The sequencer, stopped, starts
    // again (or continues from beat 8 after a Song Position Pointer) and its first tick falls late in a block:
    // the lines the clock would have had before that tick are not played.
    for (const bool continues : { false, true })
    {
        PlayedProcessor rig (kRate, 8192);
        StartSamples log;
        startAutoOnEveryLine (rig, log, 0.0f); // 1/16

        TimedMidi events;
        addRun (events, 100, 96000);
        const long long resumeAt = 8192 * 20 + 100;
        const long long firstTick = 8192 * 21 - 200;

        if (continues)
            events.emplace_back (resumeAt - 50, juce::MidiMessage::songPositionPointer (32));

        events.emplace_back (resumeAt, continues ? juce::MidiMessage::midiContinue() : juce::MidiMessage::midiStart());

        for (auto tick = firstTick; tick < 300000; tick += 1200)
            events.emplace_back (tick, juce::MidiMessage::midiClock());

        playUntil (rig, log, 300000, events);
        rig.processor.engine.startObserver = nullptr;

        std::vector<long long> lines;

        for (auto line = firstTick; line < 300000; line += 7200)
            lines.push_back (line);

        // Stopped and silent, the sequencer hands the grid to the internal clock after a second; the block
        // holding its Start and first tick plays nothing before that tick.
        const auto dropped = blockDroppingTheClock (100 + 37 + 79 * 1200, 8192);
        EXPECT_EQ (startsBetween (log.samples, 96000, dropped), std::vector<long long> {});
        EXPECT_EQ (startsBetween (log.samples, 8192 * 20, 300000), lines) << (continues ? "Continue" : "Start");
    }
}

TEST (MidiClockTransport, AContinueAtAnotherTempoPlaysEachLineOnceOnItsTick)
{
    // The sequencer stops (after 125 ticks, or after 120: beat 5, a line of sixteenths, comes next), falls
    // silent, has its tempo changed meanwhile and continues. Its first tick plays at the tempo measured
    // before, 100 BPM, as nothing tells another yet; a line on the second tick (beat 5.25 after 125 ticks)
    // still waits for that tick, however slow it comes, and plays once, whatever the host's block size.
    struct Case
    {
        int ticksBefore;
        long long tickSamples; // after the Continue
    };

    for (const auto& c : { Case { 125, 4800 }, Case { 120, 4800 }, Case { 125, 750 }, Case { 120, 750 } })
    {
        for (const int blockSize : { 64, 512, 2048, 8192 })
        {
            PlayedProcessor rig (kRate, blockSize);
            StartSamples log;
            startAutoOnEveryLine (rig, log, 0.0f); // 1/16

            TimedMidi events;
            addRun (events, 0, 37 + (c.ticksBefore - 1) * 1200 + 100);
            const long long resumeAt = 200000;
            const long long end = resumeAt + 37 + 40 * c.tickSamples;
            events.emplace_back (resumeAt, juce::MidiMessage::midiContinue());

            std::vector<long long> lines;

            for (long long tick = 0; resumeAt + 37 + tick * c.tickSamples < end; ++tick)
            {
                events.emplace_back (resumeAt + 37 + tick * c.tickSamples, juce::MidiMessage::midiClock());

                if ((c.ticksBefore + tick) % 6 == 0)
                    lines.push_back (resumeAt + 37 + tick * c.tickSamples);
            }

            playUntil (rig, log, end, events);
            rig.processor.engine.startObserver = nullptr;

            EXPECT_EQ (startsBetween (log.samples, resumeAt, end), lines)
                << c.ticksBefore << " ticks before, " << c.tickSamples << " samples a tick after, blocks of "
                << blockSize;
        }
    }
}

TEST (MidiClockTransport, APressAfterAContinueAtAnotherTempoWaitsForTheTickOfItsLine)
{
    // As above, Auto off and presses quantized to sixteenths: a press made between the first tick after the
    // Continue and the second (early, or after the tempo measured before would have reached the second)
    // starts on the tick of the first line at or after it, however slow or fast the ticks now come.
    struct Case
    {
        int ticksBefore;
        long long tickSamples;
        long long pressAfterFirstTick;
    };

    const Case cases[] = { { 125, 4800, 100 }, { 125, 4800, 4700 }, { 120, 4800, 100 }, { 120, 4800, 4700 },
                           { 125, 750, 100 },  { 125, 750, 650 },   { 120, 750, 650 } };

    for (const auto& c : cases)
    {
        for (const int blockSize : { 64, 512, 2048, 8192 })
        {
            PlayedProcessor rig (kRate, blockSize);
            StartSamples log;
            rig.processor.engine.startObserver = &log;
            giveEveryGestureOnlyADelaySend (rig.processor.bank);
            rig.set ("global.triggerMode", 0.0f);
            rig.set ("global.quantize", 2.0f); // 1/16

            TimedMidi events;
            addRun (events, 0, 37 + (c.ticksBefore - 1) * 1200 + 100);
            const long long resumeAt = 200000;
            const long long firstTick = resumeAt + 37;
            const long long end = firstTick + 40 * c.tickSamples;
            events.emplace_back (resumeAt, juce::MidiMessage::midiContinue());
            long long line = -1;

            for (long long tick = 0; firstTick + tick * c.tickSamples < end; ++tick)
            {
                events.emplace_back (firstTick + tick * c.tickSamples, juce::MidiMessage::midiClock());

                if (tick > 0 && line < 0 && (c.ticksBefore + tick) % 6 == 0)
                    line = firstTick + tick * c.tickSamples;
            }

            const auto pressAt = firstTick + c.pressAfterFirstTick;
            events.emplace_back (pressAt, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100));
            std::stable_sort (events.begin(), events.end(),
                              [] (const auto& a, const auto& b) { return a.first < b.first; });

            playUntil (rig, log, end, events);
            rig.processor.engine.startObserver = nullptr;

            EXPECT_EQ (startsBetween (log.samples, resumeAt, end), std::vector<long long> { line })
                << c.ticksBefore << " ticks before, " << c.tickSamples << " samples a tick after, pressed "
                << c.pressAfterFirstTick << " after the first tick, blocks of " << blockSize;
        }
    }
}

TEST (MidiClockTransport, AStartsFirstTickPlaysTheDownbeatOnItsOwnSampleInLongBlocks)
{
    // A block of the host's holds the Start, its first tick and many ticks after: the clock is measured from
    // them within the block, and Auto on sixteenths (every sixth tick) must start on the first tick's own
    // sample, then once for every sixth tick. At the bounds of the tempo range the ticks of a steady clock
    // lie a sample either side of its interval, and each line plays within a sample of its tick. A fast
    // clock whose ticks jitter (every fourth tick late) sends some intervals too short to count towards its
    // tempo, which it measures slower than it runs: its later lines play off their ticks, its downbeat not.
    struct Case
    {
        const char* name;
        double rate;
        double bpm;
        long long lateTicksBy; // every fourth tick comes this much late
    };

    const Case cases[] = { { "400 BPM", 44100.0, 400.0, 0 },
                           { "20 BPM", 44100.0, 20.0, 0 },
                           { "390 BPM, jittering", 44100.0, 390.0, 9 },
                           { "395 BPM, jittering", 48000.0, 395.0, 7 } };

    for (const auto& c : cases)
    {
        for (const int blockSize : { 2048, 8192 })
        {
            PlayedProcessor rig (c.rate, blockSize);
            StartSamples log;
            startAutoOnEveryLine (rig, log, 0.0f); // 1/16

            // The Start and the first tick early in a block, so that the block holds many more ticks.
            const long long startAt = 10 * (long long) blockSize + 20;
            const long long firstTick = startAt + 30;
            const auto tickSamples = c.rate * 60.0 / (c.bpm * MidiClockSync::kTicksPerBeat);
            const long long end = firstTick + (long long) (3.0 * c.rate);

            TimedMidi events;
            events.emplace_back (startAt, juce::MidiMessage::midiStart());
            std::vector<long long> lines;

            for (long long tick = 0;; ++tick)
            {
                const auto at =
                    firstTick + std::llround ((double) tick * tickSamples) + (tick % 4 == 3 ? c.lateTicksBy : 0);

                if (at >= end)
                    break;

                events.emplace_back (at, juce::MidiMessage::midiClock());

                if (tick % 6 == 0)
                    lines.push_back (at);
            }

            playUntil (rig, log, end, events);
            rig.processor.engine.startObserver = nullptr;

            const auto starts = startsBetween (log.samples, 10 * (long long) blockSize, end);
            const auto where = std::string (c.name) + ", blocks of " + std::to_string (blockSize);
            ASSERT_FALSE (starts.empty()) << where;
            EXPECT_EQ (starts.front(), firstTick) << where << ": the downbeat";
            ASSERT_EQ (starts.size(), lines.size()) << where;

            if (c.lateTicksBy == 0)
            {
                for (size_t i = 1; i < lines.size(); ++i)
                    EXPECT_LE (std::abs (starts[i] - lines[i]), 1) << where << ", line " << i;
            }
        }
    }
}

namespace
{
/** A 4/4 host at 120 BPM whose bar start is whatever it is told to report. */
struct WrongBarStartHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPositionOfLastBarStart (barStart);
        return info;
    }

    double ppq = 0.0;
    double barStart = 0.0;
};
} // namespace

TEST (HostBars, ABarStartThatIsNoBarOfThePositionLeavesTheBarsOnWholeBarsFromBeatZero)
{
    // Not a number, infinite, or so far from the position that no sample can be told apart there: the bars
    // lie where a host that reports no bar start has them. Auto on bars, and a press quantized to a bar.
    const auto inf = std::numeric_limits<double>::infinity();

    for (const double barStart : { std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1.0e300, -1.0e300, 1.0e18 })
    {
        for (const bool autoOnBars : { true, false })
        {
            PlayedProcessor rig (kRate, 512);
            WrongBarStartHost host;
            host.barStart = barStart;
            rig.processor.setPlayHead (&host);
            StartSamples log;
            rig.processor.engine.startObserver = &log;
            giveEveryGestureOnlyADelaySend (rig.processor.bank);
            rig.set ("global.triggerMode", autoOnBars ? 1.0f : 0.0f);
            rig.set ("global.quantize", autoOnBars ? 0.0f : 6.0f); // 1 Bar
            rig.set ("global.gestureLength", autoOnBars ? 4.0f : 2.0f);

            const TimedMidi press { { sampleOfBeat (4.5), padNote (true) } };
            playUntil (rig, log, sampleOfBeat (13.0), autoOnBars ? TimedMidi {} : press,
                       [&] { host.ppq = (double) rig.now / kSamplesPerBeat; });
            rig.processor.engine.startObserver = nullptr;
            rig.processor.setPlayHead (nullptr);

            const auto expected =
                autoOnBars ? std::vector<long long> { 0, sampleOfBeat (4.0), sampleOfBeat (8.0), sampleOfBeat (12.0) }
                           : std::vector<long long> { sampleOfBeat (8.0) };
            EXPECT_EQ (log.samples, expected) << "bar start " << barStart << (autoOnBars ? ", Auto" : ", pressed");
        }
    }
}
