#pragma once

#include <cmath>

namespace vx::dsp
{
/** The coefficient of a one-pole smoother whose time constant spans the given number of samples;
    a span of one sample or less is instant (1). Every time constant of the program uses this rule. */
inline float onePoleCoefficient (double spanInSamples) noexcept
{
    return spanInSamples > 1.0 ? (float) (1.0 - std::exp (-1.0 / spanInSamples)) : 1.0f;
}

inline float onePoleCoefficientForMs (double ms, double sampleRate) noexcept
{
    return onePoleCoefficient (ms * 0.001 * sampleRate);
}
} // namespace vx::dsp
