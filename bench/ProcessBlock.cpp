// Speed of the whole audio callback at 48 kHz stereo, and proof that it neither allocates nor locks.
//
// For blocks of 64, 128 and 512 samples it prints the real-time factor (seconds of audio per second
// of processing on one core) of processBlock idle, with a stutter-only Gesture and with every module
// on (each the fastest of several runs); the cost of a plain stereo copy of the block as the floor;
// and the worst single block, triggers included, as a share of the block's real-time budget. Every
// operator new and every mutex lock made inside processBlock is counted. Each real-time factor is the
// fastest of several runs, with the slowest run's beside it.
//
// Arguments name scenarios to measure (any part of their names; the worst blocks are then left out);
// KELPWICK_BENCH_QUICK=1 makes one run of each, for counting instructions under valgrind.

#include "bench/AudioThreadHooks.h"
#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <vector>

//==============================================================================
namespace
{
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr int kChannels = 2;
constexpr double kMeasuredSeconds = 20.0;
constexpr int kMeasuredRepeats = 5;

// An idle run of 20 s of audio lasts about a millisecond, short enough for one unlucky moment on a
// shared machine to spoil several in a row: fast runs repeat until they have taken this long together.
constexpr double kLeastMeasuringSeconds = 1.0;
constexpr int kMostRepeats = 500;

// KELPWICK_BENCH_QUICK=1: one run each, for counting instructions under valgrind.
bool quick() { return std::getenv ("KELPWICK_BENCH_QUICK") != nullptr; }

struct Runs
{
    double fastest = 1.0e9;
    double slowest = 0.0;
};

/** Runs one timed pass of the host loop as often as the rules above ask; answers the fastest and the
    slowest run. */
Runs timedRuns (const std::function<void()>& pass)
{
    Runs runs;
    auto total = 0.0;
    const auto repeats = quick() ? 1 : kMeasuredRepeats;
    const auto least = quick() ? 0.0 : kLeastMeasuringSeconds;

    for (int repeat = 0; repeat < kMostRepeats && (repeat < repeats || total < least); ++repeat)
    {
        const auto start = Clock::now();
        pass();
        const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
        runs.fastest = std::min (runs.fastest, seconds);
        runs.slowest = std::max (runs.slowest, seconds);
        total += seconds;
    }

    return runs;
}

/** Real-time factors of the fastest and the slowest run. */
struct Factors
{
    double fastest = 0.0;
    double slowest = 0.0;
};

Factors factorsOf (const Runs& runs, double audioSeconds)
{
    return { audioSeconds / runs.fastest, audioSeconds / runs.slowest };
}
constexpr double kTriggerRunSeconds = 12.0;
constexpr int kTriggerEverySamples = 24000;
constexpr int kTriggerRunRepeats = 5;

struct Scenario
{
    const char* name;
    bool plays;
    std::function<void (GestureBank::Snapshot&)> configure;
    bool switchedOn = true;
    bool captureViewOpen = false; // a reader of the capture ring exists, so every write is guarded
};

void everyModuleOn (GestureBank::Snapshot& gesture)
{
    using namespace vx::fields;

    for (auto field : GestureVoice::kOnSwitchFields)
        gesture[(size_t) field].store (1.0f);

    gesture[motionTarget].store (1.0f); // filter cutoff
    gesture[motionShape].store (5.0f); // random
    gesture[motionAmount].store (100.0f);
    gesture[macroDestroy].store (40.0f);
    gesture[divideBars].store (2.0f); // the longest fragment copy at trigger: 4 bars
}

/** Input the benchmark feeds: one second of noise, repeated. */
struct InputSignal
{
    InputSignal()
    {
        juce::Random random (1234);

        for (auto& channel : samples)
        {
            channel.resize ((size_t) kRate);

            for (auto& s : channel)
                s = (random.nextFloat() * 2.0f - 1.0f) * 0.3f;
        }
    }

    void copyInto (juce::AudioBuffer<float>& buffer, long long at) const
    {
        const auto offset = (int) (at % (long long) kRate);
        const auto n = std::min (buffer.getNumSamples(), (int) kRate - offset);

        for (int c = 0; c < kChannels; ++c)
        {
            juce::FloatVectorOperations::copy (buffer.getWritePointer (c), samples[(size_t) c].data() + offset, n);

            if (n < buffer.getNumSamples())
                juce::FloatVectorOperations::copy (buffer.getWritePointer (c) + n, samples[(size_t) c].data(),
                                                   buffer.getNumSamples() - n);
        }
    }

