// Random sessions of clocks as hosts and sequencers send them, with tempi, time signatures, lengths,
// quantize grids, Auto, presses and releases in blocks of 1 to 8192 samples, played through the
// processor. Every Gesture the engine starts is checked against a small model that knows nothing of how
// the engine schedules: it takes the timeline the clock in force really follows (the host's true
// position, the sequencer's ticks, the bars of the host's tempo map), lists the lines of each grid on
// it, and says which Gestures start on which samples. Starts are compared one by one, all of them.
//
// A session is reproducible from its seed, which every failure prints; KELPWICK_GRID_SEED=<seed> runs
// that one session alone in every family of sessions.

#include "tests/support/GestureStarts.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <ableton/Link.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace kelpwick::testing;

namespace
{
constexpr int kMaxBlock = 8192;
constexpr int kHoldLength = 7;

//==============================================================================
/** The bars of a timeline as a host's tempo map holds them: runs of one time signature, each from a
    bar line on. */
struct BarMap
{
    struct Run
    {
        double start; // beat of its first bar line
        long long firstBar; // number of that bar
        int numerator;
        int denominator;

        double barBeats() const { return numerator * 4.0 / denominator; }
    };

    std::vector<Run> runs { { 0.0, 0, 4, 4 } };

    const Run& runAt (double beat) const
    {
        auto* found = &runs.front();

        for (const auto& run : runs)
            if (run.start <= beat + 1.0e-9)
                found = &run;

        return *found;
    }

    /** Start and number of the bar a position lies in. */
    std::pair<double, long long> barAt (double beat) const
    {
        const auto& run = runAt (beat);
        const auto k = std::floor ((beat - run.start) / run.barBeats() + 1.0e-9);
        return { run.start + k * run.barBeats(), run.firstBar + (long long) k };
    }

    /** From the first bar line at or after the position on, the bars have another signature. */
    void changeFrom (double beat, int numerator, int denominator)
    {
        const auto bar = barAt (beat);
        auto start = bar.first;
        auto number = bar.second;

        if (start < beat - 1.0e-9)
        {
            start += runAt (beat).barBeats();
            ++number;
        }

        runs.erase (std::remove_if (runs.begin(), runs.end(), [&] (const Run& run) { return run.start >= start; }),
                    runs.end());
        runs.push_back ({ start, number, numerator, denominator });
    }
};

//==============================================================================
/** A line of a grid on the sample it rounds to. One that falls within a millionth of a sample of halfway
    between two samples lies on either of them as fairly: no clock that counts in floating point can tell
    which side of the half its sum of a position and a distance comes out on. */
struct GridLine
{
    int sample;
    bool halfway;
};

/** What the clock in force really does during one block: linear from its first sample. */
struct BlockTruth
{
    bool playing = false;
    double start = 0.0; // beat at the block's first sample
    double samplesPerBeat = 1.0;
    int numerator = 4;
    int denominator = 4;
    const BarMap* bars = nullptr; // the host's bars; null: whole bars of this signature from beat 0
    int numSamples = 0;

    // Where the block before ended, when the clock runs on from it (within a 24th of a beat): its lines
    // have played, up to half of its last sample at its own tempo; those after that which this block's
    // first sample does not round to (the tempo changed between them) play on that first sample.
    std::optional<double> runsOnFrom;

    double barBeats() const { return numerator * 4.0 / denominator; }

    double end() const { return start + numSamples / samplesPerBeat; }

    /** The beat from which the lines are this block's. */
    double firstOwnBeat() const { return runsOnFrom.value_or (start - 0.5 / samplesPerBeat); }

    /** The sample a line rounds to (a half rounding up), if the block holds it. */
    std::optional<GridLine> sampleOf (double line) const
    {
        if (line < firstOwnBeat())
            return std::nullopt;

        const auto exact = std::max (0.0, (line - start) * samplesPerBeat + 0.5);
        const bool halfway = std::abs (exact - std::round (exact)) < 1.0e-6;
        const auto sample = halfway ? std::round (exact) : std::floor (exact);

        if (sample >= (double) numSamples)
            return std::nullopt;

        return GridLine { (int) sample, halfway };
    }

    /** The block's lines of a grid of `beats`, or of every `bars`-th bar when bars > 0. */
    std::vector<GridLine> lines (double beats, int barsPerLine) const
    {
        std::vector<GridLine> samples;

        if (! playing)
            return samples;

        const auto from = std::min (firstOwnBeat(), start) - 1.0 / samplesPerBeat;
        const auto to = start + (numSamples + 1.0) / samplesPerBeat;

        if (barsPerLine > 0 && bars != nullptr)
        {
            for (auto [line, number] = bars->barAt (from); line < to;)
            {
                if (number % barsPerLine == 0)
                    if (const auto sample = sampleOf (line))
                        samples.push_back (*sample);

                // A new run of bars starts on a bar line of the old one, and numbers on.
                std::tie (line, number) = bars->barAt (line + bars->runAt (line).barBeats());
            }

            return samples;
        }

        const auto step = barsPerLine > 0 ? barsPerLine * barBeats() : beats;

        for (auto k = std::floor (from / step); k * step < to; k += 1.0)
            if (const auto sample = sampleOf (k * step))
                samples.push_back (*sample);

        return samples;
    }
};

/** Beats of a quantize grid ({0, 0}: Off), or bars in the second member. */
std::pair<double, int> quantizeGrid (int index)
{
    const double beats[] = { 0.0, 0.125, 0.25, 0.5, 1.0, 2.0 };
    return index == 6 ? std::pair { 0.0, 1 } : std::pair { beats[index], 0 };
}

std::pair<double, int> lengthGrid (int index)
{
    const double beats[] = { 0.25, 0.5, 1.0, 2.0 };
    const int bars[] = { 1, 2, 4 };

    if (index < 4)
        return { beats[index], 0 };

    return index < kHoldLength ? std::pair { 0.0, bars[index - 4] } : std::pair { 0.0, 0 };
}

struct Press
{
    int sample;
    int slot;
    bool on;
};

struct Start
{
    long long sample;
    int slot;
    bool halfway = false; // on a line halfway between this sample and the one before
};

//==============================================================================
/** The rules of play, on the true lines of one block: a press waits for the first line of the quantize
    grid at or after it while the clock plays (a later press replaces it, a Hold release of its pad
    cancels it, and one left from an earlier block takes the first line of the grid now in force), and
    starts at once otherwise; a press whose pad was let go while it waited, at a fixed length, does not
    start when the length is Hold by its line; Auto starts the selected Gesture on every line of the
    length grid; of the starts on one sample only the last is heard, Auto's last of all. */
struct PlayModel
{
    std::optional<int> waitingSlot;
    bool waitingLetGo = false; // its pad was let go while the length was a fixed one

