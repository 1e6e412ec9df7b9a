#include "tests/support/GestureStarts.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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

TEST (HostBypass, WhatIsPressedWhileBypassedOrSwitchedOffDoesNotPlayAfterIt)
{
    // A one-bar Gesture would start at once after the bypass (the host's, or the On switch off) if its
    // press were kept. Each way of pressing is tried alone; a press afterwards still plays.
    struct Case
    {
        const char* name;
        std::function<void (PlayedProcessor&, juce::MidiBuffer&)> press;
        std::function<void (PlayedProcessor&)> pressAfter;
    };

    const Case cases[] = {
        { "a pad clicked", [] (PlayedProcessor& rig, juce::MidiBuffer&) { rig.processor.engine.postUiEvent (3, true); },
          [] (PlayedProcessor& rig) { rig.processor.engine.postUiEvent (3, true); } },
        { "the trigger parameter switched on",
          [] (PlayedProcessor& rig, juce::MidiBuffer&) { rig.set ("stutter.trigger", 1.0f); },
          [] (PlayedProcessor& rig)
          {
              rig.set ("stutter.trigger", 0.0f);
              rig.play (512, [] (long long) { return 0.1f; });
              rig.set ("stutter.trigger", 1.0f);
          } },
        { "a note played",
          [] (PlayedProcessor&, juce::MidiBuffer& midi)
          { midi.addEvent (juce::MidiMessage::noteOn (1, 39, (juce::uint8) 100), 17); },
          [] (PlayedProcessor& rig) { rig.processor.engine.postUiEvent (3, true); } },
    };

    for (const bool hostBypass : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE (hostBypass ? "host bypass" : "On switch off");
            PlayedProcessor rig (48000.0, 256);
            rig.set ("global.gestureLength", 4.0f); // one bar
            rig.set ("global.quantize", 0.0f);
            rig.processor.bank.selectedSlot.store (3); // the trigger parameter plays the selected slot
            const auto input = [] (long long) { return 0.1f; };
            rig.play (4800, input);

            for (int b = 0; b < 40; ++b)
            {
                juce::AudioBuffer<float> buffer (2, 256);
                juce::MidiBuffer midi;

                for (int ch = 0; ch < 2; ++ch)
                    buffer.clear (ch, 0, 256);

                if (b == 20)
                    c.press (rig, midi);

                if (hostBypass)
                    rig.processor.processBlockBypassed (buffer, midi);
                else
                {
                    rig.set ("global.enabled", 0.0f);
                    rig.processor.processBlock (buffer, midi);
                }
                rig.now += 256;
            }
            rig.set ("global.enabled", 1.0f);

            const auto triggers = GestureStarts::triggersSoFar (rig.processor.engine);
            rig.play (4800, input);
            EXPECT_EQ (GestureStarts::triggersSoFar (rig.processor.engine), triggers);
            EXPECT_EQ (rig.processor.engine.getActiveSlot(), -1);

            c.pressAfter (rig);
            rig.play (512, input);
            EXPECT_EQ (rig.processor.engine.getActiveSlot(), 3);
        }
}
