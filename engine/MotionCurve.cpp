/*
 * Turns a Gesture's progress into a Motion curve value, then into the factors for the one setting
 * it targets. factorsFor clamps the depth, gets the shaped and directed value from curveValue, and
 * fills only the chosen target's factor. curveValue calls randomValue for the random shape, which
 * blends hashed values of neighbouring cells.
 */
#include "engine/MotionCurve.h"

#include "engine/AudioPathCode.h"

#include <algorithm>
#include <cmath>

namespace vx::motion
{
namespace
{
    // Gives the same 0..1 value for the same cell and seed: the hash is folded to 16 bits and
    // divided by 65535.
    float cellValue (uint32_t cellHash, uint32_t seed) noexcept
    {
        uint32_t a = cellHash ^ seed;
        a ^= a >> 13;
        a *= 0x4BF19F61u;
        return (float) ((a & 0xFFFFu) ^ (a >> 16)) / 65535.0f;
    }
} // namespace

KELPWICK_AUDIO_PATH
float randomValue (double t, uint32_t seed) noexcept
{
    const double x = 8.0 * std::clamp (t, 0.0, 1.0);
    const auto cell = (uint32_t) x;
    const float f = (float) (x - (double) cell);
    // A smoothstep blend, so the noise has no kink at cell edges. For t = 0.3: x = 2.4, cell 2, f
    // = 0.4, s = 0.352, so the result is 0.648 of cell 2 plus 0.352 of cell 3.
    const float s = (3.0f - 2.0f * f) * f * f;
    const uint32_t hash = cell * 0x9E3779B1u;
    return (1.0f - s) * cellValue (hash, seed) + s * cellValue (hash + 0x9E3779B1u, seed);
}

KELPWICK_AUDIO_PATH
float curveValue (int shape, int direction, double progress, uint32_t seed) noexcept
{
    double t = std::clamp (progress, 0.0, 1.0);

    // Folds progress so the curve peaks midway: t = 0.25 gives 0.5, 0.5 gives 1, and 1 gives 0.
    if (direction == directionUpDown)
        t = 1.0 - std::abs (2.0 * t - 1.0);

    float c;

    switch (shape)
    {
        case shapeAccel:
            c = (float) (t * t);
            break;
        case shapeDecel:
            c = (float) (1.0 - (1.0 - t) * (1.0 - t));
            break;
        case shapeSCurve:
            c = (float) ((3.0 - 2.0 * t) * t * t);
            break;
        case shapeImpulse:
            c = (float) ((1.0 - t) * std::exp (-5.0 * t));
            break;
        case shapeRandom:
            c = randomValue (t, seed);
            break;
        default:
            c = (float) t;
            break;
    }

    return direction == directionDown ? 1.0f - c : c;
}

KELPWICK_AUDIO_PATH
Factors factorsFor (float target, float shape, float direction, float amount, float movementNorm, double progress,
                    uint32_t seed) noexcept
{
    Factors factors;
    factors.depth = std::clamp (amount * 0.01f * movementNorm, 0.0f, 1.0f);

    const int targetIndex = (int) target;

    // Off or negative targets keep every factor neutral; only depth is set.
    if (targetIndex <= targetOff)
        return factors;

    factors.curve = curveValue ((int) shape, (int) direction, progress, seed);

    const float depth = factors.depth;
    // Depth 1 gives the curve itself and depth 0 gives 1. For example, depth 0.5 and curve 0.2
    // give 0.6.
    const float scaled = depth * factors.curve + (1.0f - depth);

    switch (targetIndex)
    {
        case targetFilterCutoff:
            // A curve of 0.5 is neutral. At depth 1 the cutoff factor spans 0.25..4, and pitch
            // spans ±12 semitones.
            factors.cutoffFactor = std::exp2 (((double) factors.curve - 0.5) * 4.0 * depth);
            break;
        case targetPitch:
            factors.pitchSemitones = ((double) factors.curve - 0.5) * 24.0 * depth;
            break;
        case targetGateDepth:
            factors.gateDepth = scaled;
            break;
        case targetCrushMix:
            factors.crushMix = scaled;
            break;
        case targetDelayMix:
            factors.delayMix = scaled;
            break;
        case targetVolume:
            factors.volume = scaled;
            break;
        default:
            break;
    }

    return factors;
}
} // namespace vx::motion
