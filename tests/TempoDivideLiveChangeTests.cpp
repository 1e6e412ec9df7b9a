// The divide module's seam crossfade follows "divide.smoothing" while a Gesture plays: turning it,
// automating it or loading a preset under a playing Gesture must never jump the replay.

#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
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

/** The replay at double speed is twice as steep as the input, and the seam blends two copies of it with
    equal power, up to 1.41 times as steep as one: 2.5 times the replay's own step leaves room for that.
    A jump of the replay lands anywhere on the sine, up to 35 times the input's step. */
float largestAllowedStep (float speed) { return 2.5f * std::max (1.0f, speed) * kInputStep; }

struct SmoothingMove
{
    std::string name;
    float factor; // "divide.factor" choice
    float speed; // the replay's speed at that choice
    std::function<float (int block, std::mt19937& random)> smoothingAt;
};
} // namespace

TEST (TempoDivideLive, TurningTheSmoothingWhileTheReplayLoopsNeverJumpsIt)
{
    const std::vector<SmoothingMove> moves {
        { "x2, smoothing drawn anew every block", 2.0f, 2.0f,
          [] (int, std::mt19937& random) { return (float) (1 + random() % 80); } },
        { "/2, smoothing drawn anew every block", 0.0f, 0.5f,
          [] (int, std::mt19937& random) { return (float) (1 + random() % 80); } },
        { "x2, smoothing swept 1 to 80 ms and back", 2.0f, 2.0f,
          [] (int block, std::mt19937&) { return (float) (40.5 + 39.5 * std::sin (block * 0.02)); } },
        { "x2, smoothing flipped between 1 and 80 ms", 2.0f, 2.0f,
          [] (int block, std::mt19937&) { return (block / 7) % 2 == 0 ? 1.0f : 80.0f; } },
    };

    for (const auto& move : moves)
    {
        for (const auto blockSize : { 16, 64, 512 })
        {
            PlayedProcessor played { kRate, 512 };
            played.set ("global.quantize", 0.0f);
            played.set ("global.gestureLength", 7.0f); // "Hold"
            played.set ("stutter.on", 0.0f);
            played.set ("divide.on", 1.0f);
            played.set ("divide.factor", move.factor);
            played.play ((long long) (2.5 * kRate), sine);

            played.playBlock (blockSize, sine,
                              { { played.now + 3, juce::MidiMessage::noteOn (1, kPadNote, (juce::uint8) 100) } });
            played.play ((long long) (0.1 * kRate), sine);

            // Long enough for several seams at x2 and one at /2 (its first pass lasts two bars).
            std::vector<float> heard;
            std::mt19937 random (11);

            for (int block = 0; (int) heard.size() < (int) (4.5 * kRate); ++block)
            {
                played.set ("divide.smoothing", move.smoothingAt (block, random));
                const auto out = played.playBlock (blockSize, sine);
                heard.insert (heard.end(), out.begin(), out.end());
            }

            const auto worst = largestStep (heard, 0, heard.size());
            EXPECT_LT (worst, largestAllowedStep (move.speed))
                << move.name << ", blocks of " << blockSize << ": a step of " << worst / kInputStep
                << " times the input's";
        }
    }
}
