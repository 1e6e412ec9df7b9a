#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

/** The safety limiter worked sample by sample, as the callback describes it: a gain following the
    larger channel's peak (1 ms attack, 80 ms release, unity once its release stalls in single
    precision) and a soft knee above the threshold. */
struct ReferenceLimiter
{
    float process (float left, float right, float& outRight)
    {
        constexpr float threshold = 0.977f, knee = 0.9886f - 0.977f;
        const auto attack = (float) (1.0 - std::exp (-1.0 / (0.001 * kRate)));
        const auto release = (float) (1.0 - std::exp (-1.0 / (0.08 * kRate)));

        const auto peak = std::max (std::abs (left), std::abs (right));
        const auto target = peak > threshold ? threshold / peak : 1.0f;
        const auto moved = gain + (target - gain) * (gain > target ? attack : release);
        gain = moved == gain && target == 1.0f ? 1.0f : moved;

        const auto shape = [&] (float x)
        {
            auto s = x * gain;
            const auto magnitude = std::abs (s);
            return magnitude > threshold
                       ? std::copysign (threshold + knee * std::tanh ((magnitude - threshold) / knee), s)
                       : s;
        };

        outRight = shape (right);
        return shape (left);
    }

    float gain = 1.0f;
};

/** Quiet noise with, in turn: a burst on the right channel only, a long quiet stretch for the gain to
    come all the way back, one sample exactly at the threshold, one negative peak on the left in the
    last sample of a block, and quiet again. */
void makeInput (int i, float& left, float& right)
{
    const auto noise = [] (int n, int salt)
    {
        auto x = (uint32_t) (n * 2654435761u + (uint32_t) salt * 40503u);
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return ((float) (x & 0xffff) / 32768.0f - 1.0f) * 0.3f;
    };

    left = noise (i, 1);
    right = noise (i, 2);

    if (i >= 5000 && i < 5300)
        right *= 6.0f; // up to 1.8
    else if (i == 100000)
        right = 0.977f;
    else if (i == 140799)
        left = -1.4f; // the last sample of a block of 64, 100 and 512
}
} // namespace

TEST (AudioCallbackLimiter, BlocksSkippedAtRestSoundExactlyLikeTheLimiterWorkedSampleBySample)
{
    constexpr int total = 200000;

    for (const int blockSize : { 64, 100, 512 })
    {
        KelpwickProcessor processor;
        processor.prepareToPlay (kRate, blockSize);
        ReferenceLimiter reference;
        int unityAgainAt = -1;

        for (int start = 0; start < total; start += blockSize)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            for (int i = 0; i < blockSize; ++i)
            {
                float left, right;
                makeInput (start + i, left, right);
                buffer.setSample (0, i, left);
                buffer.setSample (1, i, right);
            }

            processor.processBlock (buffer, midi);

            for (int i = 0; i < blockSize; ++i)
            {
                float left, right, expectedRight;
                makeInput (start + i, left, right);
                const auto expectedLeft = reference.process (left, right, expectedRight);
                ASSERT_EQ (buffer.getSample (0, i), expectedLeft) << blockSize << " at " << start + i;
                ASSERT_EQ (buffer.getSample (1, i), expectedRight) << blockSize << " at " << start + i;
            }

            if (unityAgainAt < 0 && start > 5300 && processor.limiterEnvelope.gain == 1.0f)
                unityAgainAt = start;
        }

        // After the burst the gain is back at exactly 1 within a second, so quiet blocks are skipped again.
        EXPECT_GT (unityAgainAt, 5300);
        EXPECT_LT (unityAgainAt, 5300 + 48000);
        EXPECT_EQ (processor.limiterEnvelope.gain, 1.0f);
    }
}
