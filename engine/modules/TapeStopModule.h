#pragma once

#include <vector>

/** Tape stop: the signal is written into an 8-second line at normal speed and read back by a head whose
    speed falls from 1 to 0 along a power curve of the Gesture's progress; the level follows the speed. */
class TapeStopModule
{
public:
    /** Allocates and zeroes the 8-second lines; both heads at 0. Not for the audio thread. */
    void prepare (double newSampleRate, int numChannels);

    /** Both heads back to 0; nothing written before is heard again. Costs no clearing of the lines. */
    void reset() noexcept;

    /** At a trigger: the read head starts right behind the write head, at full speed. */
    void restartReadHead() noexcept { readPosition = writePosition; }

    /** Processes samples startSample .. startSample + numSamples - 1 of min(channels, numChannels)
        channels in place. progress is the Gesture's progress at startSample and progressStep its change
        per sample. */
    void process (float* const* channelData, int numChannels, int startSample, int numSamples, double progress,
                  double progressStep) noexcept;

    /** Asks for the cache lines the next block reads and writes first, without waiting for them (a resting
        engine keeps them warm). */
    void warmLines() const noexcept;

    /** Speed of the read head (1 full, 0 stopped) at a progress 0..1 for a curve exponent. */
    static double speedAt (double progress, double exponent) noexcept;

    double sampleRate = 48000.0;
    int channels = 2;
    int lineLength = 0;
    double curveExponent = 2.5;
    double writePosition = 0.0;
    double readPosition = 0.0;
    std::vector<float> lines[2];

private:
    void processStopped (float* const* channelData, int processed, int startSample, int numSamples) noexcept;
};
