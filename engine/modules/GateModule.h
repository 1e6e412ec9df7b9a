#pragma once

#include "engine/modules/SegmentRamp.h"

/** Tempo-synced step gate: an 8-step on/off pattern counted from the Gesture's trigger, with a closed
    level set by the depth and one-pole attack and release on the envelope. The voice writes the settings
    (step length, pattern, closed level, coefficients) before each segment. */
class GateModule
{
public:
    void prepare (double newSampleRate, int numChannels) noexcept;

    /** Envelope fully open; the closed level starts at its setting without gliding. */
    void reset() noexcept;

    /** Gates samples startSample .. startSample + numSamples - 1 of min(numChannels, 2) channels in place.
        samplesSinceTrigger is the voice's count of samples from its trigger to startSample; the steps are
        counted from there. The closed level glides from its previous setting across the segment. */
    void process (float* const* channels, int numChannels, int startSample, int numSamples,
                  long long samplesSinceTrigger) noexcept;

    double sampleRate = 48000.0;
    int stepSamples = 1;
    int pattern = 255;
    float closedLevel = 0.0f;
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 1.0f;
    float envelope = 1.0f;

private:
    SegmentRamp closedLevelRamp;
};
