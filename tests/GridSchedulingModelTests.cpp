// Random sessions of tempo sources, tempi, lengths, quantize grids, Auto, presses and releases in blocks of
// 1 to 8192 samples, played through the processor and checked block by block against a small model of
// the grids: every Gesture starts on a line of the grid in force in its block (or at once where nothing
// is quantized), Auto starts on every line of its grid and on none twice, and a quantized press starts
// on the first line of its grid at or after the press.
//
// A session is reproducible from its seed, which every failure prints; KELPWICK_GRID_SEED=<seed> runs
// that one session alone.

#include "tests/support/GestureStarts.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace kelpwick::testing;

namespace
{
constexpr int kMaxBlock = 8192;
constexpr int kBlocksPerSession = 1500;
constexpr int kHoldLength = 7;

/** The clock of one block as the model works it out from the sources. */
struct BlockClock
{
    double start = 0.0;
    double samplesPerBeat = 1.0;
    bool playing = false;
    double beatsPerBar = 4.0;
    int numSamples = 0;
};

/** Samples of the block on which the lines of a grid start, from fromSample on: a line starts on the
    sample it rounds to (a half rounding up), or on fromSample when it lies less than a millionth of a
    grid step before the earliest position that rounds there. */
std::vector<int> lineSamples (const BlockClock& clock, double grid, int fromSample, bool firstOnly)
{
    std::vector<int> samples;
    const auto from = clock.start + ((double) fromSample - 0.5) / clock.samplesPerBeat;

    for (auto k = std::floor (from / grid) - 2.0;; k += 1.0)
    {
        const auto line = k * grid;
        const auto rounded = std::floor ((line - clock.start) * clock.samplesPerBeat + 0.5);

        if (rounded < (double) fromSample && line < from - 0.000001 * grid)
            continue;

        const auto sample = std::max ((double) fromSample, rounded);

        if (sample >= (double) clock.numSamples)
            break;

        samples.push_back ((int) sample);

        if (firstOnly)
            break;
    }

    return samples;
}

double quantizeGridBeats (int index, double bar)
{
    const double grids[] = { 0.0, 0.125, 0.25, 0.5, 1.0, 2.0, bar };
    return grids[index];
}

double lengthGridBeats (int index, double bar)
{
    const double grids[] = { 0.25, 0.5, 1.0, 2.0, bar, 2.0 * bar, 4.0 * bar };
    return index < kHoldLength ? grids[index] : 0.0;
}

struct Press
{
    int sample;
    int slot;
    bool on;
};

/** What the model expects a block to start: samples in order and the slot each plays. */
struct Start
{
    int sample;
    int slot;
};

/** The grids' rules, applied to one block: the presses in it (in the order the engine gathers them,
    pad events at sample 0 first, then notes by position) and a press still waiting from earlier. */
struct GridModel
{
    std::optional<int> waitingSlot;

    std::vector<Start> block (const BlockClock& clock, const std::vector<Press>& presses, int quantize, int length,
                              bool autoOn, int selectedSlot)
    {
        std::vector<Start> starts;
        const auto grid = quantizeGridBeats (quantize, clock.beatsPerBar);
        const bool quantizing = grid > 0.0 && clock.playing;

        const auto firstLineFrom = [&] (int sample)
        {
            const auto lines = lineSamples (clock, grid, sample, true);
            return lines.empty() ? clock.numSamples : lines.front();
        };

        auto waitingStarts = waitingSlot ? (quantizing ? firstLineFrom (0) : 0) : clock.numSamples;

        for (const auto& press : presses)
        {
            const bool atOnce = press.on && ! quantizing;

            if (waitingSlot && (waitingStarts < press.sample || (atOnce && waitingStarts == press.sample)))
            {
                starts.push_back ({ waitingStarts, *waitingSlot });
                waitingSlot.reset();
            }

            if (atOnce)
            {
                starts.push_back ({ press.sample, press.slot });
            }
            else if (press.on)
            {
                waitingSlot = press.slot;
                waitingStarts = firstLineFrom (press.sample);
            }
            else if (length == kHoldLength && waitingSlot == press.slot)
            {
                waitingSlot.reset();
            }
        }

        if (waitingSlot && waitingStarts < clock.numSamples)
        {
            starts.push_back ({ waitingStarts, *waitingSlot });
            waitingSlot.reset();
        }

        const auto autoGrid = lengthGridBeats (length, clock.beatsPerBar);

        if (autoOn && clock.playing && autoGrid > 0.0)
            for (const auto sample : lineSamples (clock, autoGrid, 0, false))
                starts.push_back ({ sample, selectedSlot });

        // Auto's starts come last among those on one sample, and of starts on one sample only the last plays.
        std::stable_sort (starts.begin(), starts.end(),
                          [] (const Start& a, const Start& b) { return a.sample < b.sample; });
        std::vector<Start> heard;

        for (const auto& start : starts)
        {
            if (! heard.empty() && heard.back().sample == start.sample)
                heard.back() = start;
            else
                heard.push_back (start);
        }

        return heard;
    }
};

/** The processor's clock for the coming block, from the host when it is there, else from the internal
    tempo, which carries on from whatever position the clock was last given. */
struct ClockSources
{
    BlockClock next (const TestHost& host, double internalBpm, double rate, int numSamples)
    {
        BlockClock clock;
        clock.numSamples = numSamples;

        if (host.present)
        {
            bpm = host.bpm;
            position = host.ppq;
            numerator = host.numerator;
            denominator = host.denominator;
            clock.playing = host.playing;
            internalRan = false;
        }
        else
        {
            bpm = internalBpm;

            if (internalRan)
                position = internalNext;

            clock.playing = true;
            internalNext = position + (double) numSamples / (60.0 / bpm * rate);
            internalRan = true;
        }

        clock.start = position;
        clock.samplesPerBeat = 60.0 / bpm * rate;
        clock.beatsPerBar = (double) numerator * 4.0 / (double) denominator;
        return clock;
    }

