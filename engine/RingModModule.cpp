/*
 * Ring-modulates up to two channels with a sine carrier whose phase is shared by both channels.
 * The phase advances by phaseStep once per sample and carries over between calls until prepare or
 * reset zeroes it. Each output blends the dry input with the input times the carrier, weighted by
 * the clamped mix.
 */
#include "engine/RingModModule.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kHalfPi = 1.5707963267948966192313216916398;
} // namespace

void RingModModule::prepare (double newSampleRate, int numChannels) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    // Any count below two, including zero or negative, runs mono.
    channels = numChannels < 2 ? 1 : 2;
    reset();
}

void RingModModule::reset() noexcept { phase = 0.0; }

void RingModModule::process (float* const* channelData, int numChannels, int startSample, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    // Channels past the prepared count pass through untouched: prepared mono with stereo input
    // leaves channel 1 as it was.
    const int processed = std::min (channels, numChannels);
    const float wet = std::clamp (mix, 0.0f, 1.0f);
    const float dry = 1.0f - wet;
    float* left = processed >= 1 ? channelData[0] + startSample : nullptr;
    float* right = processed >= 2 ? channelData[1] + startSample : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        if (left != nullptr)
        {
            const float carrier = (float) std::sin (phase);
            left[i] = left[i] * dry + wet * (left[i] * carrier);
        }

        if (right != nullptr)
        {
            // A quarter turn ahead of the left carrier, so this is the cosine of the shared phase.
            const float carrier = (float) std::sin (phase + kHalfPi);
            right[i] = right[i] * dry + right[i] * carrier * wet;
        }

        phase += phaseStep;

        // A carrier step is at most a fraction of a turn, but an odd setting must not let the phase run away.
        if (phase > kTwoPi)
            phase = std::fmod (phase, kTwoPi);
    }
}
