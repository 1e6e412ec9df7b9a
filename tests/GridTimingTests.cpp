#include "tests/support/GestureStarts.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kelpwick::testing;

namespace
{
constexpr double kBpm = 120.0;
constexpr double kSeconds = 20.0;
constexpr int kMaxBlock = 2048;

enum class Source
{
    internal,
    host,
    midiClock
};

struct Pattern
{
    const char* name;
    std::function<int (int block, juce::Random&)> size;
};

/** Plays 20 s with Auto on a sixteenth-note Gesture length, or with pad presses quantized to sixteenth
    notes (one at the start of the first block from every 7919th sample on, which waits for the next
    line), and answers the samples on which a Gesture started: the voice that took a trigger has
    counted the samples since. pressSamples receives the presses' samples. */
std::vector<long long> triggerSamples (Source source, double rate, const Pattern& pattern, bool quantizedPresses,
                                       std::vector<long long>& pressSamples)
{
    PlayedProcessor rig (rate, kMaxBlock);
    rig.set ("global.triggerMode", quantizedPresses ? 0.0f : 1.0f);
    rig.set ("global.gestureLength", 0.0f); // a quarter of a beat
    rig.set ("global.quantize", 2.0f); // a sixteenth note
    rig.set ("clock.bpm", (float) kBpm);

    TestHost host;
    host.bpm = kBpm;

    if (source == Source::host)
        rig.processor.setPlayHead (&host);

    const auto total = (long long) (kSeconds * rate);
    TimedMidi events;

    if (source == Source::midiClock)
    {
        const auto tick = rate * 60.0 / (kBpm * 24.0);
        events.emplace_back (0, juce::MidiMessage::midiStart());

        for (long long k = 0; (double) k * tick < (double) total; ++k)
            events.emplace_back (std::llround ((double) k * tick), juce::MidiMessage::midiClock());
    }

    juce::Random random (20261213);
    std::vector<long long> starts;
    auto& engine = rig.processor.engine;

    long long nextPress = 3000;

    for (int block = 0; rig.now < total; ++block)
    {
        const auto n = (int) std::min ((long long) pattern.size (block, random), total - rig.now);
        host.ppq = (double) rig.now * kBpm / 60.0 / rate;

        if (quantizedPresses && rig.now >= nextPress)
        {
            rig.processor.engine.postUiEvent (0, true);
            pressSamples.push_back (rig.now);
            nextPress += 7919;
        }

        const auto before = engine.voices[0].triggerCount + engine.voices[1].triggerCount;
        rig.playBlock (
            n, [] (long long i) { return noiseAt (i); }, events);
        const auto after = engine.voices[0].triggerCount + engine.voices[1].triggerCount;

        if (after > before)
        {
            EXPECT_EQ (after - before, 1u) << "block " << block << " started more than one Gesture";
            starts.push_back (rig.now - engine.voices[(size_t) engine.currentVoice.load()].elapsed);
        }
    }

    return starts;
}
} // namespace

TEST (GridTiming, AutoAndQuantizedPressesStartOnTheGridLinesOwnSampleWhateverTheBlockSizes)
{
    const std::vector<Pattern> patterns {
        { "64", [] (int, juce::Random&) { return 64; } },
        { "512", [] (int, juce::Random&) { return 512; } },
        { "1024", [] (int, juce::Random&) { return 1024; } },
        { "512 and 64 in turn", [] (int block, juce::Random&) { return block % 2 == 0 ? 512 : 64; } },
        { "random 1 to 2048", [] (int, juce::Random& random) { return 1 + random.nextInt (kMaxBlock); } },
    };

    struct Case
    {
        const char* name;
        Source source;
        double rate;
        long long tolerance;
    };

    // At 48 kHz the MIDI clock's ticks fall on whole samples (every 1000); at 44.1 kHz they are 918.75
    // apart and arrive rounded to a sample, so its grid itself is a sample off at times.
    const Case cases[] = {
        { "internal", Source::internal, 48000.0, 0 },
        { "host", Source::host, 48000.0, 0 },
        { "MIDI clock", Source::midiClock, 48000.0, 0 },
        { "MIDI clock at 44.1 kHz", Source::midiClock, 44100.0, 1 },
    };

    for (const auto& c : cases)
    {
        for (const auto& pattern : patterns)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", blocks " << pattern.name);
            const auto lineSamples = c.rate * 60.0 / kBpm * 0.25;
            std::vector<long long> presses;
            const auto starts = triggerSamples (c.source, c.rate, pattern, false, presses);
            const auto lines = (int) std::floor ((kSeconds * c.rate - 1.0) / lineSamples) + 1;

            ASSERT_EQ ((int) starts.size(), lines) << "Auto";

            for (int k = 0; k < lines; ++k)
                ASSERT_NEAR ((double) starts[(size_t) k], std::round (k * lineSamples), (double) c.tolerance)
                    << "Auto, grid line " << k;

            // Each press starts its Gesture on the first line at or after it (none falls in the first
            // 3000 samples, before the MIDI clock has a tempo).
            const auto quantized = triggerSamples (c.source, c.rate, pattern, true, presses);
            ASSERT_EQ (quantized.size(), presses.size()) << "quantized presses";

            for (size_t p = 0; p < presses.size(); ++p)
            {
                const auto line = std::ceil ((double) presses[p] / lineSamples - 1.0e-9) * lineSamples;
                ASSERT_NEAR ((double) quantized[p], std::round (line), (double) c.tolerance)
                    << "press at " << presses[p];
            }
        }
    }
}