    double bpm = 120.0;
    double position = 0.0;
    int numerator = 4;
    int denominator = 4;
    bool internalRan = false;
    double internalNext = 0.0;
};

int blockSize (juce::Random& random)
{
    // Spread evenly over the orders of magnitude: single samples as often as whole host buffers.
    return std::clamp ((int) std::exp (random.nextDouble() * std::log ((double) kMaxBlock + 1.0)), 1, kMaxBlock);
}

/** Plays one session; answers a description of the first block that differs from the model, or nothing. */
std::optional<std::string> playSession (juce::int64 seed)
{
    juce::Random random (seed);
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0 };
    const auto rate = rates[random.nextInt (4)];

    PlayedProcessor rig (rate, kMaxBlock);
    auto& processor = rig.processor;
    auto& engine = processor.engine;
    giveEveryGestureOnlyADelaySend (processor.bank);

    TestHost host;
    host.present = false; // the internal clock leads until the host takes over
    processor.setPlayHead (&host);

    int quantize = 2, length = 0, selectedSlot = 0;
    bool autoOn = true;
    float internalBpm = 120.0f;
    rig.set ("global.triggerMode", 1.0f);
    rig.set ("global.gestureLength", (float) length);
    rig.set ("global.quantize", (float) quantize);
    rig.set ("clock.bpm", internalBpm);

    GridModel model;
    ClockSources sources;
    double lastBlockBeats = 0.0; // how far the clock moved in the last block
    std::ostringstream history;

