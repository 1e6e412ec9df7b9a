#include "engine/modules/RingModModule.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
} // namespace

void RingModModule::prepare (double newSampleRate, int numChannels) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    channels = numChannels < 2 ? 1 : 2;
    reset();
}

void RingModModule::reset() noexcept { phase = 0.0; }

void RingModModule::process (float* const* channelData, int numChannels, int startSample, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    const int processed = std::min (channels, numChannels);
    const float wet = std::clamp (mix, 0.0f, 1.0f);
    const float dry = 1.0f - wet;
    float* left = processed >= 1 ? channelData[0] + startSample : nullptr;
    float* right = processed >= 2 ? channelData[1] + startSample : nullptr;

    // The carriers turn by a fixed angle per sample: rotating them is exact to rounding over any segment
    // and spares two sine evaluations per sample.
    const double step = phaseStep;
    const double stepSin = std::sin (step);
    const double stepCos = std::cos (step);
    double carrierSin = std::sin (phase);
    double carrierCos = std::cos (phase); // sin (phase + pi / 2): the second channel runs a quarter turn ahead

    for (int i = 0; i < numSamples; ++i)
    {
        if (left != nullptr)
        {
            const auto carrier = (float) carrierSin;
            left[i] = left[i] * dry + wet * (left[i] * carrier);
        }

        if (right != nullptr)
        {
            const auto carrier = (float) carrierCos;
            right[i] = right[i] * dry + right[i] * carrier * wet;
        }

        const double nextSin = carrierSin * stepCos + carrierCos * stepSin;
        carrierCos = carrierCos * stepCos - carrierSin * stepSin;
        carrierSin = nextSin;
        phase += step;
    }

    // A carrier step is at most a fraction of a turn, but an odd setting must not let the phase run away.
    if (phase > kTwoPi || phase < 0.0)
        phase = std::fmod (phase, kTwoPi) + (phase < 0.0 ? kTwoPi : 0.0);
}
