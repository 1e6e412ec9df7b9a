/*
 * Checks DriveModule's settings and sound. Every test builds a fresh module for 48 kHz through
 * preparedDrive and calls configure with amount, tone and mix. It then reads the public fields
 * preGain, makeup, toneCoefficient and mix, or runs process over buffers. The expected pre-gains
 * fit 1 + 39·amount², so 0.35 gives 1 + 39·0.1225 = 5.7775. Make-up gains come from table entries,
 * and a point between two entries expects their average. Settings outside their range, or NaN,
 * must clamp or fall back to the neutral values listed in the last test.
 */
#include "engine/modules/DriveModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

DriveModule preparedDrive (int channels = 2)
{
    DriveModule drive;
    drive.prepare (kRate, channels);
    return drive;
}
} // namespace

TEST (DriveModule, PreGainAndMakeUpFromTheAmount)
{
    struct Case
    {
        float amount, preGain, makeup;
    };

    // Amounts below 0 or above 1 are expected to behave as 0 and 1. An amount of 0 must leave both
    // gains at unity.
    const Case cases[] = {
        { 0.35f, 5.7775f, 0.35325f }, // the default amount
        { 0.65f, 17.4775f, 0.5f * (0.28622f + 0.27499f) }, // half-way between two entries
        { 0.0f, 1.0f, 1.0f }, //
        { 0.05f, 1.0975f, 0.92324f }, // exactly on an entry
        { 0.95f, 36.1975f, 0.5f * (0.26178f + 0.25782f) }, // the last segment
        { 1.0f, 40.0f, 0.25782f }, //
        { -0.5f, 1.0f, 1.0f }, // clamped
        { 3.0f, 40.0f, 0.25782f }, //
    };

    for (const auto& c : cases)
    {
        auto drive = preparedDrive();
        drive.configure (c.amount, 0.5f, 1.0f);
        EXPECT_NEAR (drive.preGain, c.preGain, 1.0e-4f) << c.amount;
        EXPECT_NEAR (drive.makeup, c.makeup, 1.0e-5f) << c.amount;
        EXPECT_NEAR (DriveModule::makeupFor (c.amount), c.makeup, 1.0e-5f) << c.amount;
    }
}

TEST (DriveModule, ToneCornerAndMix)
{
    struct Case
    {
        float tone;
        double cornerHz;
    };

    // Tone 0 and 1 map to corners of 800 Hz and 18000 Hz, tone 0.5 to 800·2^2.25 Hz, and tones
    // outside 0..1 clamp to those ends.
    const Case cases[] = {
        { 0.5f, 800.0 * std::pow (2.0, 2.25) }, { 1.0f, 18000.0 }, { 0.0f, 800.0 }, { -1.0f, 800.0 }, { 4.0f, 18000.0 }
    };

    for (const auto& c : cases)
    {
        auto drive = preparedDrive();
        // The mix of 2.0 is passed only to show that it is clamped to 1.
        drive.configure (0.35f, c.tone, 2.0f);
        // The tone filter is a one-pole whose coefficient is 1 − exp(−2π·fc/fs). At 800 Hz and 48
        // kHz that is about 0.0994.
        EXPECT_NEAR (drive.toneCoefficient, 1.0 - std::exp (-6.2831853 * c.cornerHz / kRate), 1.0e-6) << c.tone;
        EXPECT_EQ (drive.mix, 1.0f);
    }
}

