#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace kelpwick::testing
{
/** A steady sine to play into the processor: a replay that jumps lands anywhere on it, a step far
    steeper than the sine's own, so its largest step is the yardstick for what is heard. */
struct TestSine
{
    double rate;
    double hz = 440.0;
    double amplitude = 0.5;

    float operator() (long long i) const
    {
        return (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate));
    }

    /** The sine's own largest step from one sample to the next. */
    float largestStep() const
    {
        return (float) (2.0 * amplitude * std::sin (juce::MathConstants<double>::pi * hz / rate));
    }
};
} // namespace kelpwick::testing
