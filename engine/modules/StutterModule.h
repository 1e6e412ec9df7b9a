#pragma once

#include "engine/CircularBuffer.h"

#include <array>
#include <vector>

/** First stage of a voice: at trigger it copies the newest stretch of the capture ring and then
    replaces the signal by a loop over the newest end of that copy, forwards or backwards, with an
    equal-power crossfade at the seam. Every pass of the loop lasts exactly the loop length, so a
    loop stays on its musical grid however often it repeats. */
class StutterModule
{
public:
    /** Message thread, callback stopped. Allocates the fragment store. */
    void prepare (double newSampleRate, int numChannels, int maxSamples);

    void reset() noexcept;

    /** Copies max(captureSamples, loopSamples) of the input heard up to the trigger sample (as much as
        exists) and arms the loop over the newest loopSamples of it. samplesAfterTrigger is how much of
        the ring is newer than the trigger sample (the rest of the block it fell in). Does nothing while
        no input before the trigger sample exists. */
    void trigger (const CircularBuffer& capture, int captureSamples, int loopSamples, float smoothingMs,
                  bool shouldReverse, int samplesAfterTrigger = 0) noexcept;

    /** Changes the loop while armed; it stays anchored at the newest end of the fragment. */
    void setLoopLength (int loopSamples) noexcept;

    void setSmoothingMs (float ms) noexcept;

    /** Direction of play; may change while the loop runs. */
    void setReverse (bool shouldReverse) noexcept { reverse = shouldReverse; }

    /** The signal passes unchanged from now on. */
    void stop() noexcept { active = false; }

    /** Replaces samples startSample .. startSample + numSamples - 1 of every given channel. */
    void process (float* const* channelData, int numChannels, int startSample, int numSamples) noexcept;

    /** What process would write for one channel at the given position in the current pass. */
    float readFragmentSample (int channel, double atPosition) const noexcept;

    bool isActive() const noexcept { return active; }
    bool isReversed() const noexcept { return reverse; }
    int getFragmentLength() const noexcept { return fragmentLength; }
    int getLoopLength() const noexcept { return loopLength; }
    int getCrossfade() const noexcept { return crossfade; }
    int getSmoothingSamples() const noexcept { return smoothing; }
    double getPosition() const noexcept { return position; }

private:
    static constexpr int kShortestLoop = 32;

    int smoothingSamplesFor (float ms) const noexcept;
    static int clampLength (int length, int upper) noexcept;

    /** The fragment holds at least a crossfade's worth of input older than the loop: the seam can
        blend with it and every pass keeps the full loop length. */
    bool seamHasPreRoll() const noexcept { return fragmentLength - loopLength >= crossfade; }

    float sampleAt (const float* source, double p, bool afterFirstPass) const noexcept;
    void advance (double& p, bool& afterFirstPass) const noexcept;

    std::array<std::vector<float>, 2> fragment;
    double sampleRate = 44100.0;
    int capacity = 0;
    int channels = 1;
    bool active = false;
    bool reverse = false;
    int fragmentLength = 0;
    int loopLength = 0;
    int crossfade = 0;
    int smoothing = 0;
    double position = 0.0;
    bool passCompleted = false;
};