    /** The waiting press, taken to start now at the length in force: none when it no longer starts. */
    std::optional<int> takeWaiting (int length)
    {
        auto slot = waitingSlot;

        if (waitingLetGo && length == kHoldLength)
            slot.reset();

        waitingSlot.reset();
        waitingLetGo = false;
        return slot;
    }

    std::vector<Start> block (const BlockTruth& clock, long long blockStart, const std::vector<Press>& presses,
                              int quantize, int length, bool autoOn, int selectedSlot)
    {
        std::vector<Start> starts;
        const auto [gridBeats, gridBars] = quantizeGrid (quantize);
        const bool quantizing = (gridBeats > 0.0 || gridBars > 0) && clock.playing;
        const auto gridLines = quantizing ? clock.lines (gridBeats, gridBars) : std::vector<GridLine> {};
        const auto n = clock.numSamples;

        const auto firstLineFrom = [&] (int sample)
        {
            for (const auto line : gridLines)
                if (line.sample >= sample)
                    return line;

            return GridLine { n, false };
        };

        auto waiting = waitingSlot ? (quantizing ? firstLineFrom (0) : GridLine { 0, false }) : GridLine { n, false };
        auto& waitingStarts = waiting.sample;

        for (const auto& press : presses)
        {
            const bool atOnce = press.on && ! quantizing;

            if (waitingSlot && (waitingStarts < press.sample || (atOnce && waitingStarts == press.sample)))
                if (const auto slot = takeWaiting (length))
                    starts.push_back ({ waitingStarts, *slot, waiting.halfway });

            if (atOnce)
            {
                starts.push_back ({ press.sample, press.slot });
            }
            else if (press.on)
            {
                waitingSlot = press.slot;
                waitingLetGo = false;
                waiting = firstLineFrom (press.sample);
            }
            else if (length == kHoldLength && waitingSlot == press.slot)
            {
                waitingSlot.reset();
            }
            else if (waitingSlot == press.slot)
            {
                waitingLetGo = true;
            }
        }

        if (waitingSlot && waitingStarts < n)
            if (const auto slot = takeWaiting (length))
                starts.push_back ({ waitingStarts, *slot, waiting.halfway });

        const auto [autoBeats, autoBars] = lengthGrid (length);

        if (autoOn && (autoBeats > 0.0 || autoBars > 0))
            for (const auto line : clock.lines (autoBeats, autoBars))
                starts.push_back ({ line.sample, selectedSlot, line.halfway });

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

        for (auto& start : heard)
            start.sample += blockStart;

        return heard;
    }
};

//==============================================================================
/** Every start the engine makes, at its absolute sample. */
struct StartLog : GestureEngine::StartObserver
{
    void gestureStarted (int sampleInBlock, int slot) noexcept override
    {
        starts.push_back ({ blockStart + sampleInBlock, slot });
    }

    long long blockStart = 0;
    std::deque<Start> starts;
};

/** A host's play head: reports the position a test sets, every block or (as LV2 hosts do) only when the
    transport changed: a start, a stop, a relocation, a new tempo or time signature. */
struct ModelHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        // An LV2 host's reports reach the processor through the LV2 glue, not the framework's play head,
        // which forgets them at every run.
        if (! present || onlyOnChange)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (reportedPpq);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setIsPlaying (playing);

        if (barStart)
        {
            info.setPpqPositionOfLastBarStart (*barStart);
            info.setBarCount (barNumber);
        }

        return info;
    }

    bool present = true;
    bool onlyOnChange = false;
    bool changed = true;
    bool playing = true;
    double bpm = 120.0;
    double reportedPpq = 0.0;
    int numerator = 4;
    int denominator = 4;
    std::optional<double> barStart;
    long long barNumber = 0;
};

//==============================================================================
/** The parts of a session that every family shares: the processor with the start log, the player's
    random presses and setting changes, the model, and the comparison of starts. */
struct Session
{
    Session (juce::int64 sessionSeed, const char* familyName, double sampleRate)
        : seed (sessionSeed), family (familyName), rig (sampleRate, kMaxBlock)
    {
        auto& processor = rig.processor;
        giveEveryGestureOnlyADelaySend (processor.bank);
        processor.engine.startObserver = &log;
        rig.set ("global.triggerMode", 1.0f);
        rig.set ("global.gestureLength", (float) length);
        rig.set ("global.quantize", (float) quantize);
        rig.set ("clock.bpm", internalBpm);
    }

    ~Session() { rig.processor.engine.startObserver = nullptr; }

    /** Settings a player changes between blocks, at random. */
    void changeSettings (juce::Random& random)
    {
        if (random.nextInt (100) < 4)
        {
            length = random.nextInt (8);
            rig.set ("global.gestureLength", (float) length);
            note << "length " << length << "; ";
        }

        if (random.nextInt (100) < 4)
        {
            quantize = random.nextInt (7);
            rig.set ("global.quantize", (float) quantize);
            note << "quantize " << quantize << "; ";
        }

        if (random.nextInt (100) < 3)
        {
            autoOn = ! autoOn;
            rig.set ("global.triggerMode", autoOn ? 1.0f : 0.0f);
            note << "Auto " << (autoOn ? "on" : "off") << "; ";
        }

        if (random.nextInt (100) < 3)
        {
            selectedSlot = random.nextInt (16);
            rig.processor.bank.selectedSlot.store (selectedSlot);
            note << "selected slot " << selectedSlot << "; ";
        }
    }

