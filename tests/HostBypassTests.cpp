#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelpwick::testing;

TEST (HostBypass, BypassAndItsEndGlideWhileAGestureSoundsAndTheRingKeepsListening)
{
    // A -12 dBFS 220 Hz sine, a stutter Gesture playing, then the host's bypass for half a second and
    // back: no step anywhere may be much larger than the sine's own.
    constexpr int block = 256;
    const auto sine = [] (long long i)
    { return 0.251f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / 48000.0); };

    PlayedProcessor rig (48000.0, block);
    rig.set ("global.quantize", 0.0f);
    rig.play (96000, sine);

    std::vector<float> out =
        rig.play (24000, sine, { { rig.now + 100, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } });
    ASSERT_TRUE (rig.processor.engine.anyVoiceActive.load());

    const auto writtenBefore = rig.processor.captureBuffer.totalWritten.load();
    const auto bypassFrom = out.size();

    constexpr int bypassedBlocks = 96;

    for (int b = 0; b < bypassedBlocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        for (int i = 0; i < block; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, sine (rig.now + i));

        rig.processor.processBlockBypassed (buffer, midi);
        rig.now += block;
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }

    EXPECT_EQ (rig.processor.captureBuffer.totalWritten.load() - writtenBefore, (uint64_t) bypassedBlocks * block)
        << "the ring kept taking the input while bypassed";
    EXPECT_EQ (out.back(), sine (rig.now - 1)) << "bypassed, the input passes unchanged";

    const auto back = rig.play (24000, sine);
    out.insert (out.end(), back.begin(), back.end());

    float sineStep = 0.0f;

    for (long long i = 1; i < 48000; ++i)
        sineStep = std::max (sineStep, std::abs (sine (i) - sine (i - 1)));

    EXPECT_LE (largestStep (out, bypassFrom - 64, bypassFrom + 4800), 2.0f * sineStep) << "into the bypass";
    const auto bypassTo = bypassFrom + (size_t) bypassedBlocks * block;
    EXPECT_LE (largestStep (out, bypassTo - 64, bypassTo + 4800), 2.0f * sineStep) << "out of it";
}
