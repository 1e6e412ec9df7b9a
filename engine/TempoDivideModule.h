#pragma once

#include <array>
#include <vector>

class CircularBuffer;

/** Replays the last bars of the capture ring slowed down or sped up ("/2", "/3", "x2"), looping the
    stretch with an equal-power crossfade at its seam. Each pass of the loop lasts exactly the stretch's
    length divided by the rate: the seam blends the stretch's end with the input that came just before
    its start, so the wrap lands on the loop start without skipping the crossfade. When the ring held
    nothing before the stretch, the seam instead blends into the stretch's own head (later passes then
    start after the crossfade).

    prepare and trigger run off the real-time path or once per Gesture; process never allocates. */
class TempoDivideModule
{
public:
    /** Sizes the fragment store for 12 seconds of input plus the longest seam lead-in. Allocates. */
    void prepare (double newSampleRate, int numChannels);

    /** Inactive with an empty fragment. */
    void reset() noexcept;

    /** Copies the newest lengthSamples of the ring (at least 64 when the ring has them, at most what it
        holds) and starts playing them from the oldest sample at the given rate. Does nothing when the ring
        has written nothing. */
    void trigger (const CircularBuffer& capture, int lengthSamples, float newRate, float smoothingMs) noexcept;

    void stop() noexcept { active = false; }
    bool isActive() const noexcept { return active && fragmentLength > 0; }

    /** Replaces the given samples of every given channel; leaves them untouched while inactive. */
    void process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept;

    /** The seam crossfade in samples that trigger chooses for a smoothing time (1..80 ms). */
    int smoothingSamplesFor (float smoothingMs) const noexcept;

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

private:
    // Each vector holds the lead-in (input just before the stretch) followed by the stretch itself.
    std::array<std::vector<float>, 2> fragment;
    int leadInCapacity = 0;
    int leadIn = 0; // valid lead-in samples in front of the stretch
};