    /** Pad events (at the block's first sample) and notes, in the order the engine takes them. Where the
        clock jitters, a press within the tolerance of a line could fairly catch it or miss it; such
        presses are moved off the line, or left out. So are presses next to a line halfway between two
        samples, of the quantize grid or of Auto's: the line may fall on the press's sample or not, and
        which of the two starts there is heard depends on it. */
    std::vector<Press> presses (juce::Random& random, const BlockTruth& truth, TimedMidi& midi, int tolerance)
    {
        std::vector<Press> made;
        const auto [gridBeats, gridBars] = quantizeGrid (quantize);

        // Lines of the blocks either side count too: a press on the first sample may catch one that lies
        // just before it.
        auto around = truth;
        around.runsOnFrom.reset();
        around.start -= tolerance / truth.samplesPerBeat;
        around.numSamples += 2 * tolerance;
        const auto lines = around.lines (gridBeats, gridBars);

        const auto nearALine = [&] (int sample)
        {
            return std::any_of (lines.begin(), lines.end(),
                                [&] (const GridLine& line)
                                { return std::abs (line.sample - tolerance - sample) <= tolerance; });
        };

        auto aroundBySample = truth;
        aroundBySample.runsOnFrom.reset();
        aroundBySample.start -= 1.0 / truth.samplesPerBeat;
        aroundBySample.numSamples += 2;
        auto halfwayLines = aroundBySample.lines (gridBeats, gridBars);

        if (autoOn)
        {
            const auto [autoBeats, autoBars] = lengthGrid (length);

            if (autoBeats > 0.0 || autoBars > 0)
                for (const auto line : aroundBySample.lines (autoBeats, autoBars))
                    halfwayLines.push_back (line);
        }

        const auto nextToAHalfwayLine = [&] (int sample)
        {
            return std::any_of (halfwayLines.begin(), halfwayLines.end(),
                                [&] (const GridLine& line)
                                { return line.halfway && std::abs (line.sample - 1 - sample) <= 1; });
        };

        for (const auto chance : { 12, 4 })
        {
            if (random.nextInt (100) < chance && ! (tolerance > 0 && nearALine (0)) && ! nextToAHalfwayLine (0))
            {
                const Press press { 0, random.nextInt (16), chance == 12 };
                rig.processor.engine.postUiEvent (press.slot, press.on);
                made.push_back (press);
                note << "pad " << press.slot << (press.on ? " pressed" : " released") << "; ";
            }
        }

        std::vector<Press> notes;

        for (const auto chance : { 12, 4 })
        {
            if (random.nextInt (100) < chance)
            {
                Press press { random.nextInt (truth.numSamples), random.nextInt (16), chance == 12 };

                if ((tolerance > 0 && nearALine (press.sample)) || nextToAHalfwayLine (press.sample))
                    continue;

                notes.push_back (press);
                const auto message = press.on ? juce::MidiMessage::noteOn (1, 36 + press.slot, (juce::uint8) 100)
                                              : juce::MidiMessage::noteOff (1, 36 + press.slot);
                midi.emplace_back (rig.now + press.sample, message);
                note << "note of pad " << press.slot << (press.on ? " on" : " off") << " at " << press.sample << "; ";
            }
        }

        std::stable_sort (notes.begin(), notes.end(),
                          [] (const Press& a, const Press& b) { return a.sample < b.sample; });
        made.insert (made.end(), notes.begin(), notes.end());
        return made;
    }

    /** Plays one block and compares the starts of everything up to it; answers a description of the
        first difference, or nothing. tolerance: samples a start may lie off its line where the clock
        the processor is given jitters around the true one. */
    std::optional<std::string> play (BlockTruth truth, const std::vector<Press>& pressed, const TimedMidi& midi,
                                     int tolerance, const char* source)
    {
        // A line plays once: a clock that runs on from the block before (give or take a 24th of a beat, a
        // MIDI clock tick) does not play again what that block played.
        if (lastTruth && lastTruth->playing && truth.playing && std::abs (truth.start - lastTruth->end()) <= 1.0 / 24.0)
            truth.runsOnFrom = lastTruth->start + (lastTruth->numSamples - 0.5) / lastTruth->samplesPerBeat;

        lastTruth = truth;

        for (const auto& start : model.block (truth, rig.now, pressed, quantize, length, autoOn, selectedSlot))
            expected.push_back (start);

        playBlock (truth.numSamples, midi);
        return compare (truth, tolerance, source);
    }

    void playBlock (int numSamples, const TimedMidi& midi = {})
    {
        log.blockStart = rig.now;
        rig.playBlock (
            numSamples, [] (long long) { return 0.25f; }, midi);
        ++blocks;
    }

