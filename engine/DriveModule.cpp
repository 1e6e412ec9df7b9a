#include "engine/DriveModule.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

void DriveModule::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    channelCount = numChannels < 2 ? 1 : 2;
    reset();
}

void DriveModule::reset() noexcept { toneState[0] = toneState[1] = 0.0f; }

namespace
{
/** Clamped to 0..1, with a non-finite value taken as 0 so it can never reach the shaper. */
float unitRange (float value) noexcept { return std::max (0.0f, std::min (value, 1.0f)); }
} // namespace

float DriveModule::makeupFor (float amount) noexcept
{
    const float a = unitRange (amount);

    // The upper entry is the first table amount that a does not exceed (the last one above 0.90).
    size_t upper = 1;

    while (upper < kLutAmounts.size() - 1 && a > kLutAmounts[upper])
        ++upper;

    const size_t lower = upper - 1;
    const float t = (a - kLutAmounts[lower]) / (kLutAmounts[upper] - kLutAmounts[lower]);
    return kLutMakeup[lower] + (kLutMakeup[upper] - kLutMakeup[lower]) * t;
}

void DriveModule::configure (float amount, float tone, float newMix) noexcept
{
    const float a = unitRange (amount);
    preGain = 1.0f + 39.0f * a * a;
    makeup = makeupFor (a);
    mix = unitRange (newMix);

    double corner = ! (tone > 0.0f) ? 800.0 : 800.0 * std::exp2 (4.5 * (double) std::min (tone, 1.0f));
    corner = std::min (corner, 18000.0);
    toneCoefficient = 1.0f - std::exp ((float) (corner * -6.2831853 / sampleRate));
}

void DriveModule::process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept
{
    if (numSamples < 1 || channels == nullptr)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const int c = std::clamp (numChannels, 0, channelCount);

    for (int ch = 0; ch < c; ++ch)
    {
        float* data = channels[ch] + startSample;
        float z = toneState[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            const float y = std::tanh (x * preGain) * makeup;
            z += toneCoefficient * (y - z);
            data[i] = x * (1.0f - mix) + z * mix;
        }

        // Out of the denormal range in silence, and never stuck on a non-finite value.
        toneState[ch] = std::abs (z) >= 1.0e-20f && std::abs (z) < 1.0e20f ? z : 0.0f;
    }
}
