#include "engine/modules/FlangerModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kTwoPi = 6.28318530717958647692;

/** The settings as the voice derives them from depth (ms), rate (Hz), feedback and mix. */
FlangerModule preparedFlanger (float depthMs, double rateHz, float feedback, float mix, bool stereo, int channels = 2)
{
    FlangerModule flanger;
    flanger.prepare (kRate, channels);
    flanger.sweepDepth = (float) kRate * depthMs * 0.001f;
    flanger.centre = flanger.sweepDepth + 2.0f;
    flanger.phaseStep = rateHz * kTwoPi / kRate;
    flanger.feedback = feedback;
    flanger.mix = mix;
    flanger.stereo = stereo;
    return flanger;
}

void render (FlangerModule& flanger, std::vector<float>& left, std::vector<float>& right, int numChannels = 2)
{
    float* channels[] = { left.data(), right.data() };

    for (int start = 0; start < (int) left.size(); start += 64)
        flanger.process (channels, numChannels, start, std::min (64, (int) left.size() - start));
}
} // namespace

TEST (FlangerModule, ImpulseTapsAtTheCentreDelayWithFeedbackRepeats)
{
    // Depth 6 ms at 48 kHz is a 288-sample sweep depth; with the sweep held at phase 0 the tap sits at the
    // centre, 290 samples, and every repeat comes back another 290 samples later, scaled by the feedback.
    auto flanger = preparedFlanger (6.0f, 0.0, 0.5f, 0.5f, false);
    std::vector<float> left (1200, 0.0f), right (1200, 0.0f);
    left[10] = 1.0f;
    render (flanger, left, right);

    for (size_t i = 0; i < left.size(); ++i)
    {
        float expected = 0.0f;

        if (i == 10)
            expected = 0.5f; // the dry half
        else if (i > 10 && (i - 10) % 290 == 0)
            expected = 0.5f * std::pow (0.5f, (float) ((i - 10) / 290 - 1)); // wet half, then each repeat

        EXPECT_NEAR (left[i], expected, 1.0e-6f) << i;
        EXPECT_EQ (right[i], 0.0f) << i;
    }
}

TEST (FlangerModule, StereoSweepRunsAQuarterPeriodAheadOnTheSecondChannel)
{
    struct Case
    {
        int numChannels;
        bool stereo;
        int leftDelay, rightDelay; // -1: channel not processed
    };

    const Case cases[] = {
        { 2, true, 290, 578 }, // sin (pi / 2) = 1: the right tap is at the far end of the sweep
        { 2, false, 290, 290 }, // the same sweep on both
        { 1, true, 290, -1 }, // mono bus: channel 0 only, unshifted
    };

    for (const auto& c : cases)
    {
        auto flanger = preparedFlanger (6.0f, 0.0, 0.0f, 1.0f, c.stereo);
        std::vector<float> left (1000, 0.0f), right (1000, 0.0f);
        left[0] = right[0] = 1.0f;
        render (flanger, left, right, c.numChannels);

        EXPECT_NEAR (left[(size_t) c.leftDelay], 1.0f, 1.0e-6f);

        if (c.rightDelay < 0)
            EXPECT_EQ (right[0], 1.0f);
        else
            EXPECT_NEAR (right[(size_t) c.rightDelay], 1.0f, 1.0e-6f);
    }
}

TEST (FlangerModule, DeepestSweepReachesItsFullDelay)
{
    // 20 ms of depth swings the delay up to 2 x 960 + 2 samples; the line must hold all of it.
    auto flanger = preparedFlanger (20.0f, 0.0, 0.0f, 1.0f, true);
    EXPECT_GE (flanger.lineLength, 1923);

    std::vector<float> left (4000, 0.0f), right (4000, 0.0f);
    left[0] = right[0] = 1.0f;
    render (flanger, left, right);

    for (size_t i = 0; i < right.size(); ++i)
        EXPECT_NEAR (right[i], i == 1922 ? 1.0f : 0.0f, 1.0e-3f) << i;
}

TEST (FlangerModule, SweptDelayFollowsTheSineWithoutJumps)
{
    // A ramp input makes the output name the delay it was read at: delay = n - output / slope.
    constexpr float slope = 1.0e-4f;
    auto flanger = preparedFlanger (20.0f, 2.0, 0.0f, 1.0f, true);
    const int total = 2 * 24000 + 4000;
    std::vector<float> left ((size_t) total), right ((size_t) total);

    for (int n = 0; n < total; ++n)
        left[(size_t) n] = right[(size_t) n] = (float) n * slope;

    render (flanger, left, right);

    const double depth = 960.0;
    double worst = 0.0;

    for (int n = 4000; n < total; ++n)
    {
        const double phase = (double) n * 2.0 * kTwoPi / kRate;
        const double expectedLeft = depth * std::sin (phase) + depth + 2.0;
        const double expectedRight = depth * std::sin (phase + kTwoPi / 4.0) + depth + 2.0;
        worst = std::max (worst, std::abs ((double) n - left[(size_t) n] / slope - expectedLeft));
        worst = std::max (worst, std::abs ((double) n - right[(size_t) n] / slope - expectedRight));
    }

    EXPECT_LT (worst, 0.1);
}

TEST (FlangerModule, MixZeroPassesTheInputWhileTheLineFills)
{
    auto flanger = preparedFlanger (3.0f, 0.5, 0.9f, 0.0f, true);
    std::vector<float> left (3000), right (3000);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = std::sin ((float) i * 0.05f);
        right[i] = std::cos ((float) i * 0.07f);
    }

    const auto dryLeft = left, dryRight = right;
    render (flanger, left, right);
    EXPECT_EQ (left, dryLeft);
    EXPECT_EQ (right, dryRight);

    // The line kept running underneath: with the mix opened, the sweep's wet part is already there.
    flanger.mix = 1.0f;
    std::vector<float> wetLeft (1, 0.0f), wetRight (1, 0.0f);
    render (flanger, wetLeft, wetRight);
    EXPECT_NE (wetLeft[0], 0.0f);
}

TEST (FlangerModule, PhaseCompletesOneSweepPerPeriodAndResetClears)
{
    auto flanger = preparedFlanger (6.0f, 0.25, 0.3f, 0.5f, true);
    std::vector<float> left (192000, 0.1f), right (192000, 0.1f);
    render (flanger, left, right);

    // 0.25 Hz at 48 kHz: one sweep period every 192000 samples.
    const double phase = flanger.getPhase();
    EXPECT_LT (std::min (phase, kTwoPi - phase), 1.0e-6);

    flanger.reset();
    EXPECT_EQ (flanger.getPhase(), 0.0);
    EXPECT_EQ (flanger.getWriteIndex(), 0);

    std::vector<float> silentLeft (2000, 0.0f), silentRight (2000, 0.0f);
    render (flanger, silentLeft, silentRight);

    for (size_t i = 0; i < silentLeft.size(); ++i)
    {
        ASSERT_EQ (silentLeft[i], 0.0f);
        ASSERT_EQ (silentRight[i], 0.0f);
    }
}

TEST (FlangerModule, NonFiniteSweepStillReadsInsideTheLine)
{
    auto flanger = preparedFlanger (6.0f, 1.0, 0.5f, 0.5f, true);
    flanger.sweepDepth = std::numeric_limits<float>::quiet_NaN();
    flanger.centre = 1.0e9f;
    std::vector<float> left (512, 0.25f), right (512, -0.25f);
    render (flanger, left, right);

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (left[i]));
        ASSERT_TRUE (std::isfinite (right[i]));
    }
}
