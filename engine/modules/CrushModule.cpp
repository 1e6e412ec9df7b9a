/*
 * Rounds samples to a number of levels, holds each rounded value for a number of samples and mixes
 * it into the signal in place; the hold counter and held values carry over between process calls.
 */
#include "engine/modules/CrushModule.h"

#include "engine/AudioPathCode.h"

#include <algorithm>
#include <cmath>

KELPWICK_AUDIO_PATH
void CrushModule::prepare (double, int numChannels) noexcept
{
    channels = numChannels < 2 ? 1 : 2;
    reset();
}

KELPWICK_AUDIO_PATH
void CrushModule::reset() noexcept
{
    holdCounter = 0;
    held[0] = held[1] = 0.0f;
    mixRamp.snapToNext();
}

KELPWICK_AUDIO_PATH
void CrushModule::restartHold() noexcept
{
    holdCounter = 0;
    held[0] = held[1] = 0.0f;
}

KELPWICK_AUDIO_PATH
void CrushModule::process (float* const* channelData, int numChannels, int startSample, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    const int processed = std::max (0, std::min (channels, numChannels));
    const int hold = std::max (1, holdSamples);
    const float steps = levels >= 1.0f ? levels : 1.0f;
    const float mixTarget = std::clamp (mix, 0.0f, 1.0f);
    const float mixStep = mixRamp.begin (mixTarget, numSamples);
    const float mixAtStart = mixRamp.current;

    // Runs of samples between two new held values share them, so each run is one simple loop a channel.
    for (int i = 0; i < numSamples;)
    {
        if (holdCounter < 1)
        {
            holdCounter = hold;

            // With levels 4, a sample of 0.3 becomes round (1.2) / 4 = 0.25.
            for (int c = 0; c < processed; ++c)
                held[c] = std::round (steps * channelData[c][startSample + i]) / steps;
        }

        // The counter outlives the call: a hold of 3 over a 5-sample segment takes new values at 0
        // and 3, and the sample left over holds the next call's first sample too.
        const int run = std::min (holdCounter, numSamples - i);

        for (int c = 0; c < processed; ++c)
        {
            float* samples = channelData[c] + startSample;
            const float value = held[c];

            for (int k = i; k < i + run; ++k)
            {
                // k counts from the segment's start, so the mix glide runs on unbroken across
                // runs.
                const float wet = mixAtStart + (float) (k + 1) * mixStep;
                samples[k] = (1.0f - wet) * samples[k] + wet * value;
            }
        }

        holdCounter -= run;
        i += run;
    }

    mixRamp.end (mixTarget);
}
