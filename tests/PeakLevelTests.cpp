/*
 * Checks the peak-measuring helpers against the reference accumulatePeak<false>: the
 * single-channel copyMeasuringPeak and peakMagnitude, then the narrow and fastest multichannel
 * copies. Each test sweeps buffer lengths and the position of a NaN or infinity, and the second
 * also sweeps channel counts. Every path must give the same peak, copy its input exactly and leave
 * a sentinel past the end untouched.
 */
#include "engine/PeakLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
/** The peak the ring and the limiter are given must not depend on the registers the processor has:
    every length around the vector widths, with a NaN or an infinity anywhere or nowhere. */
TEST (PeakLevel, EveryRegisterWidthAnswersTheSame)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // Lengths from 0 to 70 cover the empty case and every remainder around the vector widths.
    for (int n = 0; n <= 70; ++n)
    {
        // A bad of -1 leaves every sample finite; 0 to n-1 plants the bad value at each position
        // in turn.
        for (int bad = -1; bad < n; ++bad)
        {
            for (const float badValue : { nan, -inf })
            {
                std::vector<float> samples ((size_t) n);

                for (int i = 0; i < n; ++i)
                    samples[(size_t) i] = std::sin ((float) i * 1.7f) * (float) (i % 5);

                if (bad >= 0)
                    samples[(size_t) bad] = badValue;

                // One extra slot holds 9 as a sentinel for any write past n.
                std::vector<float> copied ((size_t) n + 1, 9.0f);
                // The reference is given no destination and starts from a running peak of 0.25.
                const auto narrow = vx::detail::accumulatePeak<false> (0.25f, samples.data(), n, nullptr);
                const auto fastest = vx::copyMeasuringPeak (copied.data(), samples.data(), n, 0.25f);
                const float* channels[] = { samples.data() };

                // EXPECT_EQ uses ==, so a NaN peak would fail even if both paths returned it. The
                // test therefore requires a non-NaN result whenever a NaN is planted.
                EXPECT_EQ (narrow, fastest) << n << " samples, bad one at " << bad;
                EXPECT_EQ (vx::peakMagnitude (channels, 1, n),
                           vx::detail::accumulatePeak<false> (0.0f, samples.data(), n, nullptr));
                // memcmp compares bytes, so a planted NaN must be copied with its exact bit
                // pattern.
                EXPECT_EQ (std::memcmp (copied.data(), samples.data(), sizeof (float) * (size_t) n), 0);
                EXPECT_EQ (copied[(size_t) n], 9.0f) << "nothing written past the end";
            }
        }
    }
}

/** The capture ring copies and measures all its channels in one pass: whatever the lengths, the number of
    channels and where a NaN or an infinity lies, the copy is exact and the peak is the one a channel-by-
    channel measurement finds, on every register width. */
TEST (PeakLevel, ChannelsCopiedTogetherAnswerAsEachMeasuredAlone)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    for (int channels = 1; channels <= 3; ++channels)
    {
        for (int n = 0; n <= 40; ++n)
        {
            // bad indexes the channels laid end to end, stepping by 3; -1 again means no bad
            // value.
            for (int bad = -1; bad < channels * n; bad += 3)
            {
                for (const float badValue : { nan, inf, -inf })
                {
                    std::vector<std::vector<float>> in ((size_t) channels), narrow ((size_t) channels),
                        fastest ((size_t) channels);
                    const float* sources[3] {};
                    float* narrowOut[3] {};
                    float* fastestOut[3] {};
                    auto expected = 0.125f;

                    for (int c = 0; c < channels; ++c)
                    {
                        auto& samples = in[(size_t) c];
                        samples.resize ((size_t) n);

                        for (int i = 0; i < n; ++i)
                            samples[(size_t) i] = std::sin ((float) (i + 7 * c) * 1.3f) * (float) ((i + c) % 4);

                        // Channel bad / n holds the bad value at index bad % n: with 2 channels of
                        // 10, bad 13 lands in channel 1 at index 3. std::max keeps an n of 0 from
                        // dividing by zero.
                        if (bad / std::max (n, 1) == c && bad >= 0)
                            samples[(size_t) (bad % n)] = badValue;

                        // The reference peak is carried from one channel into the next, starting
                        // at 0.125 like the calls under test.
                        expected = vx::detail::accumulatePeak<false> (expected, samples.data(), n, nullptr);
                        narrow[(size_t) c].assign ((size_t) n + 1, 9.0f);
                        fastest[(size_t) c].assign ((size_t) n + 1, 9.0f);
                        sources[c] = samples.data();
                        narrowOut[c] = narrow[(size_t) c].data();
                        fastestOut[c] = fastest[(size_t) c].data();
                    }

                    // Both the narrow and the fastest multichannel copies must agree with the
                    // channel-by-channel chain.
                    EXPECT_EQ (vx::detail::copyChannelsMeasuringPeakNarrow (narrowOut, sources, channels, n, 0.125f),
                               expected)
                        << channels << " channels of " << n << ", bad one at " << bad;
                    EXPECT_EQ (vx::copyMeasuringPeak (fastestOut, sources, channels, n, 0.125f), expected)
                        << channels << " channels of " << n << ", bad one at " << bad;

                    for (int c = 0; c < channels; ++c)
                    {
                        for (const auto* out : { narrowOut[c], fastestOut[c] })
                        {
                            EXPECT_EQ (std::memcmp (out, sources[c], sizeof (float) * (size_t) n), 0);
                            EXPECT_EQ (out[n], 9.0f) << "nothing written past the end";
                        }
                    }
                }
            }
        }
    }
}
} // namespace
