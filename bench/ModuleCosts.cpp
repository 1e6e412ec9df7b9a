// What each effect module costs inside a playing Gesture, at 48 kHz stereo in 64-sample blocks.
//
// For a Gesture with no module on (the voice's own fades and copies), each module alone, and every
// module with the Motion curve and both sends, it prints the real-time factor of processBlock and
// the time per stereo sample, measured both on the wall clock and as this thread's CPU time (which
// leaves out the time other programs take the core away on a busy machine), each the fastest of a few
// rounds, with the slowest round's wall-clock factor beside them. A module's cost is its time per
// sample above the Gesture with no module on. The budget for 250x real time is 83 ns a sample for the
// whole Gesture.
//
// Arguments name rows to measure (any part of their names); KELPWICK_BENCH_QUICK=1 measures one short
// round, for counting instructions under valgrind.

#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kMeasuredSeconds = 4.0;
constexpr int kRounds = 5;

// KELPWICK_BENCH_QUICK=1: one short round, for counting instructions under valgrind.
bool quick() { return std::getenv ("KELPWICK_BENCH_QUICK") != nullptr; }

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

struct Timing
{
    double wallFactor = 0.0;
    double cpuFactor = 0.0;
    double slowestWallFactor = 1.0e12; // the slowest round, as it came
};

/** Plays a Gesture (slot 0, pad note 36, held) with the given fields set over the defaults, stutter
    off unless asked for, on a full capture ring of noise. The Gesture is held for all the rounds. */
Timing measure (const std::vector<std::pair<int, float>>& fields)
{
    KelpwickProcessor processor;
    processor.prepareToPlay (kRate, kBlock);

    const auto set = [&] (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    set ("global.quantize", 0.0f);
    set ("global.gestureLength", 7.0f); // "Hold"

    auto& gesture = processor.bank.snapshots[0];
    gesture[vx::fields::stutterOn].store (0.0f);

    for (const auto& [field, value] : fields)
        gesture[(size_t) field].store (value);

    // One second of noise, fed block by block as a host would.
    std::vector<float> noise[2];
    juce::Random random (99);

    for (auto& channel : noise)
    {
        channel.resize ((size_t) kRate);

        for (auto& sample : channel)
            sample = (random.nextFloat() * 2.0f - 1.0f) * 0.3f;
    }

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer none, press;
    press.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    long long now = 0;

    const auto fill = [&]
    {
        const auto offset = (size_t) (now % (long long) kRate) / kBlock * kBlock;

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (c), noise[c].data() + offset, kBlock);

        now += kBlock;
    };

    for (int b = 0; b < (int) (12.0 * kRate) / kBlock; ++b)
    {
        fill();
        processor.processBlock (buffer, none);
    }

    fill();
    processor.processBlock (buffer, press);

    const auto blocks = (int) ((quick() ? 0.5 : kMeasuredSeconds) * kRate / kBlock);
    Timing best;

    // The fastest of a few rounds: on a shared machine the slower ones measure the neighbours.
    for (int round = 0; round < (quick() ? 1 : kRounds); ++round)
    {
        const auto wallStart = std::chrono::steady_clock::now();
        const auto cpuStart = threadSeconds();

        for (int b = 0; b < blocks; ++b)
        {
            fill();
            processor.processBlock (buffer, none);
        }

        const auto cpu = threadSeconds() - cpuStart;
        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        const auto audioSeconds = (double) blocks * kBlock / kRate;
        best.wallFactor = std::max (best.wallFactor, audioSeconds / wall);
        best.cpuFactor = std::max (best.cpuFactor, audioSeconds / cpu);
        best.slowestWallFactor = std::min (best.slowestWallFactor, audioSeconds / wall);
    }

    return best;
}

double nanosecondsPerSample (double factor) { return 1.0e9 / (kRate * factor); }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    using namespace vx::fields;

    struct Row
    {
        const char* name;
        std::vector<std::pair<int, float>> fields;
    };

    const std::vector<Row> rows {
        { "no module", {} },
        { "stutter", { { stutterOn, 1.0f } } },
        { "divide", { { divideOn, 1.0f } } },
        { "gate", { { gateOn, 1.0f } } },
        { "pitch", { { pitchOn, 1.0f } } },
        { "filter", { { filterOn, 1.0f } } },
        { "flanger", { { flangerOn, 1.0f } } },
        { "ring mod", { { ringmodOn, 1.0f } } },
        { "crush", { { crushOn, 1.0f } } },
        { "drive", { { driveOn, 1.0f } } },
        { "tape stop", { { tapeOn, 1.0f } } },
        { "destroy crusher (Destroy 40)", { { macroDestroy, 40.0f } } },
        { "delay send", { { delayOn, 1.0f } } },
        { "reverb send", { { reverbOn, 1.0f } } },
        { "Motion (random, filter cutoff)",
          { { filterOn, 1.0f }, { motionTarget, 1.0f }, { motionShape, 5.0f }, { motionAmount, 100.0f } } },
        { "every module, Motion, sends",
          { { stutterOn, 1.0f },
            { gateOn, 1.0f },
            { filterOn, 1.0f },
            { pitchOn, 1.0f },
            { delayOn, 1.0f },
            { crushOn, 1.0f },
            { tapeOn, 1.0f },
            { reverbOn, 1.0f },
            { divideOn, 1.0f },
            { flangerOn, 1.0f },
            { driveOn, 1.0f },
            { ringmodOn, 1.0f },
            { motionTarget, 1.0f },
            { motionShape, 5.0f },
            { motionAmount, 100.0f },
            { macroDestroy, 40.0f },
            { divideBars, 2.0f } } },
    };

    std::printf ("processBlock at 48 kHz stereo in %d-sample blocks, %.0f s of audio per round, best of %d rounds\n\n",
                 kBlock, kMeasuredSeconds, kRounds);
    std::printf ("%-32s %12s %12s %14s %14s %16s\n", "Gesture", "wall x", "cpu x", "cpu ns/sample", "cost ns/sample",
                 "slowest wall x");

    double baseNs = 0.0;

    // Optional arguments name rows to measure (any part of their names); the first row is always measured.
    const auto wanted = [argc, argv] (const Row& row)
    {
        if (argc < 2 || row.fields.empty())
            return true;

        for (int a = 1; a < argc; ++a)
            if (std::strstr (row.name, argv[a]) != nullptr)
                return true;

        return false;
    };

    for (const auto& row : rows)
    {
        if (! wanted (row))
            continue;

        const auto timing = measure (row.fields);
        const auto ns = nanosecondsPerSample (timing.cpuFactor);

        if (row.fields.empty())
            baseNs = ns;

        std::printf ("%-32s %12.1f %12.1f %14.1f %14.1f %16.1f\n", row.name, timing.wallFactor, timing.cpuFactor, ns,
                     ns - baseNs, timing.slowestWallFactor);
    }

    std::printf ("\nbudget for 250x real time: %.1f ns a sample\n", nanosecondsPerSample (250.0));
    return 0;
}
