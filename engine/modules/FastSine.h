#pragma once

#include <juce_core/juce_core.h>

namespace vx::dsp
{
/** sin (x) for x in -pi/2 .. pi/2, within 1e-7 of the library's value (the odd Taylor series to the
    11th power). For per-sample window and coefficient work, where float precision is all that counts
    and the library call would dominate the cost. */
inline double sinQuarter (double x) noexcept
{
    const double x2 = x * x;
    return x
           * (1.0
              + x2
                    * (-1.0 / 6.0
                       + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0 + x2 * (-1.0 / 39916800.0))))));
}

/** sin (x) for x in 0 .. pi. */
inline double sinHalfTurn (double x) noexcept
{
    constexpr double halfPi = juce::MathConstants<double>::halfPi;
    return sinQuarter (x <= halfPi ? x : 2.0 * halfPi - x);
}
} // namespace vx::dsp
