#include "engine/CircularBuffer.h"
#include "engine/modules/PitchModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

PitchModule preparedPitch (int channels = 2, double rate = kRate)
{
    PitchModule pitch;
    pitch.prepare (rate, channels);
    return pitch;
}

void render (PitchModule& pitch, std::vector<float>& left, std::vector<float>& right, int blockSize = 64)
{
    float* channels[] = { left.data(), right.data() };

    for (int start = 0; start < (int) left.size(); start += blockSize)
        pitch.process (channels, 2, start, std::min (blockSize, (int) left.size() - start));
}

/** Frequency of a steady tone from its rising zero crossings. */
double measuredFrequency (const std::vector<float>& signal, size_t from)
{
    size_t first = 0, last = 0;
    int crossings = 0;

    for (size_t i = from + 1; i < signal.size(); ++i)
    {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            if (crossings == 0)
                first = i;

            last = i;
            ++crossings;
        }
    }

    return crossings > 1 ? (double) (crossings - 1) * kRate / (double) (last - first) : 0.0;
}
} // namespace

TEST (PitchModule, WindowAndLineFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int window, line;
    };

    const Case cases[] = { { 48000.0, 1680, 3424 },
                           { 44100.0, 1543, 3150 },
                           { 8000.0, 280, 624 },
                           { 7000.0, 256, 576 },
                           { 0.0, 1680, 3424 } };

    for (const auto& c : cases)
    {
        const auto pitch = preparedPitch (2, c.rate);
        EXPECT_EQ (pitch.window, c.window) << c.rate;
        EXPECT_EQ (pitch.lineLength, c.line) << c.rate;
    }
}

TEST (PitchModule, UnshiftedImpulseComesBackHalfAWindowLater)
{
    // At ratio 1 the phase stays put: the first tap has no delay but a zero window weight, the second
    // sits half a window back at full weight.
    auto pitch = preparedPitch();
    std::vector<float> left (4000, 0.0f), right (4000, 0.0f);
    left[100] = 1.0f;
    right[200] = -0.5f;
    render (pitch, left, right);

    EXPECT_EQ (pitch.getPhase(), 0.0);

    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_NEAR (left[i], i == 100 + 840 ? 1.0f : 0.0f, 1.0e-5f) << i;
        EXPECT_NEAR (right[i], i == 200 + 840 ? -0.5f : 0.0f, 1.0e-5f) << i;
    }
}

TEST (PitchModule, ShiftsASteadyToneByTheRatio)
{
    // 400 Hz fits the 35 ms window a whole number of times, so the taps' jumps fall on whole periods and
    // the zero crossings count the shifted pitch alone.
    for (const double ratio : { 2.0, 0.5, std::pow (2.0, 7.0 / 12.0) })
    {
        auto pitch = preparedPitch();
        pitch.targetRatio = ratio;
        pitch.glide = 1.0;

        std::vector<float> left (48000), right (48000);

        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = (float) std::sin (2.0 * kPi * 400.0 * (double) i / kRate);

        render (pitch, left, right);
        EXPECT_NEAR (measuredFrequency (left, 4800), 400.0 * ratio, 400.0 * ratio * 0.005) << ratio;
    }
}

TEST (PitchModule, RatioGlidesFromOneToTheTarget)
{
    // -12 semitones with an 80 ms glide: one time constant after the trigger the ratio has covered 63 %
    // of the way from 1 to 0.5.
    auto pitch = preparedPitch();
    pitch.ratio = 0.5;
    pitch.trigger (false);
    EXPECT_EQ (pitch.ratio, 1.0);

    pitch.targetRatio = 0.5;
    pitch.glide = 1.0 - std::exp (-1.0 / (0.080 * kRate));
    std::vector<float> left (3840, 0.0f), right (3840, 0.0f);
    render (pitch, left, right);

    EXPECT_NEAR (pitch.ratio, 0.5 + 0.5 * std::exp (-1.0), 1.0e-4);
}