namespace
{
/** The internal clock at 120 BPM and 48 kHz in 512-sample blocks, playing noise. */
struct InternalClockRig
{
    static constexpr double kSamplesPerBeat = 24000.0;

    InternalClockRig()
    {
        giveEveryGestureOnlyADelaySend (rig.processor.bank);
        rig.set ("clock.bpm", 120.0f);
        rig.set ("global.quantize", 0.0f);
    }

    void playUntilBeat (double beat)
    {
        while ((double) rig.now < beat * kSamplesPerBeat)
            rig.playBlock (512, [] (long long i) { return noiseAt (i); });
    }

    /** Plays until a Gesture starts; answers its beat (or -1 after 8 beats without one). */
    double nextStartBeat()
    {
        const auto until = rig.now + (long long) (8 * kSamplesPerBeat);

        while (rig.now < until)
        {
            const auto before = GestureStarts::triggersSoFar (rig.processor.engine);
            rig.playBlock (512, [] (long long i) { return noiseAt (i); });
            const auto starts = GestureStarts::of (rig.processor.engine, rig.now, before);

            if (starts.count > 0)
                return (double) starts.latest / kSamplesPerBeat;
        }

        return -1.0;
    }

    PlayedProcessor rig { 48000.0, 512 };
};
} // namespace

