#include "engine/GestureVoice.h"
#include "tests/support/GestureStarts.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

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

TEST (HostBypass, AHeldGestureLetGoWhileTheOnSwitchGlidesOutDoesNotPlayOnWhenItComesBackOn)
{
    // Hold without latch: the note's release is what ends the Gesture. Here it comes a millisecond after
    // the switch goes off, and the switch is on again 4 ms later, inside its 20 ms glide.
    for (const int blockSize : { 16, 48, 192 })
    {
        SCOPED_TRACE (blockSize);
        PlayedProcessor rig (48000.0, blockSize);
        rig.set ("global.gestureLength", 7.0f); // Hold
        rig.set ("global.latch", 0.0f);
        rig.set ("global.quantize", 0.0f);
        const auto input = [] (long long n) { return 0.5f * (float) std::sin (0.0576 * (double) n); };
        rig.play (4800, input);

        const auto block = [&] (const juce::MidiMessage* message)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, input (rig.now + i));

            juce::MidiBuffer midi;

            if (message != nullptr)
                midi.addEvent (*message, 0);

            rig.processor.processBlock (buffer, midi);
            rig.now += blockSize;
        };

        const auto on = juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100);
        const auto off = juce::MidiMessage::noteOff (1, 36);
        block (&on);
        rig.play (4800, input);
        ASSERT_EQ (rig.processor.engine.getActiveSlot(), 0);

        rig.set ("global.enabled", 0.0f);
        rig.play (48, input);
        block (&off);
        rig.play (144, input);
        rig.set ("global.enabled", 1.0f);
        rig.play (48000, input);

        EXPECT_EQ (rig.processor.engine.getActiveSlot(), -1);
        EXPECT_FALSE (rig.processor.engine.anyVoiceActive.load());
    }
}

TEST (HostBypass, TheOnSwitchGlidesBothWaysAsTheBypassDoes)
{
    // A 440 Hz sine at 0.5. Switching the On switch may step no more than the host's bypass does: within
    // 20 ms the output moves from what it played to the plain input (or back), with no step much larger
    // than the sine's own. Once off, the input passes unchanged, no voice plays and nothing is captured.
    const auto sine = [] (long long i)
    { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / 48000.0); };

    float sineStep = 0.0f;

    for (long long i = 1; i < 48000; ++i)
        sineStep = std::max (sineStep, std::abs (sine (i) - sine (i - 1)));

    struct Case
    {
        const char* name;
        float outputGainDb;
        float dryWet;
        bool gesturePlays; // a stutter 1/16 with pitch +7 plays when the switch goes off
        bool pressWithSwitchOn; // a note in the block that switches it on again
    };

    const Case cases[] = {
        { "a Gesture plays", 0.0f, 100.0f, true, false },
        { "a Gesture plays at -12 dB, half dry", -12.0f, 50.0f, true, false },
        { "nothing plays, output -12 dB", -12.0f, 100.0f, false, false },
        { "output +4 dB, a note played as it goes on", 4.0f, 100.0f, false, true },
    };

    for (const int block : { 64, 256, 1000 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE ("blocks of " + std::to_string (block));
            PlayedProcessor rig (48000.0, block);
            rig.set ("global.quantize", 0.0f);
            rig.set ("global.gestureLength", 7.0f); // "Hold"
            rig.set ("global.outputGain", c.outputGainDb);
            rig.set ("global.dryWet", c.dryWet);

            auto& gesture = rig.processor.bank.snapshots[0];

            for (auto field : GestureVoice::kOnSwitchFields)
                gesture[(size_t) field].store (0.0f);

            // The Gesture pressed as the switch goes on has no module: its voice plays, and every step heard
            // is the switch's.
            gesture[(size_t) vx::fields::stutterOn].store (c.pressWithSwitchOn ? 0.0f : 1.0f);
            gesture[(size_t) vx::fields::stutterDivision].store (4.0f); // 1/16
            gesture[(size_t) vx::fields::pitchOn].store (c.pressWithSwitchOn ? 0.0f : 1.0f);
            gesture[(size_t) vx::fields::pitchSemitones].store (7.0f);

            const auto note = juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100);
            auto out = rig.play (24000, sine, c.gesturePlays ? TimedMidi { { 4800, note } } : TimedMidi {});
            ASSERT_EQ (rig.processor.engine.anyVoiceActive.load(), c.gesturePlays);

            // Switched off in the middle of a block, as a host's automation lands.
            const auto offAt = out.size() + (size_t) block / 2;
            auto part = rig.play (block / 2, sine);
            out.insert (out.end(), part.begin(), part.end());
            rig.set ("global.enabled", 0.0f);
            part = rig.play (9600, sine);
            out.insert (out.end(), part.begin(), part.end());

            EXPECT_LE (largestStep (out, offAt - (size_t) block, offAt + 2400), 2.0f * sineStep) << "switching off";
            EXPECT_FALSE (rig.processor.engine.anyVoiceActive.load()) << "off, no voice plays";

            for (size_t i = offAt + 960 + (size_t) block; i < out.size(); ++i)
                ASSERT_EQ (out[i], sine ((long long) i)) << "sample " << i << ": off, the input passes unchanged";

            const auto written = rig.processor.captureBuffer.totalWritten.load();
            part = rig.play (4800, sine);
            out.insert (out.end(), part.begin(), part.end());
            EXPECT_EQ (rig.processor.captureBuffer.totalWritten.load(), written) << "off, nothing is captured";

            rig.set ("global.enabled", 1.0f);
            const auto onAt = out.size();
            part = rig.play (9600, sine, c.pressWithSwitchOn ? TimedMidi { { rig.now, note } } : TimedMidi {});
            out.insert (out.end(), part.begin(), part.end());

            EXPECT_LE (largestStep (out, onAt - (size_t) block, onAt + 2400), 2.0f * sineStep) << "switching on";
            EXPECT_EQ (rig.processor.engine.anyVoiceActive.load(), c.pressWithSwitchOn)
                << "on again, only what is pressed after it plays";
        }
}