TEST (DriveModule, SteadyStateIsTheMadeUpSaturation)
{
    struct Case
    {
        float amount, input;
    };

    const Case cases[] = { { 0.35f, 0.1f }, { 0.35f, -0.9f }, { 1.0f, 0.5f }, { 0.0f, 0.25f }, { 0.65f, 1.5f } };

    for (const auto& c : cases)
    {
        auto drive = preparedDrive();
        drive.configure (c.amount, 0.2f, 1.0f);
        // Each channel gets 4000 samples of a constant, long enough for the one-pole tone filter
        // to settle. The last sample is then the shaped value alone. The negated right channel
        // checks that both channels are shaped independently and symmetrically.
        std::vector<float> left (4000, c.input), right (4000, -c.input);
        float* channels[] = { left.data(), right.data() };
        drive.process (channels, 2, 0, 4000);

        // A settled constant passes the tone filter unchanged, so the output is
        // tanh(input·preGain)·makeup.
        const float expected = std::tanh (c.input * drive.preGain) * drive.makeup;
        EXPECT_NEAR (left.back(), expected, 1.0e-5f) << c.amount << " " << c.input;
        EXPECT_NEAR (right.back(), -expected, 1.0e-5f) << c.amount << " " << c.input;
    }

    // Full drive flattens a full-scale sine into a square of the last make-up gain: no louder than the input.
    auto drive = preparedDrive();
    // At amount 1, tanh(40·x) saturates for all but the smallest samples of this sine. The peak is
    // then the make-up gain, 0.25782, which is why it must fall between 0.25 and 0.27.
    drive.configure (1.0f, 1.0f, 1.0f);
    std::vector<float> sine (4800);

    // 100 Hz at 48 kHz over 4800 samples gives ten full cycles.
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin ((float) i * 2.0f * 3.14159265f * 100.0f / 48000.0f);

    float* channels[] = { sine.data() };
    drive.process (channels, 1, 0, (int) sine.size());
    float peak = 0.0f;

    for (const auto v : sine)
        peak = std::max (peak, std::abs (v));

    EXPECT_LT (peak, 0.27f);
    EXPECT_GT (peak, 0.25f);
}

TEST (DriveModule, MixZeroPassesTheInputWhileTheToneStateFollows)
{
    auto drive = preparedDrive();
    drive.configure (0.35f, 0.5f, 0.0f);
    std::vector<float> left (2000, 0.3f), right (2000, -0.3f);
    float* channels[] = { left.data(), right.data() };
    // The third and fourth arguments start processing at sample 100 and run 1900 samples, up to
    // the end of the 2000-sample buffers.
    drive.process (channels, 2, 100, 1900);

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], 0.3f);
        ASSERT_EQ (right[i], -0.3f);
    }

    // Even at mix 0, the tone filter's state must track the shaped signal, so that raising the mix
    // later continues from a settled filter.
    const float shaped = std::tanh (0.3f * drive.preGain) * drive.makeup;
    EXPECT_NEAR (drive.getToneState (0), shaped, 1.0e-5f);
    EXPECT_NEAR (drive.getToneState (1), -shaped, 1.0e-5f);

    drive.reset();
    EXPECT_EQ (drive.getToneState (0), 0.0f);
    EXPECT_EQ (drive.getToneState (1), 0.0f);
}

TEST (DriveModule, MonoPreparedModuleShapesTheFirstChannelOnly)
{
    auto drive = preparedDrive (1);
    drive.configure (0.5f, 1.0f, 1.0f);
    std::vector<float> left (100, 0.2f), right (100, 0.2f);
    float* channels[] = { left.data(), right.data() };
    // The module was prepared for one channel but is handed two: the second must come back
    // untouched.
    drive.process (channels, 2, 0, 100);

    EXPECT_NE (left.back(), 0.2f);
    EXPECT_EQ (right.back(), 0.2f);
}

TEST (DriveModule, NonFiniteSettingsFallBackToNeutral)
{
    auto drive = preparedDrive();
    // NaN settings must give unity gains, a mix of 0 and the tone coefficient of the 800 Hz
    // corner.
    drive.configure (std::nanf (""), std::nanf (""), std::nanf (""));
    EXPECT_EQ (drive.preGain, 1.0f);
    EXPECT_EQ (drive.makeup, 1.0f);
    EXPECT_EQ (drive.mix, 0.0f);
    EXPECT_NEAR (drive.toneCoefficient, 1.0 - std::exp (-6.2831853 * 800.0 / kRate), 1.0e-6);
}