    std::vector<float> samples[kChannels];
};

struct Rig
{
    Rig (int blockSize, const Scenario& scenario, const InputSignal& signal)
        : input (signal), buffer (kChannels, blockSize)
    {
        processor.prepareToPlay (kRate, blockSize);
        set ("global.quantize", 0.0f);
        set ("global.gestureLength", 7.0f);
        scenario.configure (processor.bank.snapshots[0]);
        set ("global.enabled", scenario.switchedOn ? 1.0f : 0.0f);

        if (scenario.captureViewOpen)
            captureView.emplace (processor.captureBuffer);

        // A full capture ring, so a trigger copies whole bars as it would on stage.
        juce::MidiBuffer none;

        while (now < (long long) (12.0 * kRate))
            processOne (none);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** One block, as a host plays it: the input is copied in, then processed in place. */
    void processOne (juce::MidiBuffer& midi)
    {
        input.copyInto (buffer, now);
        countingThisThread = true;
        processor.processBlock (buffer, midi);
        countingThisThread = false;
        now += buffer.getNumSamples();
    }

    /** The same, returning the seconds processBlock alone took. */
    double timeOne (juce::MidiBuffer& midi)
    {
        input.copyInto (buffer, now);
        countingThisThread = true;
        const auto start = Clock::now();
        processor.processBlock (buffer, midi);
        const auto end = Clock::now();
        countingThisThread = false;
        now += buffer.getNumSamples();
        return std::chrono::duration<double> (end - start).count();
    }

    static juce::MidiBuffer noteOn()
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        return midi;
    }

