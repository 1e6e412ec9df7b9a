/*
 * Tests the gate, ring modulator and bit crusher modules. Each test sets up a module with
 * prepare(rate, channels), sets its public fields directly, then calls process on a buffer in
 * place. Blocks are often split at odd sizes so that step edges, carrier phase and hold counts
 * land inside blocks; this shows that state carries over from one call to the next. The gate also
 * takes a count of samples since the trigger, so its pattern is read relative to the trigger
 * rather than to the buffer.
 */
#include "engine/modules/CrushModule.h"
#include "engine/modules/GateModule.h"
#include "engine/modules/RingModModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Used for every prepare call and to turn the ring modulator's 220 Hz carrier into a per-sample
// phase step.
constexpr double kRate = 48000.0;

/** Runs a module over a stereo buffer of constant value in blocks, returning the processed buffer. */
template <typename ProcessBlock>
std::vector<std::vector<float>> runStereo (int length, float value, int block, ProcessBlock&& processBlock)
{
    // Two channels filled with the constant; the module writes its output over them, so the
    // returned vectors are the result.
    std::vector<std::vector<float>> audio (2, std::vector<float> ((size_t) length, value));
    float* channels[] = { audio[0].data(), audio[1].data() };

    // The last block is shorter when length is not a multiple of block. For example, 96000 samples
    // in blocks of 61 give 1573 full blocks and a final block of 47.
    for (int start = 0; start < length; start += block)
        processBlock (channels, start, std::min (block, length - start));

    return audio;
}
} // namespace

TEST (GateModule, PatternEightyFiveSilencesEveryOtherStepCountedFromTheTrigger)
{
    GateModule gate;
    gate.prepare (kRate, 2);
    gate.stepSamples = 12000; // "1/8" at 120 BPM
    // 85 is binary 01010101, so bits 0, 2, 4 and 6 are set. Over 96000 samples there are eight
    // 12000-sample steps, and the even ones are open.
    gate.pattern = 85;
    gate.closedLevel = 0.0f;
    // Coefficients of 1 make the level jump straight to its target, so exact equality can be
    // asserted at every step edge.
    gate.attackCoefficient = 1.0f;
    gate.releaseCoefficient = 1.0f;

    // Odd block sizes so that steps fall inside blocks.
    const auto audio = runStereo (96000, 1.0f, 61,
                                  [&] (float* const* ch, int start, int n) { gate.process (ch, 2, start, n, start); });

    for (int i = 0; i < 96000; ++i)
    {
        // For example, i = 23999 is in step 1 and gives 0, while i = 24000 is in step 2 and gives
        // 1.
        const float expected = ((i / 12000) % 2 == 0) ? 1.0f : 0.0f;
        ASSERT_EQ (audio[0][(size_t) i], expected) << "sample " << i;
        ASSERT_EQ (audio[1][(size_t) i], expected) << "sample " << i;
    }
}

TEST (GateModule, StepsFollowTheVoicesElapsedCountAndAttackShapesTheEdges)
{
    GateModule gate;
    gate.prepare (kRate, 1);
    gate.stepSamples = 100;
    gate.pattern = 0b10; // step 1 open, the rest closed
    gate.closedLevel = 0.0f;
    gate.attackCoefficient = 0.5f;
    gate.releaseCoefficient = 1.0f;

    std::vector<float> audio (100, 1.0f);
    float* channels[] = { audio.data() };
    // Index 0 is 50 samples after the trigger. Indices 0..49 therefore fall in closed step 0, and
    // index 50 is where step 1 begins.
    gate.process (channels, 1, 0, 100, 50); // samples 50..149 after the trigger

    EXPECT_EQ (audio[0], 0.0f);
    EXPECT_EQ (audio[49], 0.0f);
    // With attack 0.5 the level moves halfway to 1 on each sample: 0.5, then 0.75, then 0.875.
    // After 50 samples it is within 2^-50 of 1.
    EXPECT_FLOAT_EQ (audio[50], 0.5f); // step 1 opens at sample 100 after the trigger
    EXPECT_FLOAT_EQ (audio[51], 0.75f);
    EXPECT_NEAR (audio[99], 1.0f, 1.0e-6f);
}

