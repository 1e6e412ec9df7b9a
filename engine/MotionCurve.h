#pragma once

#include <cstdint>

/** The Motion curve: one value 0..1 over a Gesture's progress, shaped and directed by the Gesture's Motion
    fields, and the factors it makes for the setting it targets. Shared by the voice and the curve preview. */
namespace vx::motion
{
enum Target : int
{
    targetOff = 0,
    targetFilterCutoff = 1,
    targetPitch = 2,
    targetGateDepth = 3,
    targetCrushMix = 4,
    targetDelayMix = 5,
    targetVolume = 6
};

enum Shape : int
{
    shapeLine = 0,
    shapeAccel = 1,
    shapeDecel = 2,
    shapeSCurve = 3,
    shapeImpulse = 4,
    shapeRandom = 5
};

enum Direction : int
{
    directionUp = 0,
    directionDown = 1,
    directionUpDown = 2
};

/** Smooth value noise over 8 cells of t (0..1), fixed by the seed; t = 1 gives the value of cell 8. */
float randomValue (double t, uint32_t seed) noexcept;

/** The curve at a progress 0..1 (clamped) for a shape and direction; unknown shapes act as a line. */
float curveValue (int shape, int direction, double progress, uint32_t seed) noexcept;

/** What the curve does to its target at one moment. Every factor is neutral (1, or 0 semitones) unless
    the Motion targets its setting. */
struct Factors
{
    float curve = 0.5f;
    float depth = 0.0f;
    double cutoffFactor = 1.0;
    double pitchSemitones = 0.0;
    float gateDepth = 1.0f;
    float crushMix = 1.0f;
    float delayMix = 1.0f;
    float volume = 1.0f;
};

/** target, shape and direction as their choice indices (truncated), amount 0..100, movementNorm 0..2. */
Factors factorsFor (float target, float shape, float direction, float amount, float movementNorm, double progress,
                    uint32_t seed) noexcept;
} // namespace vx::motion
