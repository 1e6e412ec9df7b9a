#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CircularBuffer;

/** Two-tap delay-line pitch shifter: two read taps half a window apart move through a short line at a
    speed set by the pitch ratio, each weighted by a sine window, so one tap is always far from its jump.
    The ratio glides from its current value to the target with a one-pole coefficient. */
class PitchModule
{
public:
    /** Sizes the window (35 ms, at least 256 samples) and the lines. Allocates. */
    void prepare (double newSampleRate, int numChannels);

    /** Silent lines, write index and phase 0, ratio 1. Costs no clearing: a tap reaching further back
        than what was written since reads silence. */
    void reset() noexcept;

    /** Starts a Gesture: the ratio returns to 1 so the shift glides in from the unshifted pitch. When the
        voice (or this module) was silent until now the lines start over, so the taps can never replay
        audio of an earlier Gesture; a tap reaching further back than what was written since then reads
        the input heard before the trigger instead, from the capture ring heard (whose sample at
        triggerIndex is the first one processed), so the shift starts on the music at once rather than
        on an empty line. Without a ring it reads silence. */
    void trigger (bool fromSilence, const CircularBuffer* heard = nullptr, uint64_t triggerIndex = 0) noexcept;

    /** Shifts min(prepared channels, numChannels) channels in place. */
    void process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept;

    /** Asks for the cache lines the next block reads and writes first, without waiting for them (a resting
        engine keeps them warm). */
    void warmLines() const noexcept;

    int getWriteIndex() const noexcept { return writeIndex; }
    double getPhase() const noexcept { return phase; }

    double sampleRate = 48000.0;
    int channelCount = 1;
    int window = 1680; // tap period in samples
    int lineLength = 3424; // 2 x window + 64
    double ratio = 1.0; // current pitch ratio
    double targetRatio = 1.0; // written by the voice
    double glide = 1.0; // one-pole coefficient of the glide; written by the voice

private:
    template <bool filling>
    void run (float* const* channels, int numChannels, int startSample, int numSamples) noexcept;

    void listenBefore (const CircularBuffer& heard, uint64_t triggerIndex) noexcept;

    int writeIndex = 0;
    int written = 0; // samples written since the last reset, at most lineLength
    double phase = 0.0; // delay of the first tap in samples, 0 .. window

    // Both channels' lines side by side (left, right, left, right...), so a tap reads the pair at once.
    std::vector<float> line;

    // The input heard before the trigger, in the capture ring's storage: where the trigger sample lies
    // and how many samples before it a tap may still read there (0: none, silence).
    std::array<const float*, 2> heardChannels {};
    int heardCapacity = 0;
    int heardTriggerAt = 0;
    int heardAvailable = 0;
};
