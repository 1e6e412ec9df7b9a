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

    for (int n = 0; n <= 70; ++n)
    {
        for (int bad = -1; bad < n; ++bad)
        {
            for (const float badValue : { nan, -inf })
            {
                std::vector<float> samples ((size_t) n);

                for (int i = 0; i < n; ++i)
                    samples[(size_t) i] = std::sin ((float) i * 1.7f) * (float) (i % 5);

                if (bad >= 0)
                    samples[(size_t) bad] = badValue;

                std::vector<float> copied ((size_t) n + 1, 9.0f);
                const auto narrow = vx::detail::accumulatePeak<false> (0.25f, samples.data(), n, nullptr);
                const auto fastest = vx::copyMeasuringPeak (copied.data(), samples.data(), n, 0.25f);
                const float* channels[] = { samples.data() };

                EXPECT_EQ (narrow, fastest) << n << " samples, bad one at " << bad;
                EXPECT_EQ (vx::peakMagnitude (channels, 1, n),
                           vx::detail::accumulatePeak<false> (0.0f, samples.data(), n, nullptr));
                EXPECT_EQ (std::memcmp (copied.data(), samples.data(), sizeof (float) * (size_t) n), 0);
                EXPECT_EQ (copied[(size_t) n], 9.0f) << "nothing written past the end";
            }
        }
    }
}
} // namespace