    /** Compares the starts up to the last block played with the model's. */
    std::optional<std::string> compare (const BlockTruth& truth, int tolerance, const char* source)
    {
        // Starts this close to the block's end may still move into the next block; one on a line halfway
        // between two samples may be the block's last sample or the next block's first.
        const auto settled = rig.now - std::max (tolerance, 1);
        std::ostringstream problem;

        while (problem.str().empty())
        {
            const bool seenOne = ! log.starts.empty() && log.starts.front().sample < settled;
            const bool expectedOne = ! expected.empty() && expected.front().sample < settled;

            if (! seenOne && ! expectedOne)
                break;

            // Once either of a pair is settled the other is due too: it may lie just past the mark, within the
            // tolerance.
            if (! log.starts.empty() && ! expected.empty()
                && std::abs (log.starts.front().sample - expected.front().sample)
                       <= std::max (tolerance, expected.front().halfway ? 1 : 0)
                && log.starts.front().slot == expected.front().slot)
            {
                log.starts.pop_front();
                expected.pop_front();
                continue;
            }

            if (seenOne && expectedOne)
                problem << "a start of slot " << log.starts.front().slot << " at " << log.starts.front().sample
                        << " where the model starts slot " << expected.front().slot << " at "
                        << expected.front().sample;
            else if (seenOne)
                problem << "a start of slot " << log.starts.front().slot << " at " << log.starts.front().sample
                        << " that the model does not make";
            else
                problem << "no start where the model starts slot " << expected.front().slot << " at "
                        << expected.front().sample;
        }

        if (problem.str().empty())
        {
            note.str ({});
            return std::nullopt;
        }

        std::ostringstream report;
        report.precision (12);
        report << family << " session, seed " << seed << " (KELPWICK_GRID_SEED=" << seed << "), " << rig.rate
               << " Hz, block " << blocks << " of " << truth.numSamples << " samples from sample "
               << rig.now - truth.numSamples << " (" << source << ", truly from beat " << truth.start << ", "
               << truth.samplesPerBeat << " samples a beat, " << (truth.playing ? "playing" : "stopped") << ", "
               << truth.numerator << "/" << truth.denominator << "), quantize " << quantize << ", length " << length
               << ", Auto " << (autoOn ? "on" : "off") << ": " << problem.str() << ". Before the block: " << note.str();
        return report.str();
    }

    juce::int64 seed;
    const char* family;
    PlayedProcessor rig;
    StartLog log;
    PlayModel model;
    std::optional<BlockTruth> lastTruth;
    std::deque<Start> expected;
    int quantize = 2, length = 0, selectedSlot = 0, blocks = 0;
    bool autoOn = true;
    float internalBpm = 120.0f;
    std::ostringstream note;
};

/** The internal clock's true timeline: from the beat where it last changed tempo or took over, the samples
    played since over the samples of a beat. */
struct InternalTimeline
{
    double base = 0.0;
    long long samples = 0;
    double samplesPerBeat = 0.0;

    double beat() const { return samplesPerBeat > 0.0 ? base + (double) samples / samplesPerBeat : base; }

    void carryOnFrom (double beat)
    {
        base = beat;
        samples = 0;
    }

    /** The tempo of the next block; a change counts from where the clock stands. */
    void playAt (double newSamplesPerBeat)
    {
        if (newSamplesPerBeat != samplesPerBeat)
        {
            carryOnFrom (beat());
            samplesPerBeat = newSamplesPerBeat;
        }
    }
};

int randomBlockSize (juce::Random& random)
{
    // Spread evenly over the orders of magnitude: single samples as often as whole host buffers.
    return std::clamp ((int) std::exp (random.nextDouble() * std::log ((double) kMaxBlock + 1.0)), 1, kMaxBlock);
}

std::vector<juce::int64> seedsOr (std::vector<juce::int64> seeds)
{
    if (const auto* chosen = std::getenv ("KELPWICK_GRID_SEED"))
        return { (juce::int64) std::atoll (chosen) };

    return seeds;
}

//==============================================================================
enum class HostKind
{
    everyBlock, // reports the exact position in every block
    jittered, // reports every block, the position a fraction of a sample off as real hosts round it
    bars, // reports where the bar starts, through changes of time signature and a pickup bar; jittered
    onlyOnChange // reports only when the transport changes, as LV2 hosts do
};

