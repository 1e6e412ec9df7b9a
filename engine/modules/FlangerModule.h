#pragma once

#include <array>
#include <vector>

/** Flanger: a short line per channel read at a sine-swept delay, with feedback into the line and a
    dry/wet mix. In stereo the second channel's sweep runs a quarter period ahead. */
class FlangerModule
{
public:
    /** The deepest sweep the settings allow; the line holds the whole swing of it. */
    static constexpr double kMaxSweepDepthSeconds = 0.020;

    /** Sizes the lines for twice the deepest sweep plus guard samples. Allocates. */
    void prepare (double newSampleRate, int numChannels);

    /** Silent lines, write index and phase 0. Costs no clearing: a read reaching further back than what
        was written since reads silence. */
    void reset() noexcept;

    /** Starts a Gesture. When the voice (or this module) was silent until now the lines are cleared and
        the sweep restarts, so the line can never replay audio of an earlier Gesture; a voice still
        sounding keeps its line for a seamless hand-over. */
    void trigger (bool fromSilence) noexcept;

    /** Processes min(prepared channels, numChannels) channels in place. */
    void process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept;

    /** Asks for the cache lines the next block reads and writes first, without waiting for them (a resting
        engine keeps them warm). */
    void warmLines() const noexcept;

    int getWriteIndex() const noexcept { return writeIndex; }
    double getPhase() const noexcept { return phase; }

    double sampleRate = 48000.0;
    int channelCount = 2;
    int lineLength = 0;
    double phaseStep = 0.0; // radians per sample
    float sweepDepth = 0.0f; // samples
    float centre = 2.0f; // samples; sweep depth + 2
    float feedback = 0.3f; // 0..0.95
    float mix = 0.5f; // 0..1
    bool stereo = true;

private:
    int written = 0; // samples written since the last reset, at most lineLength
    int writeIndex = 0;
    double phase = 0.0; // radians, 0 .. 2 pi
    std::array<std::vector<float>, 2> lines;
};
