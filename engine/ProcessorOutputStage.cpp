#include "engine/PluginProcessor.h"

#include "engine/AudioPathCode.h"
#include "engine/PeakLevel.h"
#include "engine/ProcessorInlineSteps.h"

#include <algorithm>
#include <cmath>

KELPWICK_AUDIO_PATH
void KelpwickProcessor::replaceNonFinite (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (channels[c][i]))
                channels[c][i] = 0.0f;
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::mixDryAndWet (float* const* channels, const float* const* dry, int numChannels,
                                      int numSamples) noexcept
{
    if (! mixSmoother.isSmoothing() && ! gainSmoother.isSmoothing())
    {
        const auto mix = mixSmoother.getCurrentValue();
        const auto gain = gainSmoother.getCurrentValue();

        // Fully wet at unity gain: the engine's output is already the result.
        if (mix == 1.0f && gain == 1.0f)
            return;

        for (int c = 0; c < numChannels; ++c)
        {
            juce::FloatVectorOperations::multiply (channels[c], mix * gain, numSamples);
            juce::FloatVectorOperations::addWithMultiply (channels[c], dry[c], (1.0f - mix) * gain, numSamples);
        }

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto mix = mixSmoother.getNextValue();
        const auto gain = gainSmoother.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = (channels[c][i] * mix + dry[c][i] * (1.0f - mix)) * gain;
    }
}

KELPWICK_AUDIO_PATH
bool KelpwickProcessor::applyGainToInput (float* const* channels, int numChannels, int numSamples,
                                          vx::LazyNoDenormals& noDenormals) noexcept
{
    // Nothing sounded: wet and dry are both the input, so any mix of them is the input too.
    if (mixSmoother.isSmoothing())
        mixSmoother.skip (numSamples);

    if (! gainSmoother.isSmoothing())
    {
        const auto gain = gainSmoother.getCurrentValue();

        if (gain == 1.0f)
            return false;

        noDenormals.engage();

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (channels[c], gain, numSamples);

        return true;
    }

    noDenormals.engage();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = gainSmoother.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;
    }

    return true;
}

KELPWICK_AUDIO_PATH
void KelpwickProcessor::runLimiter (float* const* channels, int numChannels, int numSamples, float knownPeak,
                                    vx::LazyNoDenormals& noDenormals) noexcept
{
    auto envelope = limiterEnvelope.gain;

    // At rest with nothing above the threshold the limiter changes no sample.
    if (envelope == 1.0f)
    {
        const auto peak = knownPeak >= 0.0f ? knownPeak : vx::peakMagnitude (channels, numChannels, numSamples);

        if (peak <= kLimiterThreshold)
            return;
    }

    noDenormals.engage();

    for (int i = 0; i < numSamples; ++i)
    {
        auto peak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            peak = std::max (peak, std::abs (channels[c][i]));

        const auto target = peak > kLimiterThreshold ? kLimiterThreshold / peak : 1.0f;
        const auto moved =
            envelope
            + (target - envelope)
                  * (envelope > target ? limiterEnvelope.attackCoefficient : limiterEnvelope.releaseCoefficient);

        // In single precision the release toward unity stalls a hair below it (about 1e-4 at 48 kHz), where
        // a step no longer changes the gain. There it becomes unity, so quiet blocks skip the limiter again.
        envelope = moved == envelope && target == 1.0f ? 1.0f : moved;

        for (int c = 0; c < numChannels; ++c)
        {
            auto s = channels[c][i] * envelope;
            const auto magnitude = std::abs (s);

            if (magnitude > kLimiterThreshold)
                s = std::copysign (
                    kLimiterThreshold + kLimiterKnee * std::tanh ((magnitude - kLimiterThreshold) / kLimiterKnee), s);
            else if (! (magnitude <= kLimiterThreshold))
                s = 0.0f; // NaN: the limiter never hands one to the host

            channels[c][i] = s;
        }
    }

    limiterEnvelope.gain = envelope;
}
