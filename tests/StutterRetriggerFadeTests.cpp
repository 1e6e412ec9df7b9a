// A quick roll of presses triggers each of the two voices again while it still fades out from the press
// before last: the stutter loop it was playing must fade into the new one, not stop in one sample.

#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestSine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using kelpwick::testing::largestStep;
using kelpwick::testing::PlayedProcessor;
using kelpwick::testing::TestSine;

constexpr double kRate = 48000.0;
constexpr int kPadNote = 36;

const TestSine sine { kRate };

const float kInputStep = sine.largestStep();

/** Loops and voices crossfade copies of the sine with equal power, each blend up to 1.41 times as steep as
    one; a loop cut off in one sample lands anywhere on the sine, up to 35 times the input's step. */
const float kLargestAllowedStep = 2.5f * kInputStep;

struct Roll
{
    std::string name;
    std::vector<int> pressesMs; // after the first press
    float smoothingMs;
    float division; // "stutter.division" choice
    float reverse;
};
} // namespace

TEST (StutterRetriggerFade, AVoicePressedAgainWhileFadingOutFadesItsLoopIntoTheNewOne)
{
    // "1/64" at 120 BPM is 1500 samples, not a whole number of the sine's periods, so by the third press
    // the first voice's loop has moved away from the live input.
    const std::vector<Roll> rolls {
        { "presses at 0, 60, 65 ms", { 0, 60, 65 }, 50.0f, 6.0f, 0.0f },
        { "presses at 0, 55, 80 ms", { 0, 55, 80 }, 50.0f, 6.0f, 0.0f },
        { "presses at 0, 70, 85 ms, reversed", { 0, 70, 85 }, 50.0f, 6.0f, 1.0f },
        { "a roll every 15 ms", { 0, 15, 30, 45, 60, 75, 90, 105 }, 50.0f, 6.0f, 0.0f },
        { "a roll every 4 ms with 8 ms smoothing", { 0, 40, 44, 48, 52, 56 }, 8.0f, 6.0f, 0.0f },
        { "presses at 0, 60, 75 ms, 1/32", { 0, 60, 75 }, 50.0f, 5.0f, 0.0f },
    };

    for (const auto& roll : rolls)
    {
        for (const auto blockSize : { 16, 64, 512 })
        {
            PlayedProcessor played { kRate, 512 };
            played.set ("global.quantize", 0.0f);
            played.set ("global.gestureLength", 7.0f); // "Hold": every press starts the other voice
            played.set ("stutter.smoothing", roll.smoothingMs);
            played.set ("stutter.division", roll.division);
            played.set ("stutter.reverse", roll.reverse);
            played.play ((long long) (2.5 * kRate), sine);

            kelpwick::testing::TimedMidi presses;
            const auto first = played.now + 5;

            for (const auto ms : roll.pressesMs)
                presses.push_back ({ first + (long long) (ms * kRate / 1000.0),
                                     juce::MidiMessage::noteOn (1, kPadNote, (juce::uint8) 100) });

            std::vector<float> heard;

            while ((int) heard.size() < (int) (0.5 * kRate))
            {
                const auto block = played.playBlock (blockSize, sine, presses);
                heard.insert (heard.end(), block.begin(), block.end());
            }

            const auto worst = largestStep (heard, 0, heard.size());
            EXPECT_LT (worst, kLargestAllowedStep) << roll.name << ", blocks of " << blockSize << ": a step of "
                                                   << worst / kInputStep << " times the input's";
        }
    }
}
