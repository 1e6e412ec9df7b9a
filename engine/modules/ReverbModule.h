#pragma once

#include "engine/modules/SegmentRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The reverb send, on the framework's reverb. It adds its return into the voice's output. */
class ReverbModule
{
public:
    void prepare (double sampleRate, int numChannels);

    /** Silences the reverb and puts its smoothed settings back to where a newly prepared one starts.
        The voice calls this when the send's tail has run out and when a
        trigger latches the send again, so an earlier Gesture's reverberation never comes back. */
    void reset() noexcept;

    /** Feeds samples startSample .. startSample + numSamples - 1 of the send channels through the reverb
        (the scratch buffers, maxBlockSize samples each, hold its input and output) and adds the return
        into the output. The send level and the return gain glide across the segment as for the delay. */
    void processSend (const float* const* send, float* const* output, int numChannels, int startSample, int numSamples,
                      float* scratchLeft, float* scratchRight, float returnGainAtEnd = 1.0f) noexcept;

    juce::Reverb reverb;
    float sendLevel = 0.3f;

private:
    double preparedRate = 0.0;
    SegmentRamp levelRamp;
    SegmentRamp returnGainRamp;
};
