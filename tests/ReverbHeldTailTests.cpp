#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A Gesture with the reverb held on after the music stops: its tail must ring out exactly as the
// framework's reverb rings, and then fall to true silence rather than hovering just above it for as long
// as the pad is held.

namespace
{
constexpr double kTwoPi = 6.283185307179586;

/** A second of music (a tone and some noise) after a tenth of a second of silence, then silence. */
float musicThenSilence (long long i, double rate)
{
    const auto start = (long long) (0.1 * rate), stop = (long long) (1.1 * rate);

    if (i < start || i >= stop)
        return 0.0f;

    return 0.3f * (float) std::sin (kTwoPi * 330.0 * (double) i / rate) + 0.1f * kelpwick::testing::noiseAt (i);
}
} // namespace

TEST (ReverbModule, HeldTailRingsOutAsTheFrameworkReverbThenFallsToExactSilence)
{
    struct Case
    {
        float size, damp;
        double rate;
        int block;
    };

    const Case cases[] = { { 100.0f, 0.0f, 48000.0, 512 },
                           { 20.0f, 20.0f, 48000.0, 64 },
                           { 100.0f, 0.0f, 96000.0, 333 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "size " << c.size << ", damping " << c.damp << ", " << c.rate
                                         << " Hz, blocks of " << c.block);

        kelpwick::testing::PlayedProcessor played (c.rate, c.block);
        played.set ("global.quantize", 0.0f);
        played.set ("global.limiter", 0.0f);
        played.set ("global.gestureLength", 7.0f); // "Hold", and the pad is never let go
        played.set ("stutter.on", 0.0f);
        played.set ("reverb.on", 1.0f);
        played.set ("reverb.size", c.size);
        played.set ("reverb.damp", c.damp);
        played.set ("reverb.mix", 100.0f);

        const auto total = (long long) (30.0 * c.rate);
        const auto input = [rate = c.rate] (long long i) { return musicThenSilence (i, rate); };
        const kelpwick::testing::TimedMidi press { { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } };
        const auto out = played.play (total, input, press);

        // What the framework's reverb plays on the same input (the Gesture has faded in by the time the
        // music starts, so its send is the input itself), added to the input as the fully wet voice does.
        juce::Reverb unchanged;
        unchanged.setSampleRate (c.rate);
        juce::Reverb::Parameters parameters;
        parameters.roomSize = c.size * 0.01f;
        parameters.damping = c.damp * 0.01f;
        parameters.wetLevel = 1.0f;
        parameters.dryLevel = 0.0f;
        parameters.width = 1.0f;
        parameters.freezeMode = 0.0f;
        unchanged.setParameters (parameters);

        std::vector<float> returned ((size_t) total), right ((size_t) total), expected ((size_t) total);

        for (long long i = 0; i < total; ++i)
            returned[(size_t) i] = right[(size_t) i] = input (i);

        unchanged.processStereo (returned.data(), right.data(), (int) total);
        size_t lastLoud = 0, lastAudible = 0, lastSound = 0;

        for (size_t i = 0; i < out.size(); ++i)
        {
            expected[i] = input ((long long) i) + returned[i];
            lastLoud = std::abs (returned[i]) >= 1.0e-3f ? i : lastLoud; // -60 dBFS
            lastAudible = std::abs (returned[i]) >= 1.0e-4f ? i : lastAudible; // -80 dBFS
            lastSound = out[i] != 0.0f ? i : lastSound;
        }

        // The framework's reverb alone never gets there: it hovers just above silence to the end.
        ASSERT_LT (lastLoud, lastAudible);
        EXPECT_GT (std::abs (returned.back()) + std::abs (returned[returned.size() - 2]), 0.0f);

        auto earlyDifference = 0.0f, difference = 0.0f;

        for (size_t i = 0; i < out.size(); ++i)
        {
            const auto d = std::abs (out[i] - expected[i]);
            earlyDifference = i <= lastLoud ? std::max (earlyDifference, d) : earlyDifference;
            difference = std::max (difference, d);
        }

        EXPECT_LT (earlyDifference, 1.0e-6f) << "the tail does not ring as the reverb's own";
        EXPECT_LT (difference, 1.0e-4f) << "part of the tail above -80 dBFS went missing";

        // Exact silence from shortly after the tail has fallen below -80 dBFS for good, to the end.
        EXPECT_LT ((double) lastSound, (double) lastAudible + 1.5 * c.rate)
            << "still sounding " << (double) (lastSound - lastAudible) / c.rate
            << " s after the tail fell below -80 dBFS";
    }
}
