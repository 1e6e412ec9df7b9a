#include "engine/GestureEngine.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** One engine rendering blocks of a fixed input in place, as the processor does: the ring is written
    first, the output starts as the input. Either the dry input is copied before every block, or its
    copy is left to the engine, with the dry buffer filled with NaN so any read of an unfilled one shows. */
struct DryRig
{
    explicit DryRig (bool deferred) : deferDry (deferred)
    {
        auto& gesture = processor.bank.snapshots[0];
        gesture[vx::fields::stutterOn].store (0.0f); // the chain plays the dry input
        gesture[vx::fields::filterOn].store (1.0f);
        gesture[vx::fields::delayOn].store (1.0f); // a tail after the fade-out
        gesture[vx::fields::macroDestroy].store (30.0f);

        clock.prepare (kRate);
        ring.prepare (2, (int) (12 * kRate));
        engine.prepare (kRate, kBlock, 2, &ring);
        params.quantize = 0;

        for (auto& channel : dry)
            channel.assign ((size_t) kBlock, 0.0f);
    }

    static float input (int channel, long long i)
    {
        return 0.4f * std::sin ((float) i * (channel == 0 ? 0.031f : 0.047f));
    }

    /** Renders one block; returns whether the engine reported a filled dry input. */
    bool block (const juce::MidiBuffer& midi, std::vector<float> (&out)[2])
    {
        for (int c = 0; c < 2; ++c)
        {
            out[c].resize ((size_t) kBlock);

            for (int i = 0; i < kBlock; ++i)
                out[c][(size_t) i] = input (c, now + i);
        }

        float* outPtrs[] = { out[0].data(), out[1].data() };
        float* dryPtrs[] = { dry[0].data(), dry[1].data() };
        ring.write (outPtrs, 2, kBlock);

        for (int c = 0; c < 2; ++c)
        {
            if (deferDry)
                std::fill (dry[c].begin(), dry[c].end(), std::numeric_limits<float>::quiet_NaN());
            else
                std::copy (out[c].begin(), out[c].end(), dry[c].begin());
        }

        if (deferDry)
            engine.deferDryCopy (dryPtrs);

        engine.process (outPtrs, dryPtrs, 2, kBlock, midi, clock, processor.bank, params);
        clock.ppqPosition += (double) kBlock / clock.samplesPerBeat();
        now += kBlock;
        return engine.dryInputFilled();
    }

    bool deferDry;
    KelpwickProcessor processor;
    CircularBuffer ring;
    GestureEngine engine;
    TempoClock clock;
    GestureEngine::GlobalParams params;
    std::vector<float> dry[2];
    long long now = 0;
};

juce::MidiBuffer midiAt (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;

    for (const auto& [message, offset] : events)
        midi.addEvent (message, offset);

    return midi;
}
} // namespace

TEST (DeferredDryCopy, SoundsExactlyLikeCopyingTheDryInputEveryBlock)
{
    // Silence, a press mid-block, a second press in one block (both voices sounding while the old one
    // fades), the release, the fade-out and the delay's tail, then silence again.
    const auto on = [] (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); };
    const auto off = [] (int note) { return juce::MidiMessage::noteOff (1, note); };
    std::vector<juce::MidiBuffer> script (1200);
    script[20] = midiAt ({ { on (36), 200 } });
    script[60] = midiAt ({ { off (36), 10 }, { on (36), 11 }, { off (36), 40 }, { on (36), 200 } });
    script[200] = midiAt ({ { off (36), 0 } });

    DryRig copied (false), deferred (true);
    std::vector<float> a[2], b[2];
    int silentBlocks = 0;

    for (size_t k = 0; k < script.size(); ++k)
    {
        copied.block (script[k], a);
        const bool filled = deferred.block (script[k], b);
        const bool sounded = deferred.engine.voices[0].isActive() || deferred.engine.voices[1].isActive();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                ASSERT_EQ (a[c][(size_t) i], b[c][(size_t) i]) << "block " << k << " channel " << c << " sample " << i;

        if (! filled)
        {
            // Nothing sounded: no copy was made and the output is still the input.
            ++silentBlocks;
            EXPECT_FALSE (sounded) << k;
            EXPECT_TRUE (std::isnan (deferred.dry[0][0])) << k;
            EXPECT_EQ (b[1][(size_t) kBlock - 1], DryRig::input (1, deferred.now - 1)) << k;
        }
    }

    // Before the first press and after the tail has rung out.
    EXPECT_GT (silentBlocks, 20 + 200);
    EXPECT_TRUE (deferred.block ({}, b) == false);
}
