#pragma once

/** Resonant state-variable filter (trapezoidal integration): low-pass, high-pass or band-pass. The
    cutoff rises by sweep octaves over the Gesture's progress and is smoothed per sample. */
class FilterModule
{
public:
    enum Type
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2 // and any other value
    };

    void prepare (double newSampleRate, int numChannels);

    /** Zero states; the next sample takes its cutoff directly instead of gliding to it. */
    void reset() noexcept;

    /** Filters min(prepared channels, numChannels) channels in place. progress is the Gesture's progress
        at startSample, progressStep its change per sample. */
    void process (float* const* channels, int numChannels, int startSample, int numSamples, double progress,
                  double progressStep) noexcept;

    double sampleRate = 48000.0;
    int channelCount = 1;
    int type = lowPass;
    float cutoff = 1200.0f; // Hz, before the sweep
    float resonance = 0.3f; // 0..1
    float sweep = 0.0f; // octaves added over the Gesture
    float smoothedCutoff = -1.0f; // Hz; negative until the first sample sets it

private:
    template <int filterType>
    void runFilter (float* const* channels, int numChannels, int startSample, int numSamples, float k) noexcept;

    float ic1[2] {};
    float ic2[2] {};

    // Coefficients of the last cutoff and damping they were computed for (-1: none yet).
    float coefficientCutoff = -1.0f;
    float coefficientDamping = -1.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
};
