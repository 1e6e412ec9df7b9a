#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kelpwick::testing
{
/** A host transport that reports what a test sets: a tempo of 0, no position, or a numerator of 0 is
    left out of the report, as hosts that lack them do. */
struct TestHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};

        PositionInfo info;

        if (bpm > 0.0)
            info.setBpm (bpm);

        if (hasPpq)
            info.setPpqPosition (ppq);

        if (numerator > 0)
            info.setTimeSignature (TimeSignature { numerator, denominator });

        info.setIsPlaying (playing);
        return info;
    }

    /** Moves the position on by one block, as a host does between calls while it plays. */
    void advance (int numSamples, double sampleRate)
    {
        if (playing)
            ppq += (double) numSamples * bpm / 60.0 / sampleRate;
    }

    bool present = true;
    bool hasPpq = true;
    bool playing = true;
    double bpm = 120.0;
    double ppq = 0.0;
    int numerator = 4;
    int denominator = 4;
};
} // namespace kelpwick::testing