    const InputSignal& input;
    KelpwickProcessor processor;
    std::optional<CircularBuffer::Reader> captureView;
    juce::AudioBuffer<float> buffer;
    long long now = 0;
};

/** Seconds of audio per second of a host loop that copies each block in and runs processBlock on
    it, playing the scenario throughout. Timed as a whole, so no clock reading weighs on small blocks;
    the fastest of several runs counts, as an idle run lasts only a millisecond and one interruption by
    the system would otherwise weigh on it heavily. */
Factors realTimeFactor (int blockSize, const Scenario& scenario, const InputSignal& input)
{
    Rig rig (blockSize, scenario, input);
    juce::MidiBuffer press = Rig::noteOn(), none;

    if (scenario.plays)
        rig.processOne (press);

    const auto blocks = (int) (kMeasuredSeconds * kRate / blockSize);
    const auto runs = timedRuns (
        [&]
        {
            for (int b = 0; b < blocks; ++b)
                rig.processOne (none);
        });

    return factorsOf (runs, (double) blocks * blockSize / kRate);
}

/** The same host loop with a plain stereo copy in place of processBlock: the floor. */
Factors floorRealTimeFactor (int blockSize, const InputSignal& input)
{
    juce::AudioBuffer<float> buffer (kChannels, blockSize), output (kChannels, blockSize);
    const auto blocks = (int) (kMeasuredSeconds * kRate / blockSize);
    long long now = 0;
    const auto runs = timedRuns (
        [&]
        {
            for (int b = 0; b < blocks; ++b)
            {
                input.copyInto (buffer, now);

                for (int c = 0; c < kChannels; ++c)
                    juce::FloatVectorOperations::copy (output.getWritePointer (c), buffer.getReadPointer (c),
                                                       blockSize);

                now += blockSize;
            }
        });

    // Keeps the copies from being optimised away.
    if (output.getSample (0, 0) > 1.0e9f)
        std::printf (" ");

    return factorsOf (runs, (double) blocks * blockSize / kRate);
}

struct WorstBlocks
{
    double worstTriggerBlock = 0.0;
    double worstBlock = 0.0;
};

/** Re-triggers every half second (alternating voices, the old one fading out) and keeps the slowest
    blocks. The run is deterministic, so it is repeated and each block counts with its fastest time:
    what remains is the block's own cost, not the moments the system took the core away. */
WorstBlocks worstBlocks (int blockSize, const Scenario& scenario, const InputSignal& input)
{
    const auto blocks = (int) (kTriggerRunSeconds * kRate / blockSize);
    std::vector<double> fastest ((size_t) blocks, 1.0e9);
    std::vector<bool> triggered ((size_t) blocks, false);

    for (int repeat = 0; repeat < kTriggerRunRepeats; ++repeat)
    {
        Rig rig (blockSize, scenario, input);
        juce::MidiBuffer press = Rig::noteOn(), none;
        long long nextTrigger = rig.now;

        for (int b = 0; b < blocks; ++b)
        {
            const bool triggers = rig.now >= nextTrigger;
            const auto seconds = rig.timeOne (triggers ? press : none);

            fastest[(size_t) b] = std::min (fastest[(size_t) b], seconds);
            triggered[(size_t) b] = triggers;

            if (triggers)
                nextTrigger += kTriggerEverySamples;
        }
    }

    WorstBlocks worst;

    for (int b = 0; b < blocks; ++b)
    {
        worst.worstBlock = std::max (worst.worstBlock, fastest[(size_t) b]);

        if (triggered[(size_t) b])
            worst.worstTriggerBlock = std::max (worst.worstTriggerBlock, fastest[(size_t) b]);
    }

    return worst;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    resolveLockHook();

    const InputSignal input;
    const std::vector<Scenario> scenarios {
        { "idle (no voice)", false, [] (GestureBank::Snapshot&) {} },
        { "stutter only", true, [] (GestureBank::Snapshot&) {} }, // the default Gesture
        { "every module, Motion, sends", true, everyModuleOn },
        { "switched off", false, [] (GestureBank::Snapshot&) {}, false },
        { "idle, capture view open", false, [] (GestureBank::Snapshot&) {}, true, true },
    };

    // Optional arguments name the scenarios to measure (any part of their names); without them every
    // scenario is measured, and the worst blocks too.
    const auto wanted = [argc, argv] (const Scenario& scenario)
    {
        for (int a = 1; a < argc; ++a)
            if (std::strstr (scenario.name, argv[a]) != nullptr)
                return true;

        return argc < 2;
    };

    std::printf ("processBlock at 48 kHz stereo: per figure the fastest of at least %d runs of %.0f s of audio, "
                 "repeated until they took %.0f s together, and the slowest of those runs\n\n",
                 kMeasuredRepeats, kMeasuredSeconds, kLeastMeasuringSeconds);
    std::printf ("%6s  %-30s %14s %14s\n", "block", "scenario", "real-time x", "slowest run x");

    for (const int blockSize : { 64, 128, 512 })
    {
        const auto floor = floorRealTimeFactor (blockSize, input);
        const auto budget = blockSize / kRate;
        Factors idle;

        for (const auto& scenario : scenarios)
        {
            if (! wanted (scenario))
                continue;

            const auto factor = realTimeFactor (blockSize, scenario, input);
            std::printf ("%6d  %-30s %14.1f %14.1f\n", blockSize, scenario.name, factor.fastest, factor.slowest);

            if (! scenario.plays && scenario.switchedOn && ! scenario.captureViewOpen)
                idle = factor;
        }

        std::printf ("%6d  %-30s %14.1f %14.1f\n", blockSize, "floor: plain stereo copy", floor.fastest, floor.slowest);

        if (idle.fastest > 0.0)
            std::printf ("%6d  idle costs %.2fx the floor, %.0f ns a block (fastest runs); %.2fx, %.0f ns (slowest "
                         "runs)\n",
                         blockSize, floor.fastest / idle.fastest, budget / idle.fastest * 1.0e9,
                         floor.slowest / idle.slowest, budget / idle.slowest * 1.0e9);

        for (size_t s = 1; s < scenarios.size() && argc < 2; ++s)
        {
            if (! scenarios[s].plays)
                continue;

            const auto worst = worstBlocks (blockSize, scenarios[s], input);
            std::printf ("%6d  worst block, %-27s trigger block %5.1f %% of budget, any block %5.1f %%\n", blockSize,
                         scenarios[s].name, 100.0 * worst.worstTriggerBlock / budget,
                         100.0 * worst.worstBlock / budget);
        }

        std::printf ("\n");
    }

    return reportAudioThreadCounts();
}
