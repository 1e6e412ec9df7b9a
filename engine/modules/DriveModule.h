#pragma once

#include <array>

/** Saturation: tanh with a pre-gain growing with the square of the amount, a make-up gain from a fixed
    table so that harder driving does not get louder, a one-pole low-pass tone control and a dry/wet mix. */
class DriveModule
{
public:
    static constexpr std::array<float, 17> kLutAmounts { 0.00f, 0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.35f, 0.40f,
                                                         0.45f, 0.50f, 0.55f, 0.60f, 0.70f, 0.80f, 0.90f, 1.00f };
    static constexpr std::array<float, 17> kLutMakeup { 1.0f,     0.92324f, 0.76101f, 0.60963f, 0.50145f, 0.43055f,
                                                        0.38433f, 0.35325f, 0.33143f, 0.31544f, 0.30330f, 0.29380f,
                                                        0.28622f, 0.27499f, 0.26726f, 0.26178f, 0.25782f };

    void prepare (double newSampleRate, int numChannels);

    /** Zero tone states. */
    void reset() noexcept;

    /** Amount, tone and mix as fractions 0..1. */
    void configure (float amount, float tone, float newMix) noexcept;

    /** Shapes min(prepared channels, numChannels) channels in place. */
    void process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept;

    /** Make-up gain for an amount, interpolated in the table. */
    static float makeupFor (float amount) noexcept;

    float getToneState (int channel) const noexcept { return toneState[channel & 1]; }

    double sampleRate = 48000.0;
    int channelCount = 1;
    float preGain = 1.0f;
    float makeup = 1.0f;
    float mix = 1.0f;
    float toneCoefficient = 1.0f;

private:
    float toneState[2] {};
};
