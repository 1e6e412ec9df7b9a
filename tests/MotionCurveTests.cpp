/*
 * Tests for the motion curve functions: curveValue maps a shape, direction, position and seed to a
 * value in 0..1, randomValue gives the seeded noise the random shape draws, and factorsFor turns a
 * target, curve settings, amount, movement and position into per-effect multipliers. Cases are
 * tables of exact values at a curve's start, middle and end, so a change to one shape's formula
 * shows as a named failing case.
 */
#include "engine/MotionCurve.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vx::motion;

TEST (MotionCurve, ShapesAndDirectionsAtStartMiddleAndEnd)
{
    struct Case
    {
        int shape, direction;
        float at0, atHalf, at1;
    };

    // The impulse shape's expected midpoint for direction up, 0.5 times e to the -2.5.
    const float impulseHalf = (float) (0.5 * std::exp (-2.5)); // about 0.041

    const Case cases[] = {
        { shapeLine, directionUp, 0.0f, 0.5f, 1.0f },
        { shapeLine, directionDown, 1.0f, 0.5f, 0.0f },
        { shapeLine, directionUpDown, 0.0f, 1.0f, 0.0f },
        { shapeAccel, directionUp, 0.0f, 0.25f, 1.0f },
        { shapeAccel, directionDown, 1.0f, 0.75f, 0.0f },
        { shapeAccel, directionUpDown, 0.0f, 1.0f, 0.0f },
        { shapeDecel, directionUp, 0.0f, 0.75f, 1.0f },
        { shapeDecel, directionDown, 1.0f, 0.25f, 0.0f },
        { shapeDecel, directionUpDown, 0.0f, 1.0f, 0.0f },
        { shapeSCurve, directionUp, 0.0f, 0.5f, 1.0f },
        { shapeSCurve, directionDown, 1.0f, 0.5f, 0.0f },
        { shapeSCurve, directionUpDown, 0.0f, 1.0f, 0.0f },
        { shapeImpulse, directionUp, 1.0f, impulseHalf, 0.0f },
        { shapeImpulse, directionDown, 0.0f, 1.0f - impulseHalf, 1.0f },
        { shapeImpulse, directionUpDown, 1.0f, 0.0f, 1.0f },
        { 17, directionUp, 0.0f, 0.5f, 1.0f }, // an unknown shape acts as a line
    };

    // Every case is checked at positions 0, 0.5 and 1, all with seed 1.
    for (const auto& c : cases)
    {
        EXPECT_NEAR (curveValue (c.shape, c.direction, 0.0, 1), c.at0, 1.0e-6f) << c.shape << "/" << c.direction;
        EXPECT_NEAR (curveValue (c.shape, c.direction, 0.5, 1), c.atHalf, 1.0e-6f) << c.shape << "/" << c.direction;
        EXPECT_NEAR (curveValue (c.shape, c.direction, 1.0, 1), c.at1, 1.0e-6f) << c.shape << "/" << c.direction;
    }

    EXPECT_NEAR (impulseHalf, 0.041f, 0.001f);
    // Positions outside 0..1 clamp to the line's end values: -3 gives 0 and 7 gives 1.
    EXPECT_EQ (curveValue (shapeLine, directionUp, -3.0, 1), 0.0f);
    EXPECT_EQ (curveValue (shapeLine, directionUp, 7.0, 1), 1.0f);
}

TEST (MotionCurve, RandomIsSmoothValueNoiseFixedBySeed)
{
    // The preview's fixed seed starts its curve at this value.
    EXPECT_NEAR (randomValue (0.0, 12345), 0.904387f, 1.0e-6f);

    // Cell values sit on the eighths; between them the curve is continuous.
    for (uint32_t seed : { 1u, 0x489E78B4u, 0xCAFEF00Du })
    {
        // Walking 8000 steps of 1/8000 each, every value must stay in 0..1 and within 0.01 of the
        // one before, so a jump anywhere along the curve fails.
        float previous = randomValue (0.0, seed);

        for (int i = 1; i <= 8000; ++i)
        {
            const float value = randomValue (i / 8000.0, seed);
            ASSERT_GE (value, 0.0f);
            ASSERT_LE (value, 1.0f);
            ASSERT_NEAR (value, previous, 0.01f) << "seed " << seed << " step " << i;
            previous = value;
        }

        // For random, up is the noise itself, down its mirror 1 - v, and up-down at position 0.5
        // reads the noise at 1.0.
        EXPECT_EQ (curveValue (shapeRandom, directionUp, 0.5, seed), randomValue (0.5, seed));
        EXPECT_EQ (curveValue (shapeRandom, directionDown, 0.5, seed), 1.0f - randomValue (0.5, seed));
        EXPECT_EQ (curveValue (shapeRandom, directionUpDown, 0.5, seed), randomValue (1.0, seed));
    }

    // Successive triggers use successive seeds and draw different curves.
    const uint32_t first = 0u * 2246822519u + 1218345140u;
    // The two seeds follow n * 2246822519 + 1218345140 in unsigned arithmetic for n = 0 and n = 1.
    const uint32_t second = 1u * 2246822519u + 1218345140u;
    int differing = 0;

    for (int i = 0; i <= 8; ++i)
        differing += randomValue (i / 8.0, first) != randomValue (i / 8.0, second) ? 1 : 0;

    // At least 7 of the 9 sample points, one per eighth, must differ between the two seeds.
    EXPECT_GE (differing, 7);
}

