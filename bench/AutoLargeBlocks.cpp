// Auto in the large blocks hosts use for offline renders: a host at 999 BPM (the fastest tempo a Link
// session takes) with a sixteenth-note Gesture length starts a Gesture on every line, so one block of
// 8192 samples at 22.05 kHz holds 24 starts, each with every module on. The capture ring is full, so
// every stutter and divide start takes the longest fragment.
//
// Per case it prints the worst block as a share of the block's real-time budget twice: the worst of
// each block's fastest of several runs (what the block itself costs, this shared machine's
// interruptions taken out) and the plain worst block of any run. The target for the first is 25 %.

#include "bench/AudioThreadHooks.h"
#include "engine/PluginProcessor.h"
#include "tests/support/TestHost.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kChannels = 2;
constexpr int kRepeats = 5;
constexpr double kMeasuredSeconds = 2.0;
constexpr double kTargetShare = 0.25;

struct Case
{
    double rate;
    int block;
    double bpm;
};

struct Result
{
    double fastestWorst = 0.0;
    double plainWorst = 0.0;
    int mostStartsInABlock = 0;
};

void set (KelpwickProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

Result measure (const Case& c)
{
    const auto blocks = (int) (kMeasuredSeconds * c.rate / c.block);
    std::vector<double> fastest ((size_t) blocks, 1.0e9);
    Result result;

    for (int repeat = 0; repeat < kRepeats; ++repeat)
    {
        KelpwickProcessor processor;
        processor.prepareToPlay (c.rate, c.block);
        set (processor, "global.gestureLength", 0.0f);
        set (processor, "global.quantize", 0.0f);

        for (auto& gesture : processor.bank.snapshots)
            for (auto field : GestureVoice::kOnSwitchFields)
                gesture[(size_t) field].store (1.0f);

        kelpwick::testing::TestHost host;
        host.numerator = 0;
        host.bpm = c.bpm;
        processor.setPlayHead (&host);

        juce::AudioBuffer<float> buffer (kChannels, c.block);
        juce::MidiBuffer midi;
        juce::Random random (7);
        const auto samplesPerBeat = 60.0 / c.bpm * c.rate;
        long long now = 0;

        const auto playBlock = [&]
        {
            for (int ch = 0; ch < kChannels; ++ch)
                for (int i = 0; i < c.block; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

            host.ppq = (double) now / samplesPerBeat;
            const auto triggersBefore =
                processor.engine.voices[0].triggerCount + processor.engine.voices[1].triggerCount;

            countingThisThread = true;
            const auto start = Clock::now();
            processor.processBlock (buffer, midi);
            const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
            countingThisThread = false;

            now += c.block;
            const auto starts = (int) (processor.engine.voices[0].triggerCount + processor.engine.voices[1].triggerCount
                                       - triggersBefore);
            result.mostStartsInABlock = std::max (result.mostStartsInABlock, starts);
            return seconds;
        };

        // Fill the capture ring first, so every start takes the longest fragment there is.
        set (processor, "global.triggerMode", 0.0f);

        while (now < (long long) (KelpwickProcessor::kCaptureSeconds * c.rate))
            playBlock();

        set (processor, "global.triggerMode", 1.0f);

        for (int b = 0; b < blocks; ++b)
        {
            const auto seconds = playBlock();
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

    const Case cases[] = {
        { 22050.0, 8192, 999.0 },  { 44100.0, 8192, 999.0 }, { 48000.0, 2048, 999.0 },
        { 192000.0, 8192, 999.0 }, { 44100.0, 8192, 240.0 },
    };

    std::printf ("Auto on sixteenth notes with every module on, host tempo, worst single block as a share of its "
                 "real-time budget: the worst of each block's fastest of %d runs, and the plain worst block of any "
                 "run. Target %.0f %%.\n\n",
                 kRepeats, 100.0 * kTargetShare);
    std::printf ("%9s %7s %6s %8s %16s %14s  %s\n", "rate", "block", "BPM", "starts", "fastest-of-runs", "plain worst",
                 "");

    bool allWithin = true;

    for (const auto& c : cases)
    {
        const auto budget = c.block / c.rate;
        const auto result = measure (c);
        const bool within = result.fastestWorst <= kTargetShare * budget;
        allWithin = allWithin && within;
        std::printf ("%5.2f kHz %7d %6.0f %8d %14.1f %% %12.1f %%  %s\n", c.rate / 1000.0, c.block, c.bpm,
                     result.mostStartsInABlock, 100.0 * result.fastestWorst / budget,
                     100.0 * result.plainWorst / budget, within ? "" : "over target");
        std::fflush (stdout);
    }

    return reportAudioThreadCounts (allWithin ? "every case within target" : "SOME CASES OVER TARGET");
}
