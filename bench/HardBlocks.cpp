// The single blocks a performer is most likely to hear drop out, at 48 and 192 kHz in 16-, 32- and
// 64-sample blocks:
// the block of a press at the slowest and fastest tempo with the longest and shortest stutter
// division, the block of a 16-note chord struck on one sample, the block in which "On/Off" goes off
// while every delay, tape and pitch line is full, the blocks in which a send's tail runs out, and a roll:
// a pad or a 16-note chord struck again while its voices still fade out, every module on and the
// replaying modules at their longest smoothing.
//
// Each case is a fixed script, played several times over on fresh processors. Per case it prints
// the worst block as a share of the block's real-time budget twice: the worst of each block's fastest
// run (what the block itself costs, with this shared machine's interruptions taken out) and the plain
// worst block of any run. The target for the first is 25 %. Arguments name cases to measure (any part of
// their names), and "48" or "192" one rate.

#include "bench/AudioThreadHooks.h"
#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kChannels = 2;
constexpr int kRepeats = 5;
constexpr double kTargetShare = 0.25;

/** A processor playing noise in blocks of one size, its capture ring full. */
struct Rig
{
    Rig (double sampleRate, int blockSize, double bpm) : rate (sampleRate), block (blockSize), buffer (kChannels, block)
    {
        processor.prepareToPlay (rate, block);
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
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

        countingThisThread = true;
        const auto start = Clock::now();
        processor.processBlock (buffer, midi);
        const auto end = Clock::now();
        countingThisThread = false;
        now += block;
        return std::chrono::duration<double> (end - start).count();
    }

    void playSeconds (double seconds)
    {
        juce::MidiBuffer none;

        for (const auto end = now + (long long) (seconds * rate); now < end;)
            play (none);
    }

    double rate;
    int block;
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

/** Strikes at 0, 60, 65, 70 and 75 ms: from the third on, each meets voices still fading out from the
    strike before last. */
Case roll (const char* name, int notes)
{
    return { name, 120.0,
             [] (Rig& rig)
             {
                 for (int slot = 0; slot < GestureBank::kSlotsPerBank; ++slot)
                 {
                     auto& gesture = rig.processor.bank.snapshots[(size_t) slot];
                     everyModuleOn (gesture);
                     gesture[vx::fields::stutterSmoothing].store (50.0f);
                     gesture[vx::fields::divideSmoothing].store (80.0f);
                 }

                 rig.fillCaptureRing();
             },
             0.3,
             [notes] (Rig& rig, int b)
             {
                 for (const auto ms : { 0.0, 60.0, 65.0, 70.0, 75.0 })
                     if (b == (int) (ms * 0.001 * rig.rate / rig.block))
                         return chord (notes);

                 return juce::MidiBuffer();
             } };
}

struct Result
{
    double fastestWorst = 0.0;
    double plainWorst = 0.0;
    int worstBlock = 0; // index of the block with the worst fastest run
};

Result measure (const Case& c, double rate, int blockSize)
{
    const auto blocks = (int) (c.measuredSeconds * rate / blockSize);
    std::vector<double> fastest ((size_t) blocks, 1.0e9);
    Result result;

    for (int repeat = 0; repeat < kRepeats; ++repeat)
    {
        Rig rig (rate, blockSize, c.bpm);
        c.setUp (rig);

        for (int b = 0; b < blocks; ++b)
        {
            auto midi = c.block (rig, b);
            const auto seconds = rig.time (midi);
            fastest[(size_t) b] = std::min (fastest[(size_t) b], seconds);
            result.plainWorst = std::max (result.plainWorst, seconds);
        }
    }

    const auto worst = std::max_element (fastest.begin(), fastest.end());
    result.fastestWorst = *worst;
    result.worstBlock = (int) (worst - fastest.begin());
    return result;
}
} // namespace

int main (int argc, char** argv)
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
        roll ("roll, one pad", 1),
        roll ("roll, 16-note chord", 16),
    };

    std::printf ("Worst single block as a share of its real-time budget: the worst of each block's fastest of %d "
                 "runs, and the plain worst block of any run. Target %.0f %%.\n\n",
                 kRepeats, 100.0 * kTargetShare);
    std::printf ("%-30s %8s %6s %16s %14s %12s  %s\n", "case", "rate", "block", "fastest-of-runs", "plain worst",
                 "worst at", "");

    // Arguments "48" and "192" pick rates, any other argument cases by a part of their names.
    const auto wanted = [argc, argv] (const char* name, double rate)
    {
        bool rateNamed = false, rateWanted = false, caseNamed = false, caseWanted = false;

        for (int a = 1; a < argc; ++a)
        {
            const auto number = std::atof (argv[a]);

            if (number == 48.0 || number == 192.0)
            {
                rateNamed = true;
                rateWanted = rateWanted || number * 1000.0 == rate;
            }
            else
            {
                caseNamed = true;
                caseWanted = caseWanted || std::strstr (name, argv[a]) != nullptr;
            }
        }

        return (! rateNamed || rateWanted) && (! caseNamed || caseWanted);
    };

    bool allWithin = true;

    for (const auto rate : { 48000.0, 192000.0 })
    {
        for (const auto blockSize : { 16, 32, 64 })
        {
            const auto budget = blockSize / rate;

            for (const auto& c : cases)
            {
                if (! wanted (c.name, rate))
                    continue;

                const auto result = measure (c, rate, blockSize);
                const bool within = result.fastestWorst <= kTargetShare * budget;
                allWithin = allWithin && within;
                std::printf ("%-30s %5.0f kHz %6d %14.1f %% %12.1f %% %9.1f ms  %s\n", c.name, rate / 1000.0, blockSize,
                             100.0 * result.fastestWorst / budget, 100.0 * result.plainWorst / budget,
                             1000.0 * result.worstBlock * blockSize / rate, within ? "" : "over target");
                std::fflush (stdout);
            }
        }
    }

    return reportAudioThreadCounts (allWithin ? "every case within target" : "SOME CASES OVER TARGET");
}
