#include "engine/GestureVoice.h"
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace vx::fields;

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

float inputAt (long long i)
{
    const auto t = (float) i;
    return 0.5f * std::sin (t * 0.029f) + 0.2f * std::sin (t * 0.0061f + 0.5f);
}

/** A processor at 48 kHz in 64-sample blocks on its internal 120 BPM clock, triggering on pad note 36
    without quantize, fully wet at unity gain and without the limiter, so its output is the engine's. */
struct Rig
{
    Rig()
    {
        processor.prepareToPlay (kRate, kBlock);
        set ("global.quantize", 0.0f);
        set ("global.limiter", 0.0f);
        set ("stutter.on", 0.0f);
        set ("stutter.smoothing", 1.0f);
    }

    void set (const char* id, float value)
    {
        kelpwick::testing::setPlain (processor, id, value);
    }

    /** Plays the input (the same on both channels) for n samples, pressing pad note 36 at the start
        when asked to. Returns the left output. */
    std::vector<float> play (int n, bool pressPad)
    {
        std::vector<float> left;

        for (int done = 0; done < n; done += kBlock)
        {
            juce::AudioBuffer<float> buffer (2, kBlock);
            juce::MidiBuffer midi;

            for (int i = 0; i < kBlock; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, inputAt (now + i));

            if (pressPad && done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);

            processor.processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
            now += kBlock;
        }

        return left;
    }

    GestureVoice::Values slotValues() const
    {
        GestureVoice::Values values {};

        for (size_t i = 0; i < values.size(); ++i)
            values[i] = processor.bank.snapshots[0][i].load();

        return values;
    }

    KelpwickProcessor processor;
    long long now = 0;
};

double rmsAgainstInput (const std::vector<float>& out, long long offset, size_t from)
{
    double sum = 0.0;

    for (size_t i = from; i < out.size(); ++i)
    {
        const double d = out[i] - inputAt (offset + (long long) i);
        sum += d * d;
    }

    return std::sqrt (sum / (double) (out.size() - from));
}
} // namespace

TEST (ProcessorModules, EachModuleAloneIsHeardAndNoModuleLeavesTheInput)
{
    struct Case
    {
        const char* onSwitch;
        double minimumChange;
    };

    // Default settings of each module; the delay's first echo ("1/8", 12000 samples) falls inside the run.
    const Case cases[] = {
        { nullptr, 0.0 },      { "gate.on", 0.05 },    { "pitch.on", 0.05 }, { "filter.on", 0.05 },
        { "crush.on", 0.001 }, { "tape.on", 0.02 },    { "delay.on", 0.02 }, { "reverb.on", 0.01 },
        { "divide.on", 0.05 }, { "flanger.on", 0.05 }, { "drive.on", 0.05 }, { "ringmod.on", 0.05 }
    };

    for (const auto& c : cases)
    {
        Rig rig;

        if (c.onSwitch != nullptr)
            rig.set (c.onSwitch, 1.0f);

        // A bar of input first, so the divide module has something to replay.
        rig.play (96000, false);
        const auto offset = rig.now;
        const auto out = rig.play (24000, true);
        const auto change = rmsAgainstInput (out, offset, 128);

        if (c.onSwitch == nullptr)
            EXPECT_LT (change, 1.0e-6) << "no module";
        else
            EXPECT_GT (change, c.minimumChange) << c.onSwitch;
    }
}

TEST (ProcessorModules, ProcessorPlaysTheWholeChainAndBothSendsLikeTheVoice)
{
    Rig rig;

    for (auto id : { "gate.on", "pitch.on", "filter.on", "crush.on", "tape.on", "delay.on", "reverb.on", "flanger.on",
                     "drive.on", "ringmod.on" })
        rig.set (id, 1.0f);

    rig.set ("gate.depth", 60.0f);
    rig.set ("delay.division", 6.0f);
    rig.set ("macro.destroy", 30.0f);
    rig.set ("motion.target", 4.0f); // "Crush Mix"
    rig.set ("motion.amount", 80.0f);

    const auto values = rig.slotValues();
    ASSERT_EQ (values[reverbOn], 1.0f);
    ASSERT_EQ (values[gateDepth], 60.0f);

    const auto out = rig.play (48000, true);

    // The same Gesture on a voice of its own, triggered at the same sample with what the engine passes.
    TempoClock clock;
    clock.prepare (kRate);
    CircularBuffer ring;
    ring.prepare (2, (int) (12 * kRate));
    GestureVoice voice;
    voice.prepare (kRate, kBlock, 2, &ring);

    std::vector<float> expected;
    std::vector<float> dry[2], wet[2];

    for (int done = 0; done < 48000; done += kBlock)
    {
        for (int c = 0; c < 2; ++c)
        {
            dry[c].resize (kBlock);

            for (int i = 0; i < kBlock; ++i)
                dry[c][(size_t) i] = inputAt (done + i);

            wet[c] = dry[c];
        }

        const float* dryPtrs[] = { dry[0].data(), dry[1].data() };
        float* wetPtrs[] = { wet[0].data(), wet[1].data() };
        ring.write (dryPtrs, 2, kBlock);

        if (done == 0)
            voice.trigger (values, clock, -1, 96000, 1.0f, kBlock);

        voice.process (wetPtrs, dryPtrs, 2, 0, kBlock);
        expected.insert (expected.end(), wet[0].begin(), wet[0].end());
    }

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], expected[i], 1.0e-5f) << "sample " << i;

    EXPECT_GT (rmsAgainstInput (out, 0, 128), 0.05);
}