TEST (GridTiming, AGridChangedLiveStartsOnTheFirstLineOfTheNewGrid)
{
    // Lengths and quantize grids by index: 0 "1/16", 4 "1 Bar"; quantize 1 "1/32", 6 "1 Bar".
    struct Case
    {
        const char* name;
        std::function<void (InternalClockRig&)> play;
        double expectedBeat;
    };

    const auto autoSwitchedAt = [] (float fromLength, float toLength, double beat)
    {
        return [=] (InternalClockRig& r)
        {
            r.rig.set ("global.triggerMode", 1.0f);
            r.rig.set ("global.gestureLength", fromLength);
            r.playUntilBeat (beat);
            r.rig.set ("global.gestureLength", toLength);
        };
    };

    const auto pressAfterAFinePress = [] (double beat)
    {
        return [=] (InternalClockRig& r)
        {
            r.rig.set ("global.gestureLength", 4.0f);
            r.rig.set ("global.quantize", 1.0f);
            r.playUntilBeat (5.99); // the block holding beat 6
            r.rig.processor.engine.postUiEvent (0, true);
            ASSERT_EQ (r.nextStartBeat(), 6.0);

            r.rig.set ("global.quantize", 6.0f);
            r.playUntilBeat (beat);
            r.rig.processor.engine.postUiEvent (1, true);
        };
    };

    const Case cases[] = {
        { "Auto 1/16, then 1 Bar at beat 6.6", autoSwitchedAt (0.0f, 4.0f, 6.6), 8.0 },
        { "Auto 1 Bar, then 1/16 at beat 6.6", autoSwitchedAt (4.0f, 0.0f, 6.6), 6.75 },
        { "a press quantized to 1/32 at beat 6, then one to 1 Bar at beat 6.1", pressAfterAFinePress (6.1), 8.0 },
        { "a press quantized to 1/32 at beat 6, then one to 1 Bar at beat 7", pressAfterAFinePress (7.0), 8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InternalClockRig r;
        c.play (r);
        EXPECT_DOUBLE_EQ (r.nextStartBeat(), c.expectedBeat);
    }
}

TEST (GridTiming, AutoStartsOnEveryLineOfABlockThatHoldsSeveral)
{
    // Four seconds of Auto on sixteenth notes in blocks longer than a sixteenth note; a block that holds
    // several lines must start a Gesture on each, on its own sample.
    struct Case
    {
        const char* name;
        double rate;
        int block;
        double bpm;
        bool fromHost;
    };

    const Case cases[] = {
        { "44.1 kHz, 8192-sample blocks, 120 BPM", 44100.0, 8192, 120.0, false },
        { "22.05 kHz, 2048-sample blocks, 240 BPM", 22050.0, 2048, 240.0, false },
        { "48 kHz, 8192-sample blocks, a host at 999 BPM", 48000.0, 8192, 999.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayedProcessor rig (c.rate, c.block);
        giveEveryGestureOnlyADelaySend (rig.processor.bank);
        rig.set ("global.triggerMode", 1.0f);
        rig.set ("global.gestureLength", 0.0f);
        rig.set ("clock.bpm", (float) c.bpm);

        TestHost host;
        host.numerator = 0;

        host.bpm = c.bpm;

        if (c.fromHost)
            rig.processor.setPlayHead (&host);

        const auto lineSamples = 0.25 * 60.0 / c.bpm * c.rate;
        const auto total = (long long) (4.0 * c.rate);
        int started = 0;

        while (rig.now < total)
        {
            host.ppq = (double) rig.now / (60.0 / c.bpm * c.rate);
            const auto before = GestureStarts::triggersSoFar (rig.processor.engine);
            const auto blockStart = rig.now;
            rig.playBlock (c.block, [] (long long i) { return noiseAt (i); });

            const auto firstLine = (long long) std::ceil ((double) blockStart / lineSamples - 1.0e-9);
            std::vector<long long> lines;

            for (auto k = firstLine; std::llround ((double) k * lineSamples) < rig.now; ++k)
                if (std::llround ((double) k * lineSamples) >= blockStart)
                    lines.push_back (std::llround ((double) k * lineSamples));

            const auto starts = GestureStarts::of (rig.processor.engine, rig.now, before);
            ASSERT_EQ (starts.count, (int) lines.size()) << "block from " << blockStart;

            if (! lines.empty())
            {
                EXPECT_NEAR ((double) starts.latest, (double) lines.back(), 1.0) << "block from " << blockStart;
            }

            if (lines.size() > 1)
            {
                EXPECT_NEAR ((double) starts.beforeLatest, (double) lines[lines.size() - 2], 1.0)
                    << "block from " << blockStart;
            }

            started += starts.count;
        }

        EXPECT_EQ (started, (int) std::ceil ((double) rig.now / lineSamples - 1.0e-9));
    }
}

TEST (GridTiming, ALineBetweenTwoBlocksAtDifferentTempiStartsOnce)
{
    // A host at 120 BPM (24,000 samples a beat at 48 kHz) plays blocks of 500 samples; the block from
    // 95,500 ends a fraction of a sample after beat 4, and the host's next block comes at another tempo.
    // Beat 4 lies 0.3 samples before that block's end, and so rounds to the next block's first sample; at
    // 30 BPM the next block's first sample lies more than half a sample past it. Lying 0.7 samples before
    // the end, it rounds to the block's last sample, and at 480 BPM the next block's first sample lies less
    // than half a sample past it. Either way Auto on quarter notes, and a press quantized to them made in
    // that block, start once on the sample the line rounds to.
    struct Case
    {
        const char* name;
        double samplesBeforeTheEnd;
        double nextBpm;
        long long expected;
    };

    const Case cases[] = { { "0.3 samples before the end, then 30 BPM", 0.3, 30.0, 96000 },
                           { "0.7 samples before the end, then 30 BPM", 0.7, 30.0, 95999 },
                           { "0.3 samples before the end, then 480 BPM", 0.3, 480.0, 96000 },
                           { "0.7 samples before the end, then 480 BPM", 0.7, 480.0, 95999 } };

    struct StartLog : GestureEngine::StartObserver
    {
        void gestureStarted (int sampleInBlock, int) noexcept override
        {
            samples.push_back (blockStart + sampleInBlock);
        }

        long long blockStart = 0;
        std::vector<long long> samples;
    };

    for (const auto& c : cases)
    {
        for (const bool autoOn : { true, false })
        {
            SCOPED_TRACE (std::string (c.name) + (autoOn ? ", Auto" : ", a quantized press"));
            PlayedProcessor rig (48000.0, 512);
            StartLog log;
            giveEveryGestureOnlyADelaySend (rig.processor.bank);
            rig.processor.engine.startObserver = &log;
            rig.set ("global.triggerMode", autoOn ? 1.0f : 0.0f);
            rig.set ("global.gestureLength", 2.0f); // 1/4
            rig.set ("global.quantize", 4.0f); // 1/4

            TestHost host;
            host.bpm = 120.0;
            host.ppq = c.samplesBeforeTheEnd / 24000.0;
            rig.processor.setPlayHead (&host);

            const auto play = [&] (int n)
            {
                log.blockStart = rig.now;
                rig.playBlock (n, [] (long long) { return 0.25f; });
                host.advance (n, 48000.0);
            };

            while (rig.now < 95500)
                play (500);

            if (! autoOn)
                rig.processor.engine.postUiEvent (0, true);

            play (500);
            host.bpm = c.nextBpm;

            while (rig.now < 100000)
                play (500);

            rig.processor.setPlayHead (nullptr);
            rig.processor.engine.startObserver = nullptr;

            std::vector<long long> around;

            for (const auto sample : log.samples)
                if (sample >= 95500 && sample < 100000)
                    around.push_back (sample);

            EXPECT_EQ (around, std::vector<long long> { c.expected });
        }
    }
}
