// Blocks of a single sample: a host running at the lowest latency must hear what larger blocks play.

#include "engine/GestureVoice.h"
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace vx::fields;
using kelpwick::testing::noiseAt;

constexpr double kRate = 48000.0;

/** Plays noise in blocks of one size from a full capture ring on: a press of pad note 36 after 12.5
    seconds, held for the rest. Answers both output channels from the press on. */
std::vector<float> playFromPress (int blockSize, const std::function<void (GestureBank::Snapshot&)>& configure,
                                  double secondsAfterPress)
{
    KelpwickProcessor processor;
    processor.prepareToPlay (kRate, blockSize);
    kelpwick::testing::setPlain (processor, "global.quantize", 0.0f);
    kelpwick::testing::setPlain (processor, "global.gestureLength", 7.0f); // "Hold"
    kelpwick::testing::setPlain (processor, "clock.bpm", 40.0f); // a bar of 6 seconds to copy
    configure (processor.bank.snapshots[0]);

    const auto press = (long long) (12.5 * kRate);
    const auto end = press + (long long) (secondsAfterPress * kRate);
    std::vector<float> out;
    out.reserve ((size_t) (2 * (end - press)));
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (long long now = 0; now < end; now += blockSize)
    {
        juce::MidiBuffer midi;

        if (press >= now && press < now + blockSize)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), (int) (press - now));

        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, noiseAt (now + i, 1));
            buffer.setSample (1, i, noiseAt (now + i, 2));
        }

        processor.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
            if (now + i >= press)
                for (int c = 0; c < 2; ++c)
                    out.push_back (buffer.getSample (c, i));
    }

    return out;
}

TEST (SmallBlocks, LoopsCopiedSampleBySamplePlayWhatLargerBlocksPlay)
{
    // A whole bar at 40 BPM is copied out of a full ring a few samples per block: the loop, the replay
    // and the modules after them must not hear the difference.
    const auto loops = [] (GestureBank::Snapshot& gesture)
    {
        for (auto field : GestureVoice::kOnSwitchFields)
            gesture[(size_t) field].store (0.0f);

        gesture[stutterOn].store (1.0f);
        gesture[stutterDivision].store (0.0f); // "1/1": the loop is the whole bar
        gesture[divideOn].store (1.0f);
        gesture[divideBars].store (0.0f); // one bar: the ring still holds all of it before the press
        gesture[gateOn].store (1.0f);
        gesture[crushOn].store (1.0f);
        gesture[driveOn].store (1.0f);
        gesture[pitchOn].store (1.0f);
        gesture[delayOn].store (1.0f);
        gesture[reverbOn].store (1.0f);
    };

    const auto inOne = playFromPress (1, loops, 1.0);
    const auto inMany = playFromPress (64, loops, 1.0);
    ASSERT_EQ (inOne.size(), inMany.size());

    for (size_t i = 0; i < inOne.size(); ++i)
        ASSERT_EQ (inOne[i], inMany[i]) << "sample " << i / 2 << " channel " << i % 2;
}
} // namespace
