#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CircularBuffer;

/** Replays the last bars of the capture ring slowed down or sped up ("/2", "/3", "x2"), looping the
    stretch with an equal-power crossfade at its seam. Each pass of the loop lasts exactly the stretch's
    length divided by the rate: the seam blends the stretch's end with the input that came just before
    its start, so the wrap lands on the loop start without skipping the crossfade. When the ring held
    nothing before the stretch, the seam instead blends into the stretch's own head (later passes then
    start after the crossfade).

    The stretch can be several bars long, too much to copy in the one block in which a Gesture starts.
    The trigger only notes where it lies in the ring; process then copies it oldest part first, a chunk
    per call, always ahead of both the play position and the ring's overwriting of its oldest samples.
    The lead-in before the stretch is read only at the seam, so until then the stretch's head the play
    position reaches is copied ahead of it.
    Samples of the ring never change before they are overwritten, so the replay sounds exactly as if
    the whole stretch had been copied at the trigger.

    prepare runs off the real-time path; trigger and process never allocate. */
class TempoDivideModule
{
public:
    /** Sizes the fragment store for 12 seconds of input plus the longest seam lead-in. maxBlockSize is
        the most the ring is written between two process calls. Allocates. */
    void prepare (double newSampleRate, int numChannels, int maxBlockSize);

    /** Inactive with an empty fragment. */
    void reset() noexcept;

    /** Takes the lengthSamples heard up to the trigger sample (at least 64 when the ring has them, at most
        what it holds) and starts playing them from the oldest sample at the given rate. samplesAfterTrigger
        is how much of the ring is newer than the trigger sample (the rest of the block it fell in). Does
        nothing while no input before the trigger sample exists. The ring must outlive the replay. */
    void trigger (const CircularBuffer& capture, int lengthSamples, float newRate, float smoothingMs,
                  int samplesAfterTrigger = 0) noexcept;

    void stop() noexcept { active = false; }
    bool isActive() const noexcept { return active && fragmentLength > 0; }

    /** The ring index of the input the replay's first sample plays: the input just before it leads up to
        the replay's start. */
    uint64_t firstPlayedIndex() const noexcept { return firstIndex + (uint64_t) leadIn; }

    /** Replaces the given samples of every given channel; leaves them untouched while inactive. */
    void process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept;

    /** The seam crossfade in samples that trigger chooses for a smoothing time (1..80 ms). */
    int smoothingSamplesFor (float smoothingMs) const noexcept;

    /** Whether the whole stretch has been copied out of the ring. */
    bool isFullyCopied() const noexcept { return copied >= leadIn + fragmentLength; }

    static constexpr double kMaxSmoothingMs = 80.0;
    static constexpr double kStoreSeconds = 12.0;

    double sampleRate = 44100.0;
    int capacity = 0; // samples of the stretch each fragment vector can hold
    int channelCount = 1; // 1 or 2
    bool active = false;
    int fragmentLength = 0; // valid samples of the stretch
    int crossfade = 0; // seam crossfade in samples; written live by the voice
    double position = 0.0; // play position in the stretch, 0 .. fragmentLength
    double rate = 0.5; // playback speed 0.2 .. 4; written live by the voice
    int copyChunk = 4096; // samples per channel copied per process call beyond what is due; set by prepare

private:
    /** Copies what is due before this call renders numSamples: everything the ring's next write may
        overwrite, everything the play position reaches, and one chunk more. */
    void copyDue (int numSamples) noexcept;

    /** Copies the stored samples oldest first up to storedEnd, passing over the stretch's head where it
        was copied ahead. */
    void copyUpTo (int storedEnd) noexcept;

    /** Copies the stretch from its start up to stretchEnd, ahead of the lead-in when that is not copied yet. */
    void copyStretchUpTo (int stretchEnd) noexcept;
    void copyRange (int from, int to) noexcept;

    // Each vector holds the lead-in (input just before the stretch) followed by the stretch itself.
    std::array<std::vector<float>, 2> fragment;
    int leadInCapacity = 0;
    int leadIn = 0; // valid lead-in samples in front of the stretch
    int maxWrite = 0; // the most the ring is written between two process calls

    const CircularBuffer* source = nullptr; // the ring the stretch is still being copied from
    uint64_t firstIndex = 0; // absolute ring index of the first stored (lead-in) sample
    int copied = 0; // stored samples copied so far, oldest first
    int aheadEnd = 0; // while copied is short of the stretch: the stretch is also copied from its start to here
    int seamInUse = 0; // the seam crossfade playing; takes on crossfade when no seam is under way
};
