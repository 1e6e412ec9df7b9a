// A Gesture that replays (the stutter's loop, the divide's slowed bars) and shifts the pitch of what it
// replays, pressed from silence: the shifter's taps start on what led up to the replay's first sample,
// so the sound neither drops out nor steps where a tap reaches the press.

#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestSine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using kelpwick::testing::largestStep;
using kelpwick::testing::PlayedProcessor;
using kelpwick::testing::TestSine;

constexpr int kPadNote = 36;

struct Replay
{
    std::string name;
    float stutterOn;
    float divideOn;
    float divideFactor;
    float speed; // of the replay
};
} // namespace

TEST (PitchAfterReplay, APressFromSilenceShiftsTheReplayWithoutAStep)
{
    const std::vector<Replay> replays {
        { "stutter loop", 1.0f, 0.0f, 0.0f, 1.0f },
        { "divide /2", 0.0f, 1.0f, 0.0f, 0.5f },
        { "divide x2", 0.0f, 1.0f, 2.0f, 2.0f },
        { "stutter and divide /3", 1.0f, 1.0f, 1.0f, 1.0f / 3.0f },
    };

    for (const auto& replay : replays)
    {
        for (const auto semitones : { -24.0f, -12.0f, 12.0f })
        {
            for (const auto rate : { 44100.0, 96000.0 })
            {
                for (const auto blockSize : { 1, 64, 512 })
                {
                    const TestSine sine { rate };

                    PlayedProcessor played { rate, 512 };
                    played.set ("global.quantize", 0.0f);
                    played.set ("global.gestureLength", 7.0f); // "Hold"
                    played.set ("stutter.on", replay.stutterOn);
                    played.set ("stutter.division", 6.0f); // "1/64": not a whole number of the sine's periods
                    played.set ("divide.on", replay.divideOn);
                    played.set ("divide.factor", replay.divideFactor);
                    played.set ("pitch.on", 1.0f);
                    played.set ("pitch.semitones", semitones);
                    played.play ((long long) (2.5 * rate), sine);

                    const kelpwick::testing::TimedMidi press {
                        { played.now + 10, juce::MidiMessage::noteOn (1, kPadNote, (juce::uint8) 100) }
                    };
                    std::vector<float> heard;

                    while ((int) heard.size() < (int) (0.15 * rate))
                    {
                        const auto block = played.playBlock (blockSize, sine, press);
                        heard.insert (heard.end(), block.begin(), block.end());
                    }

                    // The shifted replay is as steep as the input times the replay's speed and the shift;
                    // its two taps and the voice's fade blend copies of it with equal power. A tap meeting
                    // a sound unlike the one it read lands anywhere on the sine.
                    const auto inputStep = sine.largestStep();
                    const auto steepest = std::max (1.0f, replay.speed * std::pow (2.0f, semitones / 12.0f));
                    const auto worst = largestStep (heard, 0, heard.size());
                    EXPECT_LT (worst, 2.5f * std::max (1.0f, steepest) * inputStep)
                        << replay.name << ", " << semitones << " semitones, " << rate << " Hz, blocks of " << blockSize
                        << ": a step of " << worst / inputStep << " times the input's";
                }
            }
        }
    }
}