TEST (GateModule, DepthZeroLeavesTheSignalAndADepthChangeGlidesAcrossTheSegment)
{
    GateModule gate;
    gate.prepare (kRate, 1);
    gate.stepSamples = 1000;
    gate.pattern = 0; // every step closed
    // With closedLevel 1, a closed step passes the signal unchanged, so the first segment must
    // stay exactly at 1.
    gate.closedLevel = 1.0f;

    std::vector<float> audio (200, 1.0f);
    float* channels[] = { audio.data() };
    gate.process (channels, 1, 0, 100, 0);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (audio[(size_t) i], 1.0f);

    gate.closedLevel = 0.0f;
    // The level target drops to 0 between calls. The gate spreads the change over this 100-sample
    // segment, falling 0.01 per sample until it reaches 0 at the last sample.
    gate.process (channels, 1, 100, 100, 100);

    for (int i = 101; i < 200; ++i)
        ASSERT_NEAR (audio[(size_t) i], audio[(size_t) i - 1] - 0.01f, 1.0e-4f) << "sample " << i;

    EXPECT_NEAR (audio[199], 0.0f, 1.0e-5f);
}

TEST (RingModModule, FullMixIsTheSignalTimesTheCarrierWithTheSecondChannelAQuarterTurnAhead)
{
    // 220 Hz × 2π / 48000 ≈ 0.0288 radians per sample.
    const double step = 220.0 * 2.0 * 3.14159265358979323846 / kRate;

    RingModModule ring;
    ring.prepare (kRate, 2);
    ring.phaseStep = step;
    ring.mix = 1.0f;

    const auto audio =
        runStereo (1000, 0.5f, 64, [&] (float* const* ch, int start, int n) { ring.process (ch, 2, start, n); });

    for (int i = 0; i < 1000; ++i)
    {
        // fmod keeps the reference phase in [0, 2π). The tight tolerance across 64-sample blocks
        // shows that the carrier phase continues from one block to the next.
        const double phase = std::fmod (i * step, 2.0 * 3.14159265358979323846);
        ASSERT_NEAR (audio[0][(size_t) i], 0.5 * std::sin (phase), 1.0e-5) << "sample " << i;
        ASSERT_NEAR (audio[1][(size_t) i], 0.5 * std::cos (phase), 1.0e-5) << "sample " << i;
    }
}

TEST (RingModModule, MonoBusProcessesChannelZeroOnlyAndMixZeroIsDry)
{
    RingModModule ring;
    // The module is prepared for one channel but given two in process. Only channel 0 changes, and
    // channel 1 keeps its input of 1.
    ring.prepare (kRate, 1);
    ring.phaseStep = 0.3;
    ring.mix = 1.0f;

    auto audio =
        runStereo (100, 1.0f, 64, [&] (float* const* ch, int start, int n) { ring.process (ch, 2, start, n); });
    // After 10 samples at a step of 0.3 the phase is 3.0, so the output is 1 × sin 3.0 ≈ 0.141.
    EXPECT_NEAR (audio[0][10], std::sin (3.0), 1.0e-6);
    EXPECT_EQ (audio[1][10], 1.0f);

    ring.mix = 0.0f;
    // At mix 0 the input comes out unchanged, whatever the carrier phase is.
    audio = runStereo (100, 0.7f, 64, [&] (float* const* ch, int start, int n) { ring.process (ch, 1, start, n); });
    EXPECT_FLOAT_EQ (audio[0][57], 0.7f);
}

namespace
{
// Makes a rising ramp from just above −1 to just below 1 in steps of 2/length.
std::vector<float> ramp (int length)
{
    std::vector<float> v ((size_t) length);

    for (int i = 0; i < length; ++i)
        v[(size_t) i] = -1.0f + 2.0f * (float) i / (float) length + 0.0013f;

    return v;
}
} // namespace

