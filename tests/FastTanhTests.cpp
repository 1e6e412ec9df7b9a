/*
 * Checks the fast tanh approximation against std::tanh out to about ±100 for accuracy, oddness and
 * bounds, tests its edge values, and checks that the run form matches the per-sample call bit for
 * bit.
 */
#include "engine/modules/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (FastTanh, WithinSixMillionthsOfTheLibraryEverywhereAndOddAndBounded)
{
    float worst = 0.0f;

    for (int i = -200000; i <= 200000; ++i)
    {
        // The step grows with |i|, so the grid is fine near zero and wide at the ends: i = 200000
        // gives 20 x (1 + 4) = 100.
        const float x = (float) i * 1.0e-4f * (1.0f + std::abs ((float) i) * 2.0e-5f); // out to about +-100
        const float approx = vx::dsp::tanhApprox (x);
        worst = std::max (worst, std::abs (approx - std::tanh (x)));
        ASSERT_LT (std::abs (approx), 1.0f) << x;
        // Exact equality, so the odd symmetry has to hold bit for bit, not only to within a
        // tolerance.
        ASSERT_EQ (approx, -vx::dsp::tanhApprox (-x)) << x;
    }

    EXPECT_LT (worst, 6.0e-6f);

    // Tiny inputs keep their precision; the ends are held, and a NaN stays one.
    EXPECT_NEAR (vx::dsp::tanhApprox (1.0e-6f), 1.0e-6f, 1.0e-12f);
    EXPECT_NEAR (vx::dsp::tanhApprox (std::numeric_limits<float>::infinity()), 1.0f, 6.0e-6f);
    EXPECT_NEAR (vx::dsp::tanhApprox (-std::numeric_limits<float>::max()), -1.0f, 6.0e-6f);
    EXPECT_TRUE (std::isnan (vx::dsp::tanhApprox (std::numeric_limits<float>::quiet_NaN())));
}

TEST (FastTanh, RunsGiveExactlyTheSingleSampleValues)
{
    std::vector<float> in (103), out (in.size());

    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin ((float) i * 0.7f) * (float) i * 0.05f;

    in[5] = std::numeric_limits<float>::quiet_NaN();
    in[6] = std::numeric_limits<float>::infinity();
    in[7] = -std::numeric_limits<float>::infinity();

    // Input gain 5.7775 and output gain 0.35325. The expected values below use the same order of
    // operations, which lets the comparison be exact, NaN and infinities included.
    vx::dsp::tanhApproxRun (in.data(), out.data(), (int) in.size(), 5.7775f, 0.35325f);

    for (size_t i = 0; i < in.size(); ++i)
    {
        const float expected = vx::dsp::tanhApprox (in[i] * 5.7775f) * 0.35325f;

        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (out[i])) << i;
        else
            EXPECT_EQ (out[i], expected) << i;
    }
}
