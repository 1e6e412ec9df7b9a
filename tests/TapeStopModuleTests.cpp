/*
 * Exercises the tape-stop module, which writes each block into a delay line and plays it back from
 * a read head whose speed comes from a static curve of progress and an exponent, scaled by a gain.
 * Each process call takes the block's starting progress and a per-sample progress step, so the
 * tests can drive the curve directly. They then read the public head positions and line length to
 * see how far each head moved and what was heard.
 */
#include "engine/modules/TapeStopModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

// Maps the 0 to 100 curve setting onto an exponent from 1 to 4, clamping outside that range: 50
// gives 2.5 and 100 gives 4.
double exponentFor (float tapeCurve) { return 1.0 + 3.0 * std::clamp (tapeCurve * 0.01, 0.0, 1.0); }
} // namespace

TEST (TapeStopModule, SpeedCurveFollowsTheExponent)
{
    struct Case
    {
        float curve;
        double progress, speed;
    };

    // Speed is 1 minus progress to the exponent, with progress held to 0..1. At exponent 4, 1 -
    // 0.5^4 = 0.9375; progress 1.7 gives 0 and -0.2 gives 1.
    const Case cases[] = {
        { 50.0f, 0.0, 1.0 }, { 50.0f, 0.5, 1.0 - std::pow (0.5, 2.5) },
        { 50.0f, 1.0, 0.0 }, { 0.0f, 0.25, 0.75 },
        { 0.0f, 0.5, 0.5 },  { 100.0f, 0.5, 0.9375 },
        { 50.0f, 1.7, 0.0 }, { 50.0f, -0.2, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (TapeStopModule::speedAt (c.progress, exponentFor (c.curve)), c.speed, 1.0e-12)
            << "curve " << c.curve << " progress " << c.progress;

    EXPECT_NEAR (TapeStopModule::speedAt (0.5, 2.5), 0.823, 0.001);
    // The heard level follows speed to the power 0.4, so a speed of 0.823 at half progress plays
    // at about 0.925.
    EXPECT_NEAR (std::pow (TapeStopModule::speedAt (0.5, 2.5), 0.4), 0.925, 0.001);
}

TEST (TapeStopModule, AtProgressZeroTheOutputEqualsTheInput)
{
    TapeStopModule tape;
    tape.prepare (kRate, 2);
    tape.restartReadHead();

    std::vector<float> left (1000), right (1000);

    for (int i = 0; i < 1000; ++i)
    {
        left[(size_t) i] = std::sin (i * 0.01f);
        right[(size_t) i] = -0.5f * std::sin (i * 0.02f);
    }

    auto outL = left, outR = right;
    float* channels[] = { outL.data(), outR.data() };

    // Progress 0 and step 0 keep the speed at 1, so the head stays level with the writes and the
    // output matches the input exactly. The blocks are 64 samples, with a short last block.
    for (int start = 0; start < 1000; start += 64)
        tape.process (channels, 2, start, std::min (64, 1000 - start), 0.0, 0.0);

    EXPECT_EQ (outL, left);
    EXPECT_EQ (outR, right);
}

TEST (TapeStopModule, ReadHeadSlowsAlongTheCurveAndStopsSilentAtTheEnd)
{
    TapeStopModule tape;
    tape.prepare (kRate, 1);
    tape.curveExponent = 2.5;

    // Prime the line with a constant so the level of the output shows the gain.
    std::vector<float> audio (4800, 1.0f);
    float* channels[] = { audio.data() };
    tape.restartReadHead();
    tape.process (channels, 1, 0, 4800, 0.0, 0.0);

    std::fill (audio.begin(), audio.end(), 1.0f);
    const double before = tape.readPosition;
    tape.process (channels, 1, 0, 1000, 0.5, 0.0);

    // With a zero step the speed holds for the whole block, so the head moves 1000 * (1 -
    // 0.5^2.5), about 823 samples.
    EXPECT_NEAR ((tape.readPosition - before) / 1000.0, 1.0 - std::pow (0.5, 2.5), 1.0e-9);
    EXPECT_NEAR (audio[500], std::pow (1.0 - std::pow (0.5, 2.5), 0.4), 1.0e-5);

    std::fill (audio.begin(), audio.end(), 1.0f);
    const double stopped = tape.readPosition;
    tape.process (channels, 1, 0, 100, 1.0, 0.0);
    // At progress 1 the speed is 0: the head stays put, and the gain 0^0.4 silences the output.
    EXPECT_EQ (tape.readPosition, stopped);
    EXPECT_EQ (audio[50], 0.0f);
}

TEST (TapeStopModule, ProgressStepMovesTheCurveWithinASegment)
{
    TapeStopModule tape;
    tape.prepare (kRate, 1);
    tape.curveExponent = 1.0;
    tape.restartReadHead();

    // Linear curve over 1000 samples: the head travels the area under 1 - p, about 500 samples.
    std::vector<float> audio (1000, 0.0f);
    float* channels[] = { audio.data() };
    tape.process (channels, 1, 0, 1000, 0.0, 0.001);

    // Progress at sample i is i * 0.001, so the head moves the sum of 1 - i/1000 for i from 0 to
    // 999. That is 1000 - 499.5 = 500.5, while the write head moves one per sample.
    EXPECT_NEAR (tape.readPosition, 500.5, 1.0e-6);
    EXPECT_EQ (tape.writePosition, 1000.0);
}

TEST (TapeStopModule, HeadFallingTooFarBehindGivesSilence)
{
    TapeStopModule tape;
    tape.prepare (1000.0, 1); // an 8000-sample line keeps the test short
    // 8000 samples at 1000 Hz is 8 seconds of line.
    ASSERT_EQ (tape.lineLength, 8000);
    tape.restartReadHead();

    std::vector<float> audio (9000, 1.0f);
    float* channels[] = { audio.data() };
    tape.process (channels, 1, 0, 9000, 0.999999, 0.0); // the head all but stops

    EXPECT_GT (audio[100], 0.0f);
    // By sample 8500 the write head is more than the line's 8000 samples ahead of the nearly
    // stopped read head, and the output is silent.
    EXPECT_EQ (audio[8500], 0.0f);
}

TEST (TapeStopModule, AfterAResetNothingEarlierIsHeard)
{
    // The reset leaves the lines as they are (clearing 8 seconds of them would stall the block); what
    // the heads read after it must still be only what was written since.
    TapeStopModule tape;
    tape.prepare (kRate, 2);
    std::vector<float> loud (4096, 1.0f);
    float* loudChannels[] = { loud.data(), loud.data() };
    tape.process (loudChannels, 2, 0, 4096, 0.0, 0.0);

    tape.reset();
    EXPECT_EQ (tape.writePosition, 0.0);
    EXPECT_EQ (tape.readPosition, 0.0);

    std::vector<float> quiet (8192, 0.0f);
    float* quietChannels[] = { quiet.data(), quiet.data() };
    tape.restartReadHead();
    // Progress climbs to about 0.9 over the block, slowing the read head well behind the write
    // head; every sample it reads must still be silence.
    tape.process (quietChannels, 2, 0, 8192, 0.0, 0.9 / 8192.0);

    for (size_t i = 0; i < quiet.size(); ++i)
        ASSERT_EQ (quiet[i], 0.0f) << "sample " << i;
}
