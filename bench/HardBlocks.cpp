// The single blocks a performer is most likely to hear drop out, at 48 and 192 kHz in 64-sample blocks:
// the block of a press at the slowest and fastest tempo with the longest and shortest stutter
// division, the block of a 16-note chord struck on one sample, the block in which "On/Off" goes off
// while every delay, tape and pitch line is full, and the blocks in which a send's tail runs out.
//
// Each case is a fixed script, played several times over on fresh processors. Per case it prints
// the worst block as a share of the block's real-time budget twice: the worst of each block's fastest
// run (what the block itself costs, with this shared machine's interruptions taken out) and the plain
// worst block of any run. The target for the first is 25 %.

#include "bench/AudioThreadHooks.h"
#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kBlock = 64;
constexpr int kChannels = 2;
constexpr int kRepeats = 5;
constexpr double kTargetShare = 0.25;

/** A processor playing noise in 64-sample blocks, its capture ring full. */
struct Rig
{
    Rig (double sampleRate, double bpm) : rate (sampleRate), buffer (kChannels, kBlock)
    {
        processor.prepareToPlay (rate, kBlock);
        set ("global.quantize", 0.0f);
        set ("global.gestureLength", 7.0f);
        set ("clock.bpm", (float) bpm);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void fillCaptureRing()
    {
        juce::MidiBuffer none;

        while (now < (long long) (KelpwickProcessor::kCaptureSeconds * rate))
            play (none);
    }

    void play (juce::MidiBuffer& midi) { time (midi); }

    /** One block as a host plays it; answers the seconds processBlock took. */
    double time (juce::MidiBuffer& midi)
    {
        for (int c = 0; c < kChannels; ++c)
            for (int i = 0; i < kBlock; ++i)
                buffer.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

        countingThisThread = true;
        const auto start = Clock::now();
        processor.processBlock (buffer, midi);
        const auto end = Clock::now();
        countingThisThread = false;
        now += kBlock;
        return std::chrono::duration<double> (end - start).count();
    }

    void playSeconds (double seconds)
    {
        juce::MidiBuffer none;

        for (const auto end = now + (long long) (seconds * rate); now < end;)
            play (none);
    }

    double rate;
    KelpwickProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::Random random { 99 };
    long long now = 0;
};

juce::MidiBuffer chord (int notes)
{
    juce::MidiBuffer midi;

    for (int n = 0; n < notes; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + n, (juce::uint8) 100), 0);

    return midi;
}

void everyModuleOn (GestureBank::Snapshot& gesture)
{
    using namespace vx::fields;

    for (auto field : GestureVoice::kOnSwitchFields)
        gesture[(size_t) field].store (1.0f);

    gesture[divideBars].store (2.0f); // four bars
}

/** A case: what happens before the measured blocks, and the measured blocks themselves (each gets the
    index of the block and answers the MIDI to play in it). */
struct Case
{
    const char* name;
    double bpm;
    std::function<void (Rig&)> setUp;
    double measuredSeconds;
    std::function<juce::MidiBuffer (Rig&, int)> block;
};

Case press (const char* name, double bpm, int divisionIndex)
{
    return { name, bpm,
             [divisionIndex] (Rig& rig)
             {
                 rig.processor.bank.snapshots[0][vx::fields::stutterDivision].store ((float) divisionIndex);
                 rig.fillCaptureRing();
             },
             0.5, [] (Rig&, int b) { return b == 0 ? chord (1) : juce::MidiBuffer(); } };
}

struct Result
{
    double fastestWorst = 0.0;
    double plainWorst = 0.0;
};

Result measure (const Case& c, double rate)
{
    const auto blocks = (int) (c.measuredSeconds * rate / kBlock);
    std::vector<double> fastest ((size_t) blocks, 1.0e9);
    Result result;

    for (int repeat = 0; repeat < kRepeats; ++repeat)
    {
        Rig rig (rate, c.bpm);
        c.setUp (rig);

        for (int b = 0; b < blocks; ++b)
        {
            auto midi = c.block (rig, b);
            const auto seconds = rig.time (midi);
            fastest[(size_t) b] = std::min (fastest[(size_t) b], seconds);
            result.plainWorst = std::max (result.plainWorst, seconds);
        }
    }

    result.fastestWorst = *std::max_element (fastest.begin(), fastest.end());
    return result;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    resolveLockHook();

    const std::vector<Case> cases {
        press ("press, 40 BPM, 1/1", 40.0, 0),
        press ("press, 40 BPM, 1/32", 40.0, 5),
        press ("press, 240 BPM, 1/1", 240.0, 0),
        press ("press, 240 BPM, 1/32", 240.0, 5),
        { "16-note chord, every module", 40.0,
          [] (Rig& rig)
          {
              for (int slot = 0; slot < GestureBank::kSlotsPerBank; ++slot)
                  everyModuleOn (rig.processor.bank.snapshots[(size_t) slot]);

              rig.fillCaptureRing();
          },
          0.5, [] (Rig&, int b) { return b == 0 ? chord (16) : juce::MidiBuffer(); } },
        { "On/Off off, every line full", 120.0,
          [] (Rig& rig)
          {
              everyModuleOn (rig.processor.bank.snapshots[0]);
              rig.fillCaptureRing();

              // Both voices play long enough to fill every line, then the switch goes off.
              for (int n = 0; n < 2; ++n)
              {
                  auto midi = chord (1);
                  rig.play (midi);
                  rig.playSeconds (4.5);
              }

              rig.set ("global.enabled", 0.0f);
          },
          0.25, [] (Rig&, int) { return juce::MidiBuffer(); } },
        { "tail runs out, every module", 120.0,
          [] (Rig& rig)
          {
              everyModuleOn (rig.processor.bank.snapshots[0]);
              rig.set ("global.gestureLength", 0.0f); // a sixteenth note, then four seconds of tail
              rig.fillCaptureRing();
          },
          4.5, [] (Rig&, int b) { return b == 0 ? chord (1) : juce::MidiBuffer(); } },
    };

    std::printf ("Worst single block in 64-sample blocks, as a share of its real-time budget: the worst of each "
                 "block's fastest of %d runs, and the plain worst block of any run. Target %.0f %%.\n\n",
                 kRepeats, 100.0 * kTargetShare);
    std::printf ("%-30s %8s %16s %14s  %s\n", "case", "rate", "fastest-of-runs", "plain worst", "");

    bool allWithin = true;

    for (const auto rate : { 48000.0, 192000.0 })
    {
        const auto budget = kBlock / rate;

        for (const auto& c : cases)
        {
            const auto result = measure (c, rate);
            const bool within = result.fastestWorst <= kTargetShare * budget;
            allWithin = allWithin && within;
            std::printf ("%-30s %5.0f kHz %14.1f %% %12.1f %%  %s\n", c.name, rate / 1000.0,
                         100.0 * result.fastestWorst / budget, 100.0 * result.plainWorst / budget,
                         within ? "" : "over target");
            std::fflush (stdout);
        }
    }

    const auto allocations = countedAllocations.load();
    const auto locks = countedLocks.load();
    std::printf ("\n%s; inside processBlock: %ld operator new calls, %ld mutex locks\n",
                 allWithin ? "every case within target" : "SOME CASES OVER TARGET", allocations, locks);

    return allocations == 0 && locks == 0 ? 0 : 1;
}
