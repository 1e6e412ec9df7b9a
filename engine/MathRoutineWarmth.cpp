/*
 * Each index calls one routine on an argument made from x, and the float and double forms are
 * separate entries because they run separate overloads. For x = 0.5, index 4 gives exp2 (0.5 × 16
 * − 2) = exp2 (6) = 64, and index 12 gives round (0) = 0.
 */
#include "engine/MathRoutineWarmth.h"

#include "engine/AudioPathCode.h"

#include <cmath>

namespace vx::audiopath
{
KELPWICK_AUDIO_PATH
double runMathRoutine (int index, float x) noexcept
{
    const auto wide = (double) x;

    switch (index)
    {
        case 0:
        {
            // A sine and a cosine of one angle, as the crossfades take them: one call of both.
            const auto angle = x * 1.5707964f;
            return (double) (std::sin (angle) + std::cos (angle));
        }
        case 1:
        {
            const auto angle = wide * 6.283185307179586;
            return std::sin (angle) + std::cos (angle);
        }
        case 2:
            return (double) std::sin (x * 3.1415927f);
        case 3:
            return (double) std::cos (x * 3.1415927f);
        case 4:
            return (double) std::exp2 (x * 16.0f - 2.0f);
        case 5:
            return std::exp2 (wide * 4.0 - 2.0);
        case 6:
            return std::exp (-wide * 0.01);
        case 7:
            return (double) std::exp (-x);
        case 8:
            return std::pow (2.0, wide * 4.0 - 2.0) + std::pow (wide, 2.5);
        case 9:
            return (double) std::pow (x + 0.5f, 1.5f);
        case 10:
            return (double) std::tanh (x * 4.0f - 2.0f);
        case 11:
            // Arguments run from 0 to 40 radians, so the reduction wraps several times.
            return std::fmod (wide * 40.0, 6.283185307179586);
        case 12:
            return (double) std::round (x * 8.0f - 4.0f);
        case 13:
            return std::round (wide * 8.0 - 4.0);
        // An index outside 0..13 calls nothing.
        default:
            return 0.0;
    }
}
} // namespace vx::audiopath
