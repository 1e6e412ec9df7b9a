#include "engine/modules/GateModule.h"

#include "engine/AudioPathCode.h"

#include <algorithm>
#include <cmath>

KELPWICK_AUDIO_PATH
void GateModule::prepare (double newSampleRate, int) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    reset();
}

KELPWICK_AUDIO_PATH
void GateModule::reset() noexcept
{
    envelope = 1.0f;
    closedLevelRamp.snapToNext();
}

KELPWICK_AUDIO_PATH
void GateModule::process (float* const* channels, int numChannels, int startSample, int numSamples,
                          long long samplesSinceTrigger) noexcept
{
    if (numSamples < 1)
        return;

    const int step = std::max (1, stepSamples);
    const long long elapsed = std::max (0LL, samplesSinceTrigger);
    long long stepIndex = elapsed / step;
    int positionInStep = (int) (elapsed % step);

    const float closedTarget = std::clamp (closedLevel, 0.0f, 1.0f);
    const float closedStep = closedLevelRamp.begin (closedTarget, numSamples);
    float closed = closedLevelRamp.current;

    float* left = numChannels >= 1 ? channels[0] + startSample : nullptr;
    float* right = numChannels >= 2 ? channels[1] + startSample : nullptr;
    float env = envelope;

    // Step by step: inside one step the gate is either open or closed.
    for (int i = 0; i < numSamples;)
    {
        const int run = (int) std::min ((long long) (numSamples - i), (long long) (step - positionInStep));
        const bool open = ((pattern >> (int) (stepIndex & 7)) & 1) != 0;

        if (open && env == 1.0f)
        {
            // Fully open: the envelope stays at 1 and multiplies nothing; only the closed level glides on.
            if (closedStep != 0.0f)
                for (int k = 0; k < run; ++k)
                    closed += closedStep;
        }
        else if (! open && closedStep == 0.0f && env == closed)
        {
            // Settled on a closed level that holds: one gain for the whole run.
            for (auto* channel : { left, right })
                if (channel != nullptr)
                    for (int k = i; k < i + run; ++k)
                        channel[k] *= env;
        }
        else
        {
            for (int k = i; k < i + run; ++k)
            {
                closed += closedStep;
                const float target = open ? 1.0f : closed;
                const float difference = target - env;
                env += (difference > 0.0f ? attackCoefficient : releaseCoefficient) * difference;

                // A fully closed step would otherwise let the envelope creep down into denormals.
                if (std::abs (target - env) < 1.0e-9f)
                    env = target;

                if (left != nullptr)
                    left[k] *= env;

                if (right != nullptr)
                    right[k] *= env;
            }
        }

        i += run;
        positionInStep += run;

        if (positionInStep >= step)
        {
            positionInStep = 0;
            ++stepIndex;
        }
    }

    envelope = env;
    closedLevelRamp.end (closedTarget);
}
