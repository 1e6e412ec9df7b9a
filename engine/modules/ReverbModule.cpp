#include "engine/modules/ReverbModule.h"

#include "engine/AudioPathCode.h"

#include <algorithm>

namespace
{
/** A send no louder than this (-160 dBFS) adds less to the reverb than its rounding step. */
constexpr float kSilentSend = 1.0e-8f;

/** The rounding patterns stay below -87 dBFS at every room size, damping and sample rate; a tail that
    is still decaying reaches this (-80 dBFS) long after it has faded from hearing. */
constexpr float kSettledReturn = 1.0e-4f;

/** Far longer than the reverb's longest path through its combs and all-passes, and long enough that a
    tail still dying away (about 5 dB a second in the largest room) has sunk below the settled level for
    good by its end, instead of a crest of it coming back above. */
constexpr double kSettleSeconds = 1.0;

float peakOf (const float* samples, int numSamples) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return std::max (-range.getStart(), range.getEnd());
}
} // namespace

void ReverbModule::prepare (double sampleRate, int)
{
    if (sampleRate > 0.0)
        preparedRate = sampleRate;

    settleSamples = std::max (1, (int) (kSettleSeconds * (preparedRate > 0.0 ? preparedRate : 48000.0)));
    reset();
}

KELPWICK_AUDIO_PATH
void ReverbModule::reset() noexcept
{
    // The framework's reset clears only the lines: the smoothed damping, feedback and gains would go on
    // gliding from where the last settings left them. The default settings and the prepared rate once
    // more (the lines keep their lengths, so nothing is allocated) put every one of them where a newly
    // prepared reverb starts, and clear the lines too.
    reverb.setParameters (juce::Reverb::Parameters {});

    if (preparedRate > 0.0)
        reverb.setSampleRate (preparedRate);
    else
        reverb.reset();

    levelRamp.snapToNext();
    returnGainRamp.snapToNext();
    settledSamples = 0;
    cleared = true;
}

KELPWICK_AUDIO_PATH
void ReverbModule::clearSettledTail (const float* const* send, bool stereo, int startSample, int numSamples,
                                     const float* returnLeft, const float* returnRight) noexcept
{
    const bool sendSilent = peakOf (send[0] + startSample, numSamples) <= kSilentSend
                            && (! stereo || peakOf (send[1] + startSample, numSamples) <= kSilentSend);

    if (! sendSilent)
    {
        settledSamples = 0;
        cleared = false;
        return;
    }

    if (cleared)
        return;

    if (peakOf (returnLeft, numSamples) >= kSettledReturn
        || (stereo && peakOf (returnRight, numSamples) >= kSettledReturn))
    {
        settledSamples = 0;
        return;
    }

    settledSamples += numSamples;

    // Only the lines: the smoothed settings carry on from where they are.
    if (settledSamples >= settleSamples)
    {
        reverb.reset();
        settledSamples = 0;
        cleared = true;
    }
}

KELPWICK_AUDIO_PATH
void ReverbModule::processSend (const float* const* send, float* const* output, int numChannels, int startSample,
                                int numSamples, float* scratchLeft, float* scratchRight, float returnGainAtEnd) noexcept
{
    if (numSamples < 1 || numChannels < 1 || scratchLeft == nullptr)
        return;

    const bool stereo = numChannels >= 2 && scratchRight != nullptr;

    std::copy (send[0] + startSample, send[0] + startSample + numSamples, scratchLeft);

    if (stereo)
    {
        std::copy (send[1] + startSample, send[1] + startSample + numSamples, scratchRight);
        reverb.processStereo (scratchLeft, scratchRight, numSamples);
    }
    else
    {
        reverb.processMono (scratchLeft, numSamples);
    }

    const float levelTarget = std::clamp (sendLevel, 0.0f, 1.0f);
    const float levelStep = levelRamp.begin (levelTarget, numSamples);
    float currentLevel = levelRamp.current;
    const float gainTarget = std::clamp (returnGainAtEnd, 0.0f, 1.0f);
    const float gainStep = returnGainRamp.begin (gainTarget, numSamples);
    float currentGain = returnGainRamp.current;

    float* outLeft = output[0] + startSample;
    float* outRight = stereo ? output[1] + startSample : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        currentLevel += levelStep;
        currentGain += gainStep;
        const float returnLevel = currentLevel * currentGain;
        outLeft[i] += scratchLeft[i] * returnLevel;

        if (outRight != nullptr)
            outRight[i] += scratchRight[i] * returnLevel;
    }

    levelRamp.end (levelTarget);
    returnGainRamp.end (gainTarget);

    clearSettledTail (send, stereo, startSample, numSamples, scratchLeft, scratchRight);
}
