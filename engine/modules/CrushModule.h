#pragma once

#include "engine/modules/SegmentRamp.h"

/** Bit crusher with sample-and-hold: every hold length samples it takes a new value rounded to the
    given number of levels, and mixes the held value with the signal. A voice holds two: the "crush"
    module and the crusher driven by the Destroy macro at the end of the chain. */
class CrushModule
{
public:
    void prepare (double sampleRate, int numChannels) noexcept;

    /** Counter and held values back to 0; the mix starts at its setting without gliding. */
    void reset() noexcept;

    /** Starts a Gesture: the first held value is taken from its first sample, never carried over from
        an earlier Gesture. The mix keeps gliding, so a voice still sounding does not step. */
    void restartHold() noexcept;

    /** Processes samples startSample .. startSample + numSamples - 1 of min(channels, numChannels)
        channels in place. The mix glides from its previous setting across the segment. */
    void process (float* const* channelData, int numChannels, int startSample, int numSamples) noexcept;

    int channels = 2;
    int holdSamples = 1;
    int holdCounter = 0;
    float levels = 128.0f;
    float mix = 1.0f;
    float held[2] = { 0.0f, 0.0f };

private:
    SegmentRamp mixRamp;
};
