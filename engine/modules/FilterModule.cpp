#include "engine/modules/FilterModule.h"

#include "engine/AudioPathCode.h"
#include "engine/modules/FastSine.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
float settled (float state) noexcept
{
    return std::abs (state) >= 1.0e-20f && std::abs (state) < 1.0e20f ? state : 0.0f;
}
} // namespace

void FilterModule::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    channelCount = numChannels < 2 ? 1 : 2;
    reset();
}

KELPWICK_AUDIO_PATH
void FilterModule::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
        ic1[c] = ic2[c] = 0.0f;

    smoothedCutoff = -1.0f;
    coefficientCutoff = -1.0f;
}

template <int filterType>
KELPWICK_AUDIO_PATH void FilterModule::runFilter (float* const* channels, int numChannels, int startSample,
                                                  int numSamples, float k) noexcept
{
    // The same steps as the per-sample path, both channels side by side and the type fixed for the run.
    const auto filterOne = [this, k] (float x, float& s1, float& s2) noexcept
    {
        juce::ignoreUnused (k); // only the high-pass instantiation reads it
        const float u = x - s2;
        const float band = a1 * s1 + a2 * u;
        const float low = s2 + a2 * s1 + a3 * u;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;

        if constexpr (filterType == lowPass)
            return low;
        else if constexpr (filterType == highPass)
            return x - k * band - low;
        else
            return band;
    };

    if (numChannels >= 2)
    {
        float* left = channels[0] + startSample;
        float* right = channels[1] + startSample;
        float l1 = ic1[0], l2 = ic2[0], r1 = ic1[1], r2 = ic2[1];

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = filterOne (left[i], l1, l2);
            right[i] = filterOne (right[i], r1, r2);
        }

        ic1[0] = l1;
        ic2[0] = l2;
        ic1[1] = r1;
        ic2[1] = r2;
    }
    else if (numChannels == 1)
    {
        float* data = channels[0] + startSample;
        float s1 = ic1[0], s2 = ic2[0];

        for (int i = 0; i < numSamples; ++i)
            data[i] = filterOne (data[i], s1, s2);

        ic1[0] = s1;
        ic2[0] = s2;
    }
}

KELPWICK_AUDIO_PATH
void FilterModule::process (float* const* channels, int numChannels, int startSample, int numSamples, double progress,
                            double progressStep) noexcept
{
    if (numSamples < 1)
        return;

    const juce::ScopedNoDenormals noDenormals;

    const int c = channels != nullptr ? std::clamp (numChannels, 0, channelCount) : 0;
    const auto sr = (float) sampleRate;
    const float nyquistLimit = 0.45f * sr;
    const float k = 2.0f - 1.9f * std::max (0.0f, std::min (resonance, 1.0f));
    const float piOverRate = juce::MathConstants<float>::pi / sr;
    constexpr double halfPi = juce::MathConstants<double>::halfPi;

    // While the progress stays inside 0..1 the sweep's factor 2^(sweep x progress) grows by the same ratio
    // every sample, so one exponential per call serves them all. Once the progress has reached 1 (a held
    // Gesture after its first bar) it is clamped there for the whole call: one exponential, one target.
    const double lastProgress = progress + (double) (numSamples - 1) * progressStep;
    const bool steadySweep = progress >= 0.0 && progress <= 1.0 && lastProgress >= 0.0 && lastProgress <= 1.0;
    const bool sweepEnded = ! steadySweep && progress >= 1.0 && progressStep >= 0.0;
    double sweepFactor = steadySweep ? std::exp2 ((double) sweep * progress) : 1.0;
    const double sweepRatio = steadySweep ? std::exp2 ((double) sweep * progressStep) : 1.0;
    const float endFactor = sweepEnded ? std::exp2 (sweep * (float) 1.0) : 0.0f;

    const auto targetAt = [&] (int i) noexcept
    {
        float factor = (float) sweepFactor;

        if (steadySweep)
            sweepFactor *= sweepRatio;
        else if (sweepEnded)
            factor = endFactor;
        else
            factor = std::exp2 (sweep * (float) std::clamp (progress + (double) i * progressStep, 0.0, 1.0));

        // max (20, min (...)) rather than clamp: a non-finite setting lands on 20 Hz instead of poisoning
        // the smoothed cutoff for good.
        return std::max (20.0f, std::min (cutoff * factor, nyquistLimit));
    };

    const auto updateCoefficients = [&]() noexcept
    {
        // Once the glide has settled the cutoff stops changing; the coefficients then stay as they are.
        if (smoothedCutoff != coefficientCutoff || k != coefficientDamping)
        {
            coefficientCutoff = smoothedCutoff;
            coefficientDamping = k;
            // The angle stays below 0.45 pi, where the cosine is still well away from zero.
            const double angle = (double) (smoothedCutoff * piOverRate);
            const auto g = (float) (vx::dsp::sinQuarter (angle) / vx::dsp::sinQuarter (halfPi - angle));
            a1 = 1.0f / (1.0f + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
        }
    };

    // A target that holds for the whole call, with the glide already resting on a value its step no
    // longer moves, leaves the cutoff and the coefficients as they are: only the filter itself runs.
    const bool targetHolds =
        sweepEnded || (steadySweep && sweepRatio == 1.0 && sweepFactor * sweepRatio == sweepFactor);
    const auto heldTarget = targetHolds ? targetAt (0) : 0.0f;
    const bool resting = targetHolds && smoothedCutoff >= 0.0f
                         && smoothedCutoff + 0.002f * (heldTarget - smoothedCutoff) == smoothedCutoff;

    if (resting)
    {
        updateCoefficients();

        switch (type)
        {
            case lowPass:
                runFilter<lowPass> (channels, c, startSample, numSamples, k);
                break;
            case highPass:
                runFilter<highPass> (channels, c, startSample, numSamples, k);
                break;
            default:
                runFilter<bandPass> (channels, c, startSample, numSamples, k);
                break;
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float target = targetAt (i);

            if (smoothedCutoff < 0.0f)
                smoothedCutoff = target;
            else
                smoothedCutoff += 0.002f * (target - smoothedCutoff);

            updateCoefficients();

            for (int ch = 0; ch < c; ++ch)
            {
                float& sample = channels[ch][startSample + i];
                const float x = sample;
                const float u = x - ic2[ch];
                const float band = a1 * ic1[ch] + a2 * u;
                const float low = ic2[ch] + a2 * ic1[ch] + a3 * u;
                ic1[ch] = 2.0f * band - ic1[ch];
                ic2[ch] = 2.0f * low - ic2[ch];

                if (type == lowPass)
                    sample = low;
                else if (type == highPass)
                    sample = x - k * band - low;
                else
                    sample = band;
            }
        }
    }

    // The states decay towards zero in silence: keep them out of the denormal range between blocks, and
    // never let a non-finite input stick in them after the input is clean again.
    for (int ch = 0; ch < 2; ++ch)
    {
        ic1[ch] = settled (ic1[ch]);
        ic2[ch] = settled (ic2[ch]);
    }
}
