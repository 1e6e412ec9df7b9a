/*
 * Checks that a NaN or an infinity in the input comes out exactly as a zero in its place would. It
 * does so through a Gesture with every module switched on, and through a block with no voice, with
 * and without the limiter.
 */
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelpwick::testing;

TEST (NonFiniteInput, OneBadSampleIsHeardAsSilenceThroughEveryModule)
{
    // One NaN and one Inf in the input, then ten seconds of noise through a Gesture with every module
    // and both sends: the output stays finite and is what a 0 in their place gives.
    constexpr long long nanAt = 30000, infAt = 61234;
    const auto seconds = 10.5;

    PlayedProcessor withBad, withZero;

    // Both rigs get the same settings, so the input is the only difference between them.
    for (auto* rig : { &withBad, &withZero })
    {
        switchEveryModuleOn (rig->processor.bank.snapshots[0]);
        // Feedback at 90 keeps what enters the flanger and delay circulating, so a value that
        // leaked through would persist rather than fade.
        rig->processor.bank.snapshots[0][vx::fields::flangerFeedback].store (90.0f);
        rig->processor.bank.snapshots[0][vx::fields::delayFeedback].store (90.0f);
        // Choice 0 of global.quantize is Off in the parameter table.
        rig->set ("global.quantize", 0.0f);
    }

    const TimedMidi press { { 24000, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } };
    const auto bad = [] (long long i)
    {
        if (i == nanAt)
            return std::numeric_limits<float>::quiet_NaN();

        return i == infAt ? std::numeric_limits<float>::infinity() : noiseAt (i);
    };
    const auto zero = [] (long long i) { return i == nanAt || i == infAt ? 0.0f : noiseAt (i); };

    // 10.5 seconds at 48000 per second gives 504000 samples.
    const auto total = (long long) (seconds * 48000.0);
    const auto a = withBad.play (total, bad, press);
    const auto b = withZero.play (total, zero, press);

    ASSERT_EQ (a.size(), b.size());

    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (a[i])) << "sample " << i;
        // An exact == comparison with no tolerance: the bad rig must produce the same values as
        // the zero rig.
        ASSERT_EQ (a[i], b[i]) << "sample " << i;
    }
}

TEST (NonFiniteInput, WithNoVoiceTheBlockPassesWithTheBadSampleAsSilence)
{
    for (const bool limiter : { false, true })
    {
        // A fresh rig for each pass, so the limiter switch is the only thing that differs between
        // the passes.
        PlayedProcessor rig;
        rig.set ("global.limiter", limiter ? 1.0f : 0.0f);
        const auto out =
            rig.play (2048, [] (long long i) { return i == 700 ? std::numeric_limits<float>::quiet_NaN() : 0.25f; });

        // With no voice the block passes unchanged, except that the NaN at 700 must come out as
        // exactly 0.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], i == 700 ? 0.0f : 0.25f)
                << "sample " << i << (limiter ? " with" : " without") << " the limiter";
    }
}