TEST (MotionCurve, FilterCutoffFactorSpansTwoOctavesEitherWayAtFullDepth)
{
    // Amount 100 with Movement 50 (norm 1): full depth.
    EXPECT_NEAR (factorsFor (1, shapeLine, directionUp, 100, 1.0f, 0.0, 1).cutoffFactor, 0.25, 1.0e-9);
    // Full depth with line up: 0.25 at the start, 1 at the middle, 4 at the end, two octaves each
    // way.
    EXPECT_NEAR (factorsFor (1, shapeLine, directionUp, 100, 1.0f, 0.5, 1).cutoffFactor, 1.0, 1.0e-9);
    EXPECT_NEAR (factorsFor (1, shapeLine, directionUp, 100, 1.0f, 1.0, 1).cutoffFactor, 4.0, 1.0e-9);

    // Movement 100 keeps the depth at 1; Movement 0 takes the curve away.
    EXPECT_NEAR (factorsFor (1, shapeLine, directionUp, 100, 2.0f, 1.0, 1).cutoffFactor, 4.0, 1.0e-9);
    EXPECT_EQ (factorsFor (1, shapeLine, directionUp, 100, 0.0f, 1.0, 1).cutoffFactor, 1.0);
    EXPECT_EQ (factorsFor (1, shapeLine, directionUp, 100, 0.0f, 1.0, 1).depth, 0.0f);

    // Pitch spans ±12 semitones at full depth; amount 50 halves it to +6 at the end.
    EXPECT_NEAR (factorsFor (2, shapeLine, directionUp, 100, 1.0f, 0.0, 1).pitchSemitones, -12.0, 1.0e-9);
    EXPECT_NEAR (factorsFor (2, shapeLine, directionUp, 50, 1.0f, 1.0, 1).pitchSemitones, 6.0, 1.0e-6);
}

TEST (MotionCurve, EachTargetMovesOnlyItsOwnFactor)
{
    // At position 0.25 each target from 1 to 6 moves only its own factor, while target 0 leaves
    // every factor at 1 and reports a curve of 0.5.
    for (int target = 0; target <= 6; ++target)
    {
        const auto f = factorsFor ((float) target, shapeLine, directionUp, 100, 1.0f, 0.25, 1);
        const float expected = target == 0 ? 1.0f : 0.25f;

        EXPECT_EQ (f.curve, target == 0 ? 0.5f : 0.25f) << "target " << target;
        EXPECT_EQ (f.cutoffFactor == 1.0, target != 1) << "target " << target;
        EXPECT_EQ (f.pitchSemitones == 0.0, target != 2) << "target " << target;
        EXPECT_FLOAT_EQ (f.gateDepth, target == 3 ? expected : 1.0f) << "target " << target;
        EXPECT_FLOAT_EQ (f.crushMix, target == 4 ? expected : 1.0f) << "target " << target;
        EXPECT_FLOAT_EQ (f.delayMix, target == 5 ? expected : 1.0f) << "target " << target;
        EXPECT_FLOAT_EQ (f.volume, target == 6 ? expected : 1.0f) << "target " << target;
    }

    // Half depth: the factor runs from 0.5 to 1 instead of 0 to 1.
    EXPECT_FLOAT_EQ (factorsFor (6, shapeLine, directionUp, 50, 1.0f, 0.0, 1).volume, 0.5f);
    EXPECT_FLOAT_EQ (factorsFor (6, shapeLine, directionUp, 50, 1.0f, 1.0, 1).volume, 1.0f);
}
