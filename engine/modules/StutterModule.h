#pragma once

#include "engine/CircularBuffer.h"

#include <array>
#include <vector>

/** First stage of a voice: at trigger it takes the newest stretch of the capture ring and then
    replaces the signal by a loop over the newest end of that stretch, forwards or backwards, with an
    equal-power crossfade at the seam. Every pass of the loop lasts exactly the loop length, so a
    loop stays on its musical grid however often it repeats.

    The stretch can be seconds long, too much to copy in the block of the press. The trigger only
    notes where it lies in the ring; process copies it oldest first, a chunk per call and always
    before the ring's next write could overwrite it, and reads what is not copied yet straight from
    the ring, whose samples never change before they are overwritten. So the loop sounds exactly as
    if the whole stretch had been copied at the trigger. */
class StutterModule
{
public:
    /** Message thread, callback stopped. Allocates the fragment store. maxBlockSize is the most the
        ring is written between two process calls. */
    void prepare (double newSampleRate, int numChannels, int maxSamples, int maxBlockSize = 0);

    void reset() noexcept;

    /** Takes max(captureSamples, loopSamples) of the input heard up to the trigger sample, plus
        leadInSamples of input before them for the seam (as much as exists), and arms the loop over the
        newest loopSamples. The loop never grows past max(captureSamples, loopSamples): the lead-in is
        extra, so a loop asking for more stays on its grid. samplesAfterTrigger is how much of the ring is
        newer than the trigger sample (the rest of the block it fell in). Does nothing while no input
        before the trigger sample exists. The ring must outlive the loop. */
    void trigger (const CircularBuffer& capture, int captureSamples, int loopSamples, float smoothingMs,
                  bool shouldReverse, int samplesAfterTrigger = 0, int leadInSamples = 0) noexcept;

    /** Changes the loop while armed; it stays anchored at the newest end of the fragment and is never
        longer than the stretch taken at the trigger, lead-in not counted. */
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
    int getLongestLoop() const noexcept { return longestLoop; }
    bool isFullyCopied() const noexcept { return copied >= fragmentLength; }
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

    template <typename Fetch>
    float sampleAt (const Fetch& fetch, double p, bool afterFirstPass) const noexcept;
    void advance (double& p, bool& afterFirstPass) const noexcept;

    template <typename Fetch>
    void render (const Fetch& fetch, float* out, int numSamples, double& p, bool& completed) const noexcept;
    void renderStored (const float* stored, float* out, int numSamples, double& p, bool& completed) const noexcept;

    /** Copies what the ring's next write would overwrite, and one chunk more. */
    void copyDue() noexcept;
    void copyUpTo (int end) noexcept;

    std::array<std::vector<float>, 2> fragment;
    double sampleRate = 44100.0;
    int capacity = 0;
    int channels = 1;
    bool active = false;
    bool reverse = false;
    int fragmentLength = 0;
    int longestLoop = 0;
    int loopLength = 0;
    int crossfade = 0;
    int smoothing = 0;
    double position = 0.0;
    bool passCompleted = false;

    const CircularBuffer* source = nullptr; // the ring the fragment is still being copied from
    uint64_t firstIndex = 0; // absolute ring index of fragment sample 0
    int copied = 0; // fragment samples copied so far, oldest first
    int maxWrite = 0;
    int copyChunk = kUnknownBlockCopyChunk; // samples copied per call beyond what is due
    static constexpr int kUnknownBlockCopyChunk = 4096;
};