/** A host with a transport of its own, handing over to the internal clock and taking over again. */
std::optional<std::string> playHostSession (juce::int64 seed, HostKind kind)
{
    const char* names[] = { "host", "jittering host", "host with bars", "host reporting changes only" };
    juce::Random random (seed);
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0 };
    Session session (seed, names[(int) kind], rates[random.nextInt (4)]);
    const auto rate = session.rig.rate;

    ModelHost host;
    host.present = false; // the internal clock leads until the host takes over
    host.onlyOnChange = kind == HostKind::onlyOnChange;
    session.rig.processor.setPlayHead (&host);

    const bool jitters = kind == HostKind::jittered || kind == HostKind::bars;
    const int tolerance = jitters ? 1 : 0;
    BarMap bars;

    if (kind == HostKind::bars)
    {
        // A pickup: the first full bar starts a little after beat 0.
        const double pickups[] = { 0.0, 1.0, 2.5, 3.0 };
        bars.runs = { { pickups[random.nextInt (4)] - 4.0, 0, 4, 4 } };
    }

    double hostBeat = 0.0, hostBpm = 120.0;
    double hostReportEnds = 0.0; // where the host's last block ended by its own report
    double hostSpeed = 1.0; // a vari-speed, which LV2 hosts report along with the tempo
    InternalTimeline internal;
    bool hostPlaying = true;

    for (int b = 0; b < 1000; ++b)
    {
        auto& note = session.note;
        const auto wasPresent = host.present;
        bool transportChanged = false;

        // The sources change at whole beats or more, never within the jitter of a clock that runs on.
        if (random.nextInt (100) < 3)
        {
            if (! host.present)
            {
                host.present = true;
                hostBeat = internal.beat() + (random.nextBool() ? 0.0 : 1.0 + random.nextDouble() * 16.0);
                transportChanged = true;
                note << "host takes over at beat " << hostBeat << "; ";
            }
            else if (kind != HostKind::onlyOnChange) // an LV2 host's transport, once reported, stays
            {
                // Playing or not, the internal clock carries on from where the host's last block ended, as
                // far as the host told: a jittering host's last report is all there is to go by.
                host.present = false;
                internal.carryOnFrom (hostReportEnds);
                note << "internal clock takes over; ";
            }
        }

        if (random.nextInt (100) < 3)
        {
            hostBpm = 40.0 + random.nextDouble() * 260.0;
            session.rig.set ("clock.bpm", 40.0f + random.nextFloat() * 200.0f);
            session.internalBpm = session.rig.processor.apvts.getRawParameterValue ("clock.bpm")->load();
            transportChanged = true;
            note << "tempo " << hostBpm << " (host), " << session.internalBpm << " (internal); ";
        }

        if (host.present && random.nextInt (100) < 2)
        {
            const auto jump = 1.0 + random.nextDouble() * 16.0;
            hostBeat += random.nextBool() && hostBeat >= jump ? -jump : jump;
            transportChanged = true;
            note << "host relocates to beat " << hostBeat << "; ";
        }

        if (host.present && random.nextInt (100) < 2)
        {
            hostPlaying = ! hostPlaying;
            transportChanged = true;
            note << (hostPlaying ? "host plays; " : "host stops; ");
        }

        if (kind == HostKind::onlyOnChange && random.nextInt (100) < 2)
        {
            const double speeds[] = { 0.5, 0.75, 1.0, 1.25, 2.0 };
            hostSpeed = speeds[random.nextInt (5)];
            transportChanged = true;
            note << "host speed " << hostSpeed << "; ";
        }

        if (random.nextInt (100) < 1)
        {
            const int signatures[][2] = { { 4, 4 }, { 3, 4 }, { 6, 8 }, { 7, 8 }, { 5, 4 } };
            const auto& signature = signatures[random.nextInt (5)];

            // From the next bar line on; a host without bar reports changes it where it stands.
            if (kind == HostKind::bars)
                bars.changeFrom (hostBeat, signature[0], signature[1]);
            else
                bars.runs = { { 0.0, 0, signature[0], signature[1] } };

            transportChanged = true;
            note << "time signature " << signature[0] << "/" << signature[1] << "; ";
        }

        session.changeSettings (random);

        BlockTruth truth;
        auto n = randomBlockSize (random);

        if (host.present)
        {
            const auto& run = bars.runAt (hostBeat);
            truth.playing = hostPlaying;
            truth.start = hostBeat;
            truth.samplesPerBeat = 60.0 / (hostBpm * hostSpeed) * rate;
            truth.numerator = run.numerator;
            truth.denominator = run.denominator;
            truth.bars = kind == HostKind::bars ? &bars : nullptr;

            // A block never holds more than the next bar line after a change of signature, which the host
            // reports only from the block after it.
            n = std::min (n, std::max (1, (int) (1.5 * truth.samplesPerBeat)));

            const auto jitter = jitters && hostPlaying ? (random.nextDouble() - 0.5) * 0.6 : 0.0;
            host.bpm = hostBpm;
            host.reportedPpq = hostBeat + jitter / truth.samplesPerBeat;
            host.playing = hostPlaying;
            host.numerator = run.numerator;
            host.denominator = run.denominator;
            host.changed = transportChanged || ! wasPresent || b == 0;

            if (kind == HostKind::bars)
            {
                const auto [barStart, barNumber] = bars.barAt (hostBeat);
                host.barStart = barStart;
                host.barNumber = barNumber;
            }

            if (host.onlyOnChange && host.changed)
            {
                SparseHostTransport::Report report;
                report.bpm = host.bpm;
                report.speed = host.playing ? hostSpeed : 0.0;
                report.hasPpq = true;
                report.ppq = host.reportedPpq;
                report.numerator = host.numerator;
                report.denominator = host.denominator;
                session.rig.processor.sparseHostTransport.receive (report);
            }
        }
        else
        {
            truth.playing = true;
            internal.playAt (60.0 / session.internalBpm * rate);
            truth.start = internal.beat();
            truth.samplesPerBeat = 60.0 / session.internalBpm * rate;
            truth.numerator = host.numerator; // the last signature a source gave stays
            truth.denominator = host.denominator;
        }

        truth.numSamples = n;
        TimedMidi midi;
        const auto pressed = session.presses (random, truth, midi, tolerance);

        if (auto problem = session.play (truth, pressed, midi, tolerance, host.present ? "host" : "internal clock"))
            return problem;

        if (host.present)
        {
            hostReportEnds = host.reportedPpq + (hostPlaying ? n / truth.samplesPerBeat : 0.0);

            if (hostPlaying)
                hostBeat += n / truth.samplesPerBeat;
        }
        else
        {
            internal.samples += n;
        }
    }

    return std::nullopt;
}

//==============================================================================
/** A sequencer sending MIDI clock with Start, Stop and Continue, and falling silent: after a Stop for a
    while (or sending clock on while stopped), or vanishing without a Stop. No host play head. Its clock
    leads from a run's first tick until a second passes without one, stopped or not. */
struct Sequencer
{
    enum class State
    {
        idle, // nothing sent yet, or gone silent without a Stop
        running,
        stopped
    };

    State state = State::idle;
    double tickSamples = 1.0;
    double firstTick = 0.0; // sample of the first tick of the run (fractional: where it truly falls)
    long long firstTickNumber = 0; // the tick the run started from (Continue carries it on)
    long long ticksSent = 0; // ticks sent since the run started, stopped or not
    long long ticksPlayed = 0; // of those, the ones sent while running
    long long stateEnds = 0; // sample at which the sequencer does the next thing
    bool clockWhileStopped = false;
    long long lastTickAt = -1; // sample of the last tick sent
    long long lastHeardAt = -1; // sample of the last tick, Start or Continue
    bool led = false; // the MIDI clock leads (a tick came, and no second without one has passed since)
    double standingBeat = 0.0; // where a stopped clock stands: the last tick played, or the Start's beat 0

    double tickAt (long long k) const { return firstTick + (double) k * tickSamples; }

    /** The position the sequencer plays at a sample of its run. */
    double beatAt (double sample) const
    {
        return ((double) firstTickNumber + (sample - firstTick) / tickSamples) / MidiClockSync::kTicksPerBeat;
    }
};

