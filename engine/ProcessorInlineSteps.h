#pragma once

#include "engine/PluginProcessor.h"

#include "engine/LazyNoDenormals.h"

#include <algorithm>
#include <limits>

// What the files of the audio callback share (ProcessorAudioCallback.cpp, ProcessorBypassGlides.cpp and
// ProcessorOutputStage.cpp): its constants, and the steps every block takes, defined inline so that a block
// at rest pays no call for them. Only those files include this one.

namespace
{
// Single-precision limiter constants: with this knee the output never exceeds 0.9886 in magnitude.
constexpr float kLimiterThreshold = 0.977f;
constexpr float kLimiterKnee = 0.9886f - 0.977f;

// More channels than any supported layout has; the pointer tables live on the stack.
constexpr int kMaxChannels = 8;

float valueOf (const std::atomic<float>* value, float fallback) noexcept
{
    return value != nullptr ? value->load() : fallback;
}
} // namespace

inline void KelpwickProcessor::completeInputChannels (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto outputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    // A mono input feeds both sides of a stereo output.
    for (int channel = std::max (1, getTotalNumInputChannels()); channel < outputs; ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
}

inline KelpwickProcessor::ClockSource KelpwickProcessor::updateTempoClock (int numSamples) noexcept
{
    // With no Link session, no host position and no MIDI clock the internal clock leads, as in
    // updateTempoClockFromSources.
    if (! link.enabled.load() && getPlayHead() == nullptr && ! midiClock.leads())
    {
        if (cached.clockBpm != nullptr)
            tempoClock.setTempo ((double) cached.clockBpm->load());

        tempoClock.startInternalBlock (numSamples);
        sparseHostTransport.skipBlock (numSamples);
        return clockInternal;
    }

    return updateTempoClockFromSources (numSamples);
}

inline void KelpwickProcessor::updateMixAndGainTargets() noexcept
{
    const auto mix = 0.01f * valueOf (cached.dryWet, 100.0f);

    // The power function is the dearest step of an idle block; the gain changes only with its parameter.
    const auto gainDb = valueOf (cached.outputGain, 0.0f);

    mixSmoother.setTargetValue (mix);

    if (gainDb != targetGainDb)
    {
        targetGainDb = gainDb;
        gainSmoother.setTargetValue (juce::Decibels::decibelsToGain (gainDb, -100.0f));
    }
}

inline float KelpwickProcessor::captureInput (float* const* channels, int numChannels, int numSamples) noexcept
{
    auto inputPeak = numChannels > 0 ? captureBuffer.write (channels, numChannels, numSamples) : -1.0f;

    // The ring took a NaN or Inf in as 0; so does the dry path, or the block would carry it to the host.
    if (! (inputPeak < std::numeric_limits<float>::infinity()))
    {
        replaceNonFinite (channels, numChannels, numSamples);
        inputPeak = -1.0f;
    }

    return inputPeak;
}

inline void KelpwickProcessor::finishOutput (float* const* channels, const float* const* dry, int numChannels,
                                             int numSamples, float inputPeak, vx::LazyNoDenormals& noDenormals) noexcept
{
    updateMixAndGainTargets();

    // Whether the block still holds exactly what the capture ring measured on the way in.
    auto untouched = false;

    if (dry != nullptr)
        mixDryAndWet (channels, dry, numChannels, numSamples);
    else if (mixSmoother.isSmoothing() || gainSmoother.isSmoothing() || gainSmoother.getCurrentValue() != 1.0f)
        untouched = ! applyGainToInput (channels, numChannels, numSamples, noDenormals);
    else
        untouched = true;

    if (valueOf (cached.limiter, 1.0f) > 0.5f)
    {
        const auto knownPeak = untouched ? inputPeak : -1.0f;

        // At rest with nothing above the threshold the limiter changes no sample.
        if (limiterEnvelope.gain != 1.0f || ! (knownPeak >= 0.0f && knownPeak <= kLimiterThreshold))
            runLimiter (channels, numChannels, numSamples, knownPeak, noDenormals);
    }
}
