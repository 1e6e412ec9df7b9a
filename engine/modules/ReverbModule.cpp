#include "engine/modules/ReverbModule.h"

#include "engine/AudioPathCode.h"

#include <algorithm>

void ReverbModule::prepare (double sampleRate, int)
{
    if (sampleRate > 0.0)
        preparedRate = sampleRate;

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
}
