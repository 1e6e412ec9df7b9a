#pragma once

#include <cmath>

namespace vx::dsp
{
/** A sine oscillator that turns by the same angle every sample: one sine and cosine when it starts,
    then a rotation per sample, exact to rounding over any segment. The cosine is the sine a quarter
    turn ahead, which a second channel can use. */
struct SineRotation
{
    SineRotation (double phase, double step) noexcept
        : sine (std::sin (phase)), cosine (std::cos (phase)), stepSine (std::sin (step)), stepCosine (std::cos (step))
    {
    }

    void advance() noexcept
    {
        const double nextSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = nextSine;
    }

    double sine, cosine;
    const double stepSine, stepCosine;
};
} // namespace vx::dsp
