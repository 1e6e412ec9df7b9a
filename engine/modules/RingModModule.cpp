#include "engine/modules/RingModModule.h"

#include "engine/AudioPathCode.h"
#include "engine/modules/SineRotation.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
} // namespace

KELPWICK_AUDIO_PATH
void RingModModule::prepare (double newSampleRate, int numChannels) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    channels = numChannels < 2 ? 1 : 2;
    reset();
}

KELPWICK_AUDIO_PATH
void RingModModule::reset() noexcept { phase = 0.0; }

KELPWICK_AUDIO_PATH
void RingModModule::process (float* const* channelData, int numChannels, int startSample, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    const int processed = std::min (channels, numChannels);
    const float wet = std::clamp (mix, 0.0f, 1.0f);
    const float dry = 1.0f - wet;
    float* left = processed >= 1 ? channelData[0] + startSample : nullptr;
    float* right = processed >= 2 ? channelData[1] + startSample : nullptr;

    // The carriers turn by a fixed angle per sample; the second channel's runs a quarter turn ahead.
    const double step = phaseStep;
    vx::dsp::SineRotation carrier (phase, step);

    for (int i = 0; i < numSamples; ++i)
    {
        if (left != nullptr)
        {
            const auto leftCarrier = (float) carrier.sine;
            left[i] = left[i] * dry + wet * (left[i] * leftCarrier);
        }

        if (right != nullptr)
        {
            const auto rightCarrier = (float) carrier.cosine;
            right[i] = right[i] * dry + right[i] * rightCarrier * wet;
        }

        carrier.advance();
        phase += step;
    }

    // A carrier step is at most a fraction of a turn, but an odd setting must not let the phase run away.
    if (phase > kTwoPi || phase < 0.0)
        phase = std::fmod (phase, kTwoPi) + (phase < 0.0 ? kTwoPi : 0.0);
}