std::optional<std::string> playMidiClockSession (juce::int64 seed)
{
    juce::Random random (seed);
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    Session session (seed, "MIDI clock", rates[random.nextInt (3)]);
    const auto rate = session.rig.rate;
    session.rig.processor.setPlayHead (nullptr);

    Sequencer sequencer;
    double freewheelDrift = 0.0; // samples the clock may drift in the second it runs on after the ticks stop
    sequencer.stateEnds = (long long) ((0.2 + random.nextDouble()) * rate);
    InternalTimeline internal;
    bool internalRuns = true; // the internal clock leads: before any tick, and after a second without one
    int tolerance = 0; // samples a start may lie off the true line: the MIDI clock is measured, not known
    bool midiMoved = false; // the sequencer's clock led and moved in the block before
    const auto total = (long long) (16.0 * rate);

    while (session.rig.now < total)
    {
        auto& note = session.note;
        const auto now = session.rig.now;
        auto n = randomBlockSize (random);
        TimedMidi midi;
        bool transportMoves = false; // something in this block other than ticks of a running clock
        long long stoppedAt = -1; // sample of a Stop in this block: the run's ticks before it still play

        // Where the internal clock carries on should the sequencer's clock be dropped in this block: where a
        // freewheeling clock has run on to, or where a standing one stands.
        const bool freewheeled = sequencer.state == Sequencer::State::idle;
        const auto handover = freewheeled ? sequencer.beatAt ((double) now) : sequencer.standingBeat;

        // The sequencer's next step, at the first sample of this block or later within it.
        if (now + n > sequencer.stateEnds)
        {
            const auto at = std::max (now, sequencer.stateEnds);
            transportMoves = true;

            if (sequencer.state == Sequencer::State::running)
            {
                if (random.nextInt (4) == 0)
                {
                    sequencer.state = Sequencer::State::idle; // vanishes without a Stop
                    note << "clock vanishes after " << sequencer.lastTickAt << "; ";
                }
                else
                {
                    sequencer.state = Sequencer::State::stopped;
                    sequencer.clockWhileStopped = random.nextBool();
                    stoppedAt = at;
                    midi.emplace_back (at, juce::MidiMessage::midiStop());
                    note << "Stop at " << at << (sequencer.clockWhileStopped ? ", clock goes on" : "") << "; ";
                }

                sequencer.stateEnds = at + (long long) ((0.3 + random.nextDouble() * 2.7) * rate);
            }
            else
            {
                // Start, or Continue after a Stop; the first tick follows within one tick's time.
                const auto bpm = 60.0 + random.nextDouble() * 140.0;
                const bool resumes = sequencer.state == Sequencer::State::stopped && random.nextBool();

                if (! resumes)
                {
                    sequencer.firstTickNumber = 0;
                    sequencer.standingBeat = 0.0;
                }
                else
                {
                    sequencer.firstTickNumber += sequencer.ticksPlayed;
                }

                sequencer.ticksPlayed = 0;

                sequencer.state = Sequencer::State::running;
                sequencer.tickSamples = rate * 60.0 / (bpm * MidiClockSync::kTicksPerBeat);
                sequencer.firstTick = (double) at + 1.0 + random.nextDouble() * (sequencer.tickSamples - 2.0);
                sequencer.ticksSent = 0;
                freewheelDrift = bpm / 60.0 + 1.0;
                sequencer.stateEnds = at + (long long) ((1.0 + random.nextDouble() * 3.0) * rate);
                midi.emplace_back (at, resumes ? juce::MidiMessage::midiContinue() : juce::MidiMessage::midiStart());
                note << (resumes ? "Continue" : "Start") << " at " << at << ", " << bpm << " BPM; ";
            }
        }

        // Before the first tick of a run the transport stands; a block that reaches it from further back than
        // a tick would play lines of the time before the downbeat (or, after Continue, the line played
        // just before Stop) from the clock's one position per block.
        if (sequencer.state == Sequencer::State::running && sequencer.ticksSent == 0)
        {
            const auto tick = (long long) std::llround (sequencer.tickAt (0));
            const auto reach = (long long) (0.75 * sequencer.tickSamples);

            // The block keeps the Start or Continue it holds.
            if (tick >= now && tick < now + n && tick - now > reach)
                n = (int) std::max (tick - now - reach, midi.empty() ? 1 : midi.back().first - now + 1);
        }

        // Ticks: of the run (up to its Stop, when one comes in this block), and of a stopped sequencer that
        // goes on sending clock. A tick on the Stop's own sample comes after it, and no longer plays.
        const bool ticking = sequencer.state == Sequencer::State::running || stoppedAt >= 0
                             || (sequencer.state == Sequencer::State::stopped && sequencer.clockWhileStopped);
        long long ticksInBlock = 0;
        long long downbeatAt = -1;

        if (ticking)
        {
            for (auto k = sequencer.ticksSent;; ++k)
            {
                const auto at = (long long) std::llround (sequencer.tickAt (k));
                const bool plays = sequencer.state == Sequencer::State::running || at < stoppedAt;

                if (at >= now + n || (! plays && ! sequencer.clockWhileStopped))
                    break;

                if (at >= now)
                {
                    midi.emplace_back (at, juce::MidiMessage::midiClock());
                    sequencer.lastTickAt = at;
                    ++ticksInBlock;

                    if (plays)
                    {
                        sequencer.standingBeat =
                            (double) (sequencer.firstTickNumber + k) / MidiClockSync::kTicksPerBeat;
                        ++sequencer.ticksPlayed;
                    }

                    if (k == 0 && sequencer.state == Sequencer::State::running)
                    {
                        transportMoves = true;
                        downbeatAt = at;
                    }
                }
            }

            sequencer.ticksSent += ticksInBlock;
        }

        std::stable_sort (midi.begin(), midi.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        // The sequencer's clock is dropped once more than a second passes without a tick, Start or Continue,
        // stopped or not; a run's first tick (the downbeat) makes it lead, and a Start or Continue alone does
        // not take the grid from the internal clock.
        bool dropped = false;

        for (const auto& [at, message] : midi)
        {
            if (sequencer.led && at - sequencer.lastHeardAt > (long long) rate)
            {
                sequencer.led = false;
                dropped = true;
            }

            if (message.isMidiClock() || message.isMidiStart() || message.isMidiContinue())
                sequencer.lastHeardAt = at;

            if (at == downbeatAt && message.isMidiClock() && ! sequencer.led)
            {
                sequencer.led = true;
                note << "the sequencer's clock takes over; ";
            }
        }

        if (sequencer.led && now + n - sequencer.lastHeardAt > (long long) rate)
        {
            sequencer.led = false;
            dropped = true;
        }

        // A block whose downbeat starts a clock that did not move at its first sample stands until that tick.
        // A downbeat on the block's first sample leaves nothing to stand: the clock moves from there on.
        const bool standsUntilDownbeat = downbeatAt > now && ! midiMoved;
        const bool silent = sequencer.state == Sequencer::State::idle;

        if (sequencer.led)
        {
            internalRuns = false;
        }
        else if (dropped && ! freewheeled)
        {
            internalRuns = true;
            internal.carryOnFrom (handover);
            transportMoves = true;
            tolerance = 2;
            note << "internal clock takes over from the standing sequencer; ";
        }
        else if (dropped)
        {
            internalRuns = true;
            internal.carryOnFrom (handover);
            transportMoves = true;
            note << "internal clock takes over; ";

            // Freewheeling for a second on a tempo measured from whole-sample ticks drifts by up to a
            // sample for every 24 ticks, and the internal clock carries the drift on at its own tempo.
            const auto internalSamplesPerBeat = 60.0 / session.internalBpm * rate;
            tolerance =
                3
                + (int) std::ceil (
                    freewheelDrift
                    * std::max (1.0, internalSamplesPerBeat / (sequencer.tickSamples * MidiClockSync::kTicksPerBeat)));
        }

        if (sequencer.led && silent)
            tolerance = std::max (tolerance, 2 + (int) std::ceil (freewheelDrift));
        else if (sequencer.led)
            tolerance = 2;

        BlockTruth truth;
        truth.numSamples = n;

        if (internalRuns)
        {
            truth.playing = true;
            internal.playAt (60.0 / session.internalBpm * rate);
            truth.start = internal.beat();
            truth.samplesPerBeat = 60.0 / session.internalBpm * rate;
        }
        else
        {
            // The transport runs from the run's first tick on, and (without a Stop) until the clock is dropped.
            const bool firstTickCame = sequencer.ticksSent > 0 && sequencer.state != Sequencer::State::stopped;
            truth.playing = (sequencer.state == Sequencer::State::running || silent) && firstTickCame;
            truth.start = sequencer.beatAt ((double) now);
            truth.samplesPerBeat = sequencer.tickSamples * MidiClockSync::kTicksPerBeat;
        }

        if (random.nextInt (100) < 3 && ! internalRuns)
        {
            session.rig.set ("clock.bpm", 40.0f + random.nextFloat() * 200.0f);
            session.internalBpm = session.rig.processor.apvts.getRawParameterValue ("clock.bpm")->load();
        }

        session.changeSettings (random);

        // The block in which the transport moves holds one clock state for all of it: no presses there.
        const auto pressed = transportMoves ? std::vector<Press> {} : session.presses (random, truth, midi, tolerance);

        // A press left waiting for a line of the grid the block before played starts at the first sample of a
        // block that stands until its downbeat, as on any clock that stands.
        if (standsUntilDownbeat && session.model.waitingSlot)
            if (const auto slot = session.model.takeWaiting (session.length))
                session.expected.push_back ({ now, *slot });

        // The clock is measured from whole-sample ticks and interpolated between them.
        if (auto problem =
                session.play (truth, pressed, midi, tolerance, internalRuns ? "internal clock" : "MIDI clock"))
            return problem;

        midiMoved = ! internalRuns && truth.playing;

        if (internalRuns)
            internal.samples += n;
    }

    return std::nullopt;
}
//==============================================================================
/** An Ableton Link session's timeline, played in real time for a moment. The session itself is never
    switched on (it would go onto the network): the processor is only told that it leads, and reads the
    session's own timeline, which runs on the host's clock at a committed tempo as it does offline.

    Link's beat comes from the wall clock, so consecutive blocks meet only as well as the audio thread
    keeps time: the model takes each block's true start from the session's timeline at the moment the
    processor read it (within the time the block took), and holds to how a clock that runs on is
    followed: a block that starts within a 24th of a beat of where the last one ended continues it, so
    the lines it skipped start at its first sample and those it repeats do not start again. */
std::optional<std::string> playLinkSession (juce::int64 seed)
{
    juce::Random random (seed);
    Session session (seed, "Link", 48000.0);
    const auto rate = session.rig.rate;
    auto& link = session.rig.processor.link;
    const auto micros = [&link] { return link.basicLink->clock().micros(); };

    auto bpm = 90.0 + random.nextDouble() * 90.0;
    link.setTempo (bpm);
    link.enabled.store (true);
    session.rig.set ("global.triggerMode", 1.0f);

    const auto begin = micros();
    double lastLine = -1.0e9, runEnd = 0.0;
    bool autoRan = false;
    const auto seconds = 0.6;

    for (int b = 0; session.rig.now < (long long) (seconds * rate); ++b)
    {
        auto& note = session.note;

        if (random.nextInt (100) < 4)
        {
            bpm = 90.0 + random.nextDouble() * 90.0;
            link.setTempo (bpm);
            note << "session tempo " << bpm << "; ";
        }

        if (random.nextInt (100) < 8)
        {
            session.length = random.nextInt (7);
            session.rig.set ("global.gestureLength", (float) session.length);
            note << "length " << session.length << "; ";
        }

        if (random.nextInt (100) < 4)
        {
            session.autoOn = ! session.autoOn;
            session.rig.set ("global.triggerMode", session.autoOn ? 1.0f : 0.0f);
            note << "Auto " << (session.autoOn ? "on" : "off") << "; ";
        }

        // The audio thread's pace: each block when its samples are due.
        const auto n = 64 << random.nextInt (5);
        const auto due = begin + std::chrono::microseconds ((long long) ((double) session.rig.now / rate * 1.0e6));

        while (micros() < due)
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        const auto before = micros();
        session.playBlock (n);
        const auto after = micros();

        const auto timeline = link.basicLink->captureAppSessionState();
        const auto lookAhead = std::chrono::microseconds (link.lookAheadMicros());
        const auto earliest = timeline.beatAtTime (before + lookAhead, LinkSync::kQuantum);
        const auto latest = timeline.beatAtTime (after + lookAhead, LinkSync::kQuantum);

        // The block read the session at some moment while it ran, which a loaded machine can stretch over
        // many samples; a line that close to the block's start lies on either side of it depending on that
        // moment. The beat it read must lie inside that window; the lines are then placed from that beat.
        const auto seen = session.rig.processor.tempoClock.ppqPosition;
        const auto slack = 1.0e-6;

        if (seen < earliest - slack || seen > latest + slack)
        {
            link.enabled.store (false);
            std::ostringstream problem;
            problem.precision (12);
            problem << "Link session, seed " << seed << ": block " << b << " read beat " << seen
                    << ", outside the session's timeline while it ran (" << earliest << " to " << latest << ")";
            return problem.str();
        }

        BlockTruth truth;
        truth.playing = true;
        truth.numSamples = n;
        truth.start = seen;
        truth.samplesPerBeat = 60.0 / timeline.tempo() * rate;

        const auto [beats, bars] = lengthGrid (session.length);
        const auto grid = bars > 0 ? bars * truth.barBeats() : beats;
        const auto blockStart = session.rig.now - n;
        const bool clockContinues = b > 0 && std::abs (truth.start - runEnd) <= 1.0 / 24.0;
        const bool fillsGap = autoRan && clockContinues;

        if (! clockContinues)
            lastLine = -1.0e9;

        if (session.autoOn && grid > 0.0)
        {
            const auto from = (fillsGap ? std::min (truth.start, runEnd) : truth.start) - 1.0 / truth.samplesPerBeat;
            bool atOnce = false;

            for (auto k = std::ceil (from / grid); k * grid < truth.start + n / truth.samplesPerBeat; k += 1.0)
            {
                const auto line = k * grid;
                const auto sample = std::floor ((line - truth.start) * truth.samplesPerBeat + 0.5);

                if (line <= lastLine + 1.0e-6 * grid || (sample < 0.0 && ! fillsGap))
                    continue;

                if (sample >= (double) n)
                    break;

                lastLine = line;

                if (sample <= 0.0)
                    atOnce = true;
                else
                    session.expected.push_back ({ blockStart + (long long) sample, session.selectedSlot });
            }

            if (atOnce)
                session.expected.push_back ({ blockStart, session.selectedSlot });
        }

        std::sort (session.expected.begin(), session.expected.end(),
                   [] (const Start& x, const Start& y) { return x.sample < y.sample; });

        autoRan = session.autoOn && grid > 0.0;
        runEnd = truth.start + n / truth.samplesPerBeat;

        if (auto problem = session.compare (truth, 2, "Link"))
        {
            link.enabled.store (false);
            return problem;
        }
    }

    link.enabled.store (false);
    return std::nullopt;
}
} // namespace

