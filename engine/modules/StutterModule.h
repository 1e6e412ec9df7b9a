#pragma once

#include "engine/CircularBuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

/** First stage of a voice: at trigger it takes the newest stretch of the capture ring and then
    replaces the signal by a loop over the newest end of that stretch, forwards or backwards, with an
    equal-power crossfade at the seam. Every pass of the loop lasts exactly the loop length, so a
    loop stays on its musical grid however often it repeats.

    Its length, direction and seam crossfade are played live. A change never moves the sound in one
    sample: the loop goes on from a second read head with the new settings, at the position the grid
    gives it, while the old head runs on and fades out; a change that arrives during that fade waits
    for its end.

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
    void setReverse (bool shouldReverse) noexcept;

    /** The signal passes unchanged from now on. */
    void stop() noexcept { active = false; }

    /** Replaces samples startSample .. startSample + numSamples - 1 of every given channel. */
    void process (float* const* channelData, int numChannels, int startSample, int numSamples) noexcept;

    /** What process would write for one channel at the given position in the current pass. */
    float readFragmentSample (int channel, double atPosition) const noexcept;

    bool isActive() const noexcept { return active; }

    /** The ring index of the input the loop's first sample plays, or of the sample after it when the loop
        plays backwards: the input just before that index leads up to the loop's start. */
    uint64_t firstPlayedIndex() const noexcept
    {
        const auto first = firstIndex + (uint64_t) std::max (0, fragmentLength - head.loopLength);
        return head.reverse ? firstIndex + (uint64_t) fragmentLength : first;
    }
    bool isReversed() const noexcept { return head.reverse; }
    int getFragmentLength() const noexcept { return fragmentLength; }
    int getLoopLength() const noexcept { return head.loopLength; }
    int getLongestLoop() const noexcept { return longestLoop; }
    bool isFullyCopied() const noexcept { return copied >= fragmentLength; }
    int getCrossfade() const noexcept { return head.crossfade; }
    int getSmoothingSamples() const noexcept { return smoothing; }
    double getPosition() const noexcept { return head.position; }

    /** Samples left of the fade from the read head before the last live change to the current one. */
    int getHeadFadeRemaining() const noexcept { return headFadeLeft; }

private:
    static constexpr int kShortestLoop = 32;

    /** Where and how the loop is read. */
    struct Head
    {
        int loopLength = 0;
        int crossfade = 0; // samples of the seam crossfade
        bool reverse = false;
        double position = 0.0; // play position inside the loop, 0 .. loop length
        bool passCompleted = false;
        int fragmentLength = 0; // of the fragment the head reads
    };

    int smoothingSamplesFor (float ms) const noexcept;
    static int clampLength (int length, int upper) noexcept;

    /** The fragment holds at least a crossfade's worth of input older than the head's loop: the seam
        can blend with it and every pass keeps the full loop length. */
    static bool seamHasPreRoll (const Head& h) noexcept { return h.fragmentLength - h.loopLength >= h.crossfade; }

    /** Moves the loop to the settings last asked for, under a fade from the head now playing, unless a
        fade is still running. */
    void followRequests() noexcept;

    /** The fragment sample the head reads away from the seam. */
    int readIndex (const Head& h) const noexcept;

    template <typename Fetch>
    float sampleAt (const Fetch& fetch, const Head& h) const noexcept;
    void advance (Head& h) const noexcept;

    template <typename Fetch>
    void render (const Fetch& fetch, float* out, int numSamples, Head& h) const noexcept;
    void renderStored (const float* stored, float* out, int numSamples, Head& h) const noexcept;

    /** The part of a call that still fades from one head to the other; answers the samples it wrote. */
    template <typename FetchFrom, typename FetchTo>
    int renderHeadFade (const FetchFrom& fetchFrom, const FetchTo& fetchTo, float* out, int numSamples, Head& from,
                        Head& to, int& fadeLeft) const noexcept;

    /** Starts a fade from the head now playing to the current head. */
    void startHeadFade (bool keepPower) noexcept;

    /** Notes where the fragment now playing lies, before a trigger replaces it. */
    void keepAsEarlierFragment() noexcept;

    /** Copies what the ring's next write would overwrite, and one chunk more. */
    void copyDue() noexcept;
    void copyUpTo (int end) noexcept;

    std::array<std::vector<float>, 2> fragment;
    double sampleRate = 44100.0;
    int capacity = 0;
    int channels = 1;
    bool active = false;
    int fragmentLength = 0;
    int longestLoop = 0;
    int smoothing = 0;

    Head head; // the head the loop follows
    Head fadingHead; // the head before the last live change, while it fades out
    int headFadeLength = 0;
    int headFadeLeft = 0;
    bool headFadeKeepsPower = true; // equal-power, else linear

    // A trigger while the loop is still heard (its voice fading out) fades from the loop of the fragment
    // before. That fragment stays in the store while the fade runs: the new one is copied only where the
    // ring's next write would take it, and is read from the ring meanwhile.
    bool fadingFromEarlierFragment = false;
    const CircularBuffer* earlierRing = nullptr;
    uint64_t earlierFirstIndex = 0;
    int earlierKeptFrom = 0; // the store holds its samples earlierKeptFrom .. earlierCopied - 1
    int earlierCopied = 0;

    // What the live controls ask for; the head takes it on when no fade is running.
    int requestedLoop = 0;
    bool requestedReverse = false;

    const CircularBuffer* source = nullptr; // the ring the fragment is still being copied from
    uint64_t firstIndex = 0; // absolute ring index of fragment sample 0
    int copied = 0; // fragment samples copied so far, oldest first
    int maxWrite = 0;
    int copyChunk = kUnknownBlockCopyChunk; // samples copied per call beyond what is due
    static constexpr int kUnknownBlockCopyChunk = 4096;
};