    for (int b = 0; b < kBlocksPerSession; ++b)
    {
        const auto n = blockSize (random);
        std::vector<Press> presses;
        TimedMidi notes;
        history.str ({});

        // The sources move by whole beats or more when they jump, so a jump is never mistaken for the
        // jitter of a clock that runs on.
        if (random.nextInt (100) < 3)
        {
            if (! host.present)
            {
                host.present = true;
                host.ppq = sources.internalNext + (random.nextBool() ? 0.0 : 1.0 + random.nextDouble() * 16.0);
                history << "host takes over at beat " << host.ppq << "; ";
            }
            else if (! host.playing || lastBlockBeats > 0.1)
            {
                host.present = false;
                history << "internal clock takes over; ";
            }
        }

        if (random.nextInt (100) < 3)
        {
            host.bpm = 30.0 + random.nextDouble() * 969.0;
            rig.set ("clock.bpm", 40.0f + random.nextFloat() * 200.0f);
            internalBpm = processor.apvts.getRawParameterValue ("clock.bpm")->load();
            history << "tempo " << host.bpm << " (host), " << internalBpm << " (internal); ";
        }

        if (host.present && random.nextInt (100) < 2)
        {
            const auto jump = 1.0 + random.nextDouble() * 16.0;
            host.ppq += random.nextBool() && host.ppq >= jump ? -jump : jump;
            history << "host relocates to beat " << host.ppq << "; ";
        }

        if (host.present && random.nextInt (100) < 2)
        {
            host.playing = ! host.playing;
            history << (host.playing ? "host plays; " : "host stops; ");
        }

        if (random.nextInt (100) < 1)
        {
            const int signatures[][2] = { { 4, 4 }, { 3, 4 }, { 6, 8 }, { 7, 8 }, { 5, 4 } };
            const auto& signature = signatures[random.nextInt (5)];
            host.numerator = signature[0];
            host.denominator = signature[1];
            history << "time signature " << host.numerator << "/" << host.denominator << "; ";
        }

        if (random.nextInt (100) < 4)
        {
            length = random.nextInt (8);
            rig.set ("global.gestureLength", (float) length);
            history << "length " << length << "; ";
        }

        if (random.nextInt (100) < 4)
        {
            quantize = random.nextInt (7);
            rig.set ("global.quantize", (float) quantize);
            history << "quantize " << quantize << "; ";
        }

        if (random.nextInt (100) < 3)
        {
            autoOn = ! autoOn;
            rig.set ("global.triggerMode", autoOn ? 1.0f : 0.0f);
            history << "Auto " << (autoOn ? "on" : "off") << "; ";
        }

        if (random.nextInt (100) < 3)
        {
            selectedSlot = random.nextInt (16);
            processor.bank.selectedSlot.store (selectedSlot);
            history << "selected slot " << selectedSlot << "; ";
        }

        // Pad events first (they arrive at the block's first sample), then notes by position.
        for (const auto chance : { 12, 4 })
        {
            if (random.nextInt (100) < chance)
            {
                const Press press { 0, random.nextInt (16), chance == 12 };
                engine.postUiEvent (press.slot, press.on);
                presses.push_back (press);
                history << "pad " << press.slot << (press.on ? " pressed" : " released") << "; ";
            }
        }

        std::vector<Press> notePresses;

        for (const auto chance : { 12, 4 })
        {
            if (random.nextInt (100) < chance)
            {
                const Press press { random.nextInt (n), random.nextInt (16), chance == 12 };
                notePresses.push_back (press);
                const auto message = press.on ? juce::MidiMessage::noteOn (1, 36 + press.slot, (juce::uint8) 100)
                                              : juce::MidiMessage::noteOff (1, 36 + press.slot);
                notes.emplace_back (rig.now + press.sample, message);
                history << "note of pad " << press.slot << (press.on ? " on" : " off") << " at " << press.sample
                        << "; ";
            }
        }

        std::stable_sort (notePresses.begin(), notePresses.end(),
                          [] (const Press& a, const Press& c) { return a.sample < c.sample; });
        std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& c) { return a.first < c.first; });
        presses.insert (presses.end(), notePresses.begin(), notePresses.end());

        const auto clock = sources.next (host, internalBpm, rate, n);
        const auto expected = model.block (clock, presses, quantize, length, autoOn, selectedSlot);

        const auto before = GestureStarts::triggersSoFar (engine);
        const auto blockStart = rig.now;
        rig.playBlock (
            n, [] (long long) { return 0.25f; }, notes);
        const auto seen = GestureStarts::of (engine, rig.now, before);

        lastBlockBeats = clock.playing ? (double) n / clock.samplesPerBeat : 0.0;

        if (host.present)
            host.advance (n, rate);

        std::ostringstream problem;
        const auto count = (int) expected.size();

        if (seen.count != count)
            problem << seen.count << " starts instead of " << count;
        else if (count > 0 && seen.latest - blockStart != expected.back().sample)
            problem << "last start at " << seen.latest - blockStart << " instead of " << expected.back().sample;
        else if (count > 1 && seen.beforeLatest - blockStart != expected[(size_t) count - 2].sample)
            problem << "start before the last at " << seen.beforeLatest - blockStart << " instead of "
                    << expected[(size_t) count - 2].sample;
        else if (count > 0 && engine.getActiveSlot() >= 0 && engine.getActiveSlot() != expected.back().slot)
            problem << "slot " << engine.getActiveSlot() << " plays instead of " << expected.back().slot;

        if (problem.str().empty())
            continue;

        std::ostringstream report;
        report.precision (12);
        report << "seed " << seed << ", " << rate << " Hz, block " << b << " of " << n << " samples from beat "
               << clock.start << " (" << clock.samplesPerBeat << " samples a beat, "
               << (clock.playing ? "playing" : "stopped") << ", " << (host.present ? "host" : "internal")
               << " clock), quantize " << quantize << ", length " << length << ", Auto " << (autoOn ? "on" : "off")
               << ": " << problem.str() << ". Expected starts:";

        for (const auto& start : expected)
            report << " " << start.sample << " (slot " << start.slot << ")";

        report << ". Before the block: " << history.str();
        return report.str();
    }

    return std::nullopt;
}
} // namespace

TEST (GridSchedulingModel, RandomSessionsStartEveryGestureOnTheLineTheModelExpects)
{
    std::vector<juce::int64> seeds { 20240611, 7, 993, 31337 };

    if (const auto* chosen = std::getenv ("KELPWICK_GRID_SEED"))
        seeds = { (juce::int64) std::atoll (chosen) };

    for (const auto seed : seeds)
    {
        const auto problem = playSession (seed);
        EXPECT_FALSE (problem.has_value()) << problem.value_or ("");
    }
}
