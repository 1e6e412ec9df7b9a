#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace kelpwick::testing;

namespace
{
constexpr double kBpm = 120.0;
constexpr double kSeconds = 20.0;
constexpr int kMaxBlock = 2048;

/** A host transport that plays from beat 0 at the rig's sample count. */
struct PlayingHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (kBpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }

    double ppq = 0.0;
};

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

    PlayingHost host;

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
