#include "engine/modules/DriveModule.h"

#include "engine/AudioPathCode.h"
#include "engine/modules/FastTanh.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

void DriveModule::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    channelCount = numChannels < 2 ? 1 : 2;
    reset();
}

KELPWICK_AUDIO_PATH
void DriveModule::reset() noexcept { toneState[0] = toneState[1] = 0.0f; }

namespace
{
/** Clamped to 0..1, with a non-finite value taken as 0 so it can never reach the shaper. */
float unitRange (float value) noexcept { return std::max (0.0f, std::min (value, 1.0f)); }
} // namespace

KELPWICK_AUDIO_PATH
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

KELPWICK_AUDIO_PATH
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

KELPWICK_AUDIO_PATH
void DriveModule::process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept
{
    if (numSamples < 1 || channels == nullptr)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const int c = std::clamp (numChannels, 0, channelCount);

    // In runs: first the shaping of the run, which carries nothing from sample to sample and goes four
    // at a time, then the tone filter of every channel side by side, each carrying its own state.
    constexpr int kRun = 64;
    float shaped[2][kRun];
    const float keep = 1.0f - toneCoefficient;
    const float dry = 1.0f - mix;
    float z[2] = { toneState[0], toneState[1] };

    for (int start = 0; start < numSamples; start += kRun)
    {
        const int n = std::min (kRun, numSamples - start);

        // The shaped value comes scaled by the filter's coefficient: z moves to keep x z + coefficient x y.
        for (int ch = 0; ch < c; ++ch)
            vx::dsp::tanhApproxRun (channels[ch] + startSample + start, shaped[ch], n, preGain,
                                    makeup * toneCoefficient);

        if (c == 2)
        {
            float* left = channels[0] + startSample + start;
            float* right = channels[1] + startSample + start;

            for (int i = 0; i < n; ++i)
            {
                z[0] = keep * z[0] + shaped[0][i];
                z[1] = keep * z[1] + shaped[1][i];
                left[i] = left[i] * dry + z[0] * mix;
                right[i] = right[i] * dry + z[1] * mix;
            }
        }
        else if (c == 1)
        {
            float* data = channels[0] + startSample + start;

            for (int i = 0; i < n; ++i)
            {
                z[0] = keep * z[0] + shaped[0][i];
                data[i] = data[i] * dry + z[0] * mix;
            }
        }
    }

    // Out of the denormal range in silence, and never stuck on a non-finite value.
    for (int ch = 0; ch < c; ++ch)
        toneState[ch] = std::abs (z[ch]) >= 1.0e-20f && std::abs (z[ch]) < 1.0e20f ? z[ch] : 0.0f;
}