TEST (GridSchedulingModel, EveryStartWithAHostReportingEveryBlockIsWhereTheTimelinePutsIt)
{
    for (const auto seed : seedsOr ({ 20240611, 993 }))
    {
        const auto problem = playHostSession (seed, HostKind::everyBlock);
        EXPECT_FALSE (problem.has_value()) << problem.value_or ("");
    }
}

TEST (GridSchedulingModel, EveryStartWithAHostThatJittersIsWithinASampleOfTheTimeline)
{
    for (const auto seed : seedsOr ({ 31337, 55 }))
    {
        const auto problem = playHostSession (seed, HostKind::jittered);
        EXPECT_FALSE (problem.has_value()) << problem.value_or ("");
    }
}

TEST (GridSchedulingModel, BarGridsCountFromTheBarsTheHostReportsThroughChangesOfSignature)
{
    for (const auto seed : seedsOr ({ 2718, 64 }))
    {
        const auto problem = playHostSession (seed, HostKind::bars);
        EXPECT_FALSE (problem.has_value()) << problem.value_or ("");
    }
}

// The processor carries a position that a host reports only when its transport changes (the LV2 hosts'
// way) from one report to the next, at the tempo times the host's speed.
TEST (GridSchedulingModel, EveryStartWithAHostReportingOnlyChanges)
{
    for (const auto seed : seedsOr ({ 5, 1234, 777 }))
    {
        const auto problem = playHostSession (seed, HostKind::onlyOnChange);
        EXPECT_FALSE (problem.has_value()) << problem.value_or ("");
    }
}

TEST (GridSchedulingModel, EveryStartWithMidiClockThroughStartStopContinueAndSilences)
{
    // 77: a Continue at a slower tempo than the one measured before, and a press before its second tick.
    for (const auto seed : seedsOr ({ 336, 9, 77 }))
    {
        const auto problem = playMidiClockSession (seed);
        EXPECT_FALSE (problem.has_value()) << problem.value_or ("");
    }
}

TEST (GridSchedulingModel, EveryStartWithALinkSessionIsWhereItsTimelinePutsIt)
{
    for (const auto seed : seedsOr ({ 1999 }))
    {
        const auto problem = playLinkSession (seed);
        EXPECT_FALSE (problem.has_value()) << problem.value_or ("");
    }
}
