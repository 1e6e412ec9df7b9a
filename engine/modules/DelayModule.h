#pragma once

#include "engine/modules/SegmentRamp.h"

#include <vector>

/** The tempo-synced delay send: a 4-second line per channel with a one-pole low-pass in the feedback and
    an optional ping-pong cross-feedback. It adds its return into the voice's output. */
class DelayModule
{
public:
    /** Allocates and zeroes the 4-second lines. Not for the audio thread. */
    void prepare (double newSampleRate, int numChannels);

    /** Silences the send at once, whatever the line holds: filter states to 0, and every sample written
        before counts as silence. The voice calls this when the
        send's tail has run out and when a trigger latches the send again, so echoes of an earlier Gesture
        never come back. */
    void reset() noexcept;

    /** Feeds samples startSample .. startSample + numSamples - 1 of the send channels into the lines and
        adds the return into the output. The level glides from its previous setting across the segment,
        and so does the return gain, from the previous segment's returnGainAtEnd to this one's. Once the
        voice has faded out it passes vx::sends::tailReturnGain (tail samples left after this segment,
        sample rate), so the tail ends on a short fade rather than a step; while it sounds it passes 1. */
    void processSend (const float* const* send, float* const* output, int numChannels, int startSample, int numSamples,
                      float returnGainAtEnd = 1.0f) noexcept;

    /** Asks for the cache lines the next block reads and writes first, without waiting for them (a resting
        engine keeps them warm). */
    void warmLines() const noexcept;

    double sampleRate = 48000.0;
    int channels = 2;
    int lineLength = 0;
    int writeIndex = 0;
    int filled = 0; // samples written since the last reset, at most lineLength
    int delaySamples = 1;
    float feedback = 0.4f;
    float filterCoefficient = 1.0f;
    float level = 0.35f;
    bool pingPong = true;
    float filterState[2] = { 0.0f, 0.0f };
    std::vector<float> lines[2];

private:
    SegmentRamp levelRamp;
    SegmentRamp returnGainRamp;
};