TEST (CrushModule, EightBitsRateFourHoldsEachValueForFourSamplesOnStepsOfAHundredTwentyEighth)
{
    CrushModule crush;
    crush.prepare (kRate, 1);
    crush.levels = 128.0f;
    // Quantising uses round(x × levels) / levels. Holding keeps each taken value for holdSamples
    // samples.
    crush.holdSamples = 4;
    crush.mix = 1.0f;

    const auto input = ramp (4000);
    auto output = input;
    float* channels[] = { output.data() };

    // 37 is not a multiple of 4, so holds run across block boundaries: 108 blocks of 37 and then a
    // final block of 4.
    for (int start = 0; start < 4000; start += 37)
        crush.process (channels, 1, start, std::min (37, 4000 - start));

    for (int i = 0; i < 4000; ++i)
    {
        // The held value comes from the first sample of each group of four. For example, i = 6
        // takes input 4.
        const int taken = i - i % 4;
        ASSERT_FLOAT_EQ (output[(size_t) i], std::round (input[(size_t) taken] * 128.0f) / 128.0f) << "sample " << i;
        // Also checks that every output lies on the 1/128 grid.
        ASSERT_FLOAT_EQ (output[(size_t) i] * 128.0f, std::round (output[(size_t) i] * 128.0f));
    }
}

TEST (CrushModule, OneLevelRoundsToWholeNumbersHalvesAwayFromZero)
{
    CrushModule crush;
    crush.prepare (kRate, 2);
    crush.levels = 1.0f;
    crush.holdSamples = 1;
    crush.mix = 1.0f;

    std::vector<float> left { 0.5f, -0.5f, 0.49f, 1.6f }, right { -1.5f, 0.2f, -0.51f, 0.0f };
    float* channels[] = { left.data(), right.data() };
    crush.process (channels, 2, 0, 4);

    // Halves round away from zero: 0.5 gives 1 and −0.5 gives −1. Values outside ±1 are not
    // clamped: 1.6 gives 2 and −1.5 gives −2.
    EXPECT_EQ (left, (std::vector<float> { 1.0f, -1.0f, 0.0f, 2.0f }));
    EXPECT_EQ (right, (std::vector<float> { -2.0f, 0.0f, -1.0f, 0.0f }));
}

TEST (CrushModule, HoldCounterCarriesAcrossSegmentsAndMixChangesGlide)
{
    CrushModule crush;
    crush.prepare (kRate, 1);
    crush.levels = 4.0f;
    crush.holdSamples = 10;
    crush.mix = 0.0f;

    std::vector<float> audio (200, 1.0f);
    float* channels[] = { audio.data() };
    // At mix 0 the output stays dry, but the hold still takes the value at sample 0 (round(1 × 4)
    // / 4 = 1) and counts five samples into the hold.
    crush.process (channels, 1, 0, 5);
    EXPECT_EQ (crush.holdCounter, 5);

    // Held value 1 against a dry 0.3: the output follows the mix from 0 to 1 over the segment.
    std::fill (audio.begin(), audio.end(), 0.3f);
    crush.mix = 1.0f;
    crush.process (channels, 1, 5, 5);
    // At the first sample the mix has only just started moving from 0 toward 1, so the output is
    // barely above the dry 0.3.
    EXPECT_GT (audio[5], 0.3f);
    EXPECT_LT (audio[5], 0.5f);
    EXPECT_FLOAT_EQ (audio[9], 1.0f);
    // The counter reaches 10 at the end of this segment and wraps to 0.
    EXPECT_EQ (crush.holdCounter, 0);

    crush.process (channels, 1, 10, 1);
    // The dry input is now 0.3, and round(0.3 × 4) / 4 = round(1.2) / 4 = 0.25.
    EXPECT_FLOAT_EQ (audio[10], 0.25f); // the next value is taken only now
}
