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
    /** The framework's reverb rounds what circulates in its feedback to a fixed step (its guard against
        denormals), so once the send falls silent its tail does not die away: it settles into a faint
        pattern that goes round for ever, near -90 dBFS in the largest room. Once the send has been
        silent and the return quieter than any tail still worth hearing for a while, the reverb is
        cleared, and from then on returns exact silence until the send carries sound again. */
    void clearSettledTail (const float* const* send, bool stereo, int startSample, int numSamples,
                           const float* returnLeft, const float* returnRight) noexcept;

    double preparedRate = 0.0;
    SegmentRamp levelRamp;
    SegmentRamp returnGainRamp;
    int settleSamples = 48000;
    int settledSamples = 0; // send silent and return below the settled level, in a row
    bool cleared = true; // nothing has reached the reverb since it was last cleared
};
