#pragma once

/** Ring modulator: the signal times a sine carrier, mixed with the dry signal. The second channel's
    carrier runs 90 degrees ahead. */
class RingModModule
{
public:
    void prepare (double newSampleRate, int numChannels) noexcept;

    /** Carrier phase back to 0. */
    void reset() noexcept;

    /** Processes samples startSample .. startSample + numSamples - 1 of min(channels, numChannels)
        channels in place. */
    void process (float* const* channelData, int numChannels, int startSample, int numSamples) noexcept;

    double sampleRate = 48000.0;
    double phase = 0.0;
    double phaseStep = 0.0;
    int channels = 2;
    float mix = 0.6f;
};
