#include "engine/modules/FilterModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

FilterModule preparedFilter (int type, float cutoff, float resonance)
{
    FilterModule filter;
    filter.prepare (kRate, 2);
    filter.type = type;
    filter.cutoff = cutoff;
    filter.resonance = resonance;
    return filter;
}

/** Steady-state gain of the filter for a sine of the given frequency, from the level of the last 100 ms of
    one second (a whole number of half periods for every frequency used here). */
float gainAt (FilterModule& filter, double frequency)
{
    std::vector<float> left (48000), right (48000);

    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = (float) std::sin (2.0 * kPi * frequency * (double) i / kRate);

    float* channels[] = { left.data(), right.data() };

    for (int start = 0; start < (int) left.size(); start += 128)
        filter.process (channels, 2, start, 128, 0.0, 0.0);

    double sumOfSquares = 0.0;

    for (size_t i = left.size() - 4800; i < left.size(); ++i)
    {
        sumOfSquares += (double) left[i] * (double) left[i];
        EXPECT_EQ (left[i], right[i]);
    }

    return (float) std::sqrt (2.0 * sumOfSquares / 4800.0);
}
} // namespace

TEST (FilterModule, GainAtTheCutoffIsOneOverTheDamping)
{
    struct Case
    {
        int type;
        float resonance;
    };

    // The trapezoidal filter is pre-warped, so at the cutoff every response has the analogue gain 1 / k
    // with k = 2 - 1.9 x resonance: -6 dB without resonance, +20 dB at full resonance.
    const Case cases[] = { { FilterModule::lowPass, 0.0f },  { FilterModule::lowPass, 0.3f },
                           { FilterModule::lowPass, 1.0f },  { FilterModule::highPass, 0.0f },
                           { FilterModule::highPass, 0.5f }, { FilterModule::bandPass, 0.0f },
                           { FilterModule::bandPass, 0.8f }, { 7, 0.8f } };

    for (const auto& c : cases)
    {
        auto filter = preparedFilter (c.type, 1000.0f, c.resonance);
        const float k = 2.0f - 1.9f * c.resonance;
        EXPECT_NEAR (gainAt (filter, 1000.0), 1.0f / k, 0.01f / k) << c.type << " " << c.resonance;
    }
}

TEST (FilterModule, PassAndStopBands)
{
    struct Case
    {
        int type;
        double frequency;
        float low, high;
    };

    const Case cases[] = {
        { FilterModule::lowPass, 50.0, 0.98f, 1.01f },     { FilterModule::lowPass, 16000.0, 0.0f, 0.01f },
        { FilterModule::highPass, 16000.0, 0.98f, 1.01f }, { FilterModule::highPass, 50.0, 0.0f, 0.01f },
        { FilterModule::bandPass, 25.0, 0.0f, 0.05f },     { FilterModule::bandPass, 16000.0, 0.0f, 0.05f },
    };

    for (const auto& c : cases)
    {
        auto filter = preparedFilter (c.type, 1000.0f, 0.0f);
        const auto gain = gainAt (filter, c.frequency);
        EXPECT_GE (gain, c.low) << c.type << " " << c.frequency;
        EXPECT_LE (gain, c.high) << c.type << " " << c.frequency;
    }
}

TEST (FilterModule, CutoffStartsAtItsTargetThenSweepsAndGlides)
{
    auto filter = preparedFilter (FilterModule::lowPass, 1200.0f, 0.3f);
    filter.sweep = 2.0f;
    std::vector<float> left (1, 0.0f), right (1, 0.0f);
    float* channels[] = { left.data(), right.data() };

    // No glide from zero on the first sample after prepare or reset.
    filter.process (channels, 2, 0, 1, 0.0, 0.0);
    EXPECT_FLOAT_EQ (filter.smoothedCutoff, 1200.0f);

    // At the end of the Gesture the target is two octaves up; the smoothed cutoff closes in on it.
    filter.process (channels, 2, 0, 1, 1.0, 0.0);
    EXPECT_NEAR (filter.smoothedCutoff, 1200.0f + 0.002f * 3600.0f, 0.01f);

    std::vector<float> block (20000, 0.0f);
    float* blockChannels[] = { block.data(), block.data() };
    filter.process (blockChannels, 1, 0, 20000, 1.0, 0.0);
    EXPECT_NEAR (filter.smoothedCutoff, 4800.0f, 1.0f);

    // Half-way through the Gesture the sweep has risen by one of its two octaves.
    filter.reset();
    EXPECT_EQ (filter.smoothedCutoff, -1.0f);
    filter.process (blockChannels, 1, 0, 1, 0.5, 0.001);
    EXPECT_NEAR (filter.smoothedCutoff, 2400.0f, 0.1f);

    // Inside one call every sample takes its own progress: targets 1200, 2400 and 4800 Hz here.
    filter.reset();
    filter.process (blockChannels, 1, 0, 3, 0.0, 0.5);
    const float second = 1200.0f + 0.002f * 1200.0f;
    EXPECT_NEAR (filter.smoothedCutoff, second + 0.002f * (4800.0f - second), 0.01f);
}

TEST (FilterModule, TargetIsHeldBetweenTwentyHertzAndNearNyquist)
{
    struct Case
    {
        float cutoff, expected;
    };

    const Case cases[] = { { 30000.0f, 21600.0f }, { 5.0f, 20.0f }, { 0.0f, 20.0f }, { 21600.0f, 21600.0f } };

    for (const auto& c : cases)
    {
        auto filter = preparedFilter (FilterModule::lowPass, c.cutoff, 0.3f);
        float x = 0.5f;
        float* channels[] = { &x };
        filter.process (channels, 1, 0, 1, 0.0, 0.0);
        EXPECT_FLOAT_EQ (filter.smoothedCutoff, c.expected) << c.cutoff;
        EXPECT_TRUE (std::isfinite (x));
    }
}

TEST (FilterModule, ResetSilencesTheStates)
{
    auto filter = preparedFilter (FilterModule::bandPass, 300.0f, 1.0f);
    std::vector<float> left (2000, 0.0f), right (2000, 0.0f);
    left[0] = right[0] = 1.0f;
    float* channels[] = { left.data(), right.data() };
    filter.process (channels, 2, 0, 100, 0.0, 0.0);

    filter.reset();
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    filter.process (channels, 2, 0, 2000, 0.0, 0.0);

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], 0.0f);
        ASSERT_EQ (right[i], 0.0f);
    }
}

TEST (FilterModule, NonFiniteSettingsDoNotStickInTheFilter)
{
    auto filter = preparedFilter (FilterModule::lowPass, std::nanf (""), std::nanf (""));
    std::vector<float> left (256, 0.5f), right (256, 0.5f);
    float* channels[] = { left.data(), right.data() };
    filter.process (channels, 2, 0, 256, 0.0, 0.0);
    EXPECT_FLOAT_EQ (filter.smoothedCutoff, 20.0f);

    for (const auto v : left)
        ASSERT_TRUE (std::isfinite (v));

    // Garbage that did get into the states (a non-finite input sample) is gone once the input is clean.
    filter.cutoff = 1000.0f;
    filter.resonance = 0.3f;
    left[0] = std::numeric_limits<float>::infinity();
    filter.process (channels, 2, 0, 1, 0.0, 0.0);
    std::fill (left.begin(), left.end(), 0.5f);
    filter.process (channels, 2, 0, 256, 0.0, 0.0);
    EXPECT_TRUE (std::isfinite (left.back()));
}