TEST (PitchModule, PhaseWrapsInOneStepForAnyRatio)
{
    for (const double ratio : { 1.0e9, -1.0e9, 3.99, 0.001, std::nan ("") })
    {
        auto pitch = preparedPitch();
        pitch.targetRatio = ratio;
        pitch.glide = 1.0;

        std::vector<float> left (512, 0.5f), right (512, -0.5f);
        render (pitch, left, right);

        EXPECT_GE (pitch.getPhase(), 0.0) << ratio;
        EXPECT_LT (pitch.getPhase(), (double) pitch.window) << ratio;

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i])) << ratio;
            ASSERT_TRUE (std::isfinite (right[i])) << ratio;
        }
    }
}

TEST (PitchModule, TriggerFromSilenceNeverReplaysAnEarlierGesture)
{
    for (const bool fromSilence : { true, false })
    {
        auto pitch = preparedPitch();
        pitch.targetRatio = 0.5;
        pitch.glide = 1.0;

        std::vector<float> loud (8000, 0.8f), loudRight (8000, -0.8f);
        render (pitch, loud, loudRight);

        pitch.trigger (fromSilence);
        EXPECT_EQ (pitch.ratio, 1.0);

        std::vector<float> left (4000, 0.0f), right (4000, 0.0f);
        render (pitch, left, right);

        float peak = 0.0f;

        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });

        if (fromSilence)
            EXPECT_EQ (peak, 0.0f);
        else
            EXPECT_GT (peak, 0.5f); // a voice still sounding keeps its history for a seamless hand-over
    }
}

TEST (PitchModule, StartedFromSilenceTheTapsReadWhatWasHeardBeforeTheTrigger)
{
    // At ratio 1 the second tap sits half a window (840 samples) back: an impulse heard some samples
    // before the trigger comes back that much sooner after it, on its own side, as if the module had
    // been listening all along. Earlier than the ring reaches back, there is only silence.
    struct Case
    {
        int heard, impulseBefore;
    };

    for (const auto& c :
         { Case { 4000, 1 }, Case { 4000, 100 }, Case { 4000, 839 }, Case { 4000, 840 }, Case { 300, 100 } })
    {
        CircularBuffer ring;
        ring.prepare (2, 48000);
        std::vector<float> heardLeft ((size_t) c.heard, 0.25f), heardRight ((size_t) c.heard, 0.25f);
        heardLeft[(size_t) (c.heard - c.impulseBefore)] = 1.0f;
        heardRight[(size_t) (c.heard - c.impulseBefore)] = -0.5f;
        const float* heard[] = { heardLeft.data(), heardRight.data() };
        ring.write (heard, 2, c.heard);

        auto pitch = preparedPitch();
        pitch.targetRatio = 0.5;
        pitch.glide = 1.0;
        std::vector<float> earlier (4000, 0.8f), earlierRight (4000, -0.8f);
        render (pitch, earlier, earlierRight);

        pitch.trigger (true, &ring, ring.totalWritten.load());
        pitch.targetRatio = 1.0;
        std::vector<float> left (2000, 0.0f), right (2000, 0.0f);
        render (pitch, left, right);

        const auto comesBack = (size_t) (840 - c.impulseBefore);

        for (size_t i = 0; i < left.size(); ++i)
        {
            const bool fromRing = i < 840 && 840 - i <= (size_t) c.heard;
            const auto expected = i == comesBack ? 1.0f : fromRing ? 0.25f : 0.0f;
            ASSERT_NEAR (left[i], expected, 1.0e-5f)
                << c.heard << " heard, impulse " << c.impulseBefore << ", at " << i;
            ASSERT_NEAR (right[i], i == comesBack ? -0.5f : expected, 1.0e-5f)
                << c.heard << " heard, impulse " << c.impulseBefore << ", at " << i;
        }
    }
}

TEST (PitchModule, MonoPreparedModuleLeavesTheSecondChannelAlone)
{
    auto pitch = preparedPitch (1);
    std::vector<float> left (2000, 0.0f), right (2000, 0.25f);
    left[0] = 1.0f;
    render (pitch, left, right);

    EXPECT_NEAR (left[840], 1.0f, 1.0e-5f);

    for (const auto v : right)
        ASSERT_EQ (v, 0.25f);
}
