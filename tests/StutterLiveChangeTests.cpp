// Turning the macros and the stutter's settings while a held Gesture loops is how the effect is played,
// and a preset may be loaded while one sounds: the loop must move under a crossfade, never jump.

#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestSine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using kelpwick::testing::largestStep;
using kelpwick::testing::PlayedProcessor;
using kelpwick::testing::TestSine;

constexpr double kRate = 48000.0;
constexpr int kPreparedBlock = 512;

const TestSine sine { kRate };

/** The input's own largest step from one sample to the next, about 0.029. */
const float kInputStep = sine.largestStep();

/** Two copies of a sine blended with equal power are up to 1.41 times as steep as one (every seam of a
    loop already is), and two read heads crossfading while each is in its seam come near twice: 2.5 times
    the input's step leaves room for that. A jump of the read position lands anywhere on the sine, a step
    of up to twice its amplitude, 35 times the input's. */
const float kLargestAllowedStep = 2.5f * kInputStep;

/** More than a bar of input (the newest bar is what the stutter takes), played before the first press. */
constexpr int kPreRollBlocks = 200;
constexpr int kLandings = 12;
constexpr int kFirstLanding = 1500; // samples after the press, past the fade-in
constexpr int kLandingSpacing = 1013; // spreads the landings over the 12000-sample loop, seam included
constexpr int kListenAfter = (int) (0.2 * kRate);
constexpr int kPadNote = 36;

struct LiveChange
{
    std::string name;
    int steps; // blocks in a row that each take one step of the change
    std::function<void (PlayedProcessor&, int step)> apply;
    std::function<void (PlayedProcessor&)> before = [] (PlayedProcessor&) {};
};

std::vector<LiveChange> liveChanges()
{
    const auto setTo = [] (const char* id, float value)
    { return [id, value] (PlayedProcessor& played, int) { played.set (id, value); }; };

    // 50 up to 100 and back to 50, one step per block, as a performer's drag arrives.
    const auto drag = [] (PlayedProcessor& played, int step)
    { played.set ("macro.repeat", (float) (step < 50 ? 51 + step : 149 - step)); };

    std::vector<LiveChange> changes {
        { "Repeat 50 to 100", 1, setTo ("macro.repeat", 100.0f) },
        { "Repeat 50 to 0", 1, setTo ("macro.repeat", 0.0f) },
        { "Repeat dragged 50 to 100 to 50", 100, drag },
        { "Repeat dragged 50 to 100 to 50 between divisions", 100, drag,
          [] (PlayedProcessor& played) { played.set ("macro.repeatDiv", 0.0f); } },
        { "Division 1/8 to 1/16", 1, setTo ("stutter.division", 4.0f) },
        { "Division 1/8 to 1/2", 1, setTo ("stutter.division", 1.0f) },
        { "Division type to dotted", 1, setTo ("stutter.divisionType", 1.0f) },
        { "Division type to triplet", 1, setTo ("stutter.divisionType", 2.0f) },
        { "Smoothing 8 to 1 ms", 1, setTo ("stutter.smoothing", 1.0f) },
        { "Smoothing 8 to 50 ms", 1, setTo ("stutter.smoothing", 50.0f) },
        { "Reverse on", 1, setTo ("stutter.reverse", 1.0f) },
    };

    for (const auto& preset : PresetManager::factoryPresets())
        changes.push_back ({ "Preset " + preset.name.toStdString(), 1,
                             [name = preset.name] (PlayedProcessor& played, int)
                             { ASSERT_TRUE (played.processor.presetManager.loadPreset (name)); } });

    return changes;
}

/** A processor playing a 440 Hz sine, whose default pad holds a Gesture with only the stutter on, "1/8"
    at 120 BPM: a 12000-sample loop. Every round starts from the same settings and a full capture ring. */
struct HeldLoop
{
    explicit HeldLoop (const LiveChange& liveChange) : change (liveChange)
    {
        played.set ("global.quantize", 0.0f);
        played.set ("global.gestureLength", 7.0f); // "Hold"
        change.before (played);
        played.processor.getStateInformation (startingState);

        for (int i = 0; i < kPreRollBlocks; ++i)
            played.playBlock (kPreparedBlock, sine);
    }

    /** Presses the pad, makes the change landing samples after the press, and answers the largest step
        heard from the last sample before the change until 0.2 s after its last step. Then lets go of the
        pad and waits until the Gesture has faded out. */
    float largestStepAcrossChange (int blockSize, int landing)
    {
        played.processor.setStateInformation (startingState.getData(), (int) startingState.getSize());

        // The press falls inside a block, at another place in each round.
        const auto press = played.now + 1 + landing % 7;
        const auto changeAt = press + kFirstLanding + (long long) landing * kLandingSpacing;
        const kelpwick::testing::TimedMidi pressPad { { press,
                                                        juce::MidiMessage::noteOn (1, kPadNote, (juce::uint8) 100) } };

        std::vector<float> heard { 0.0f };

        while (played.now < changeAt)
            heard.back() = played.playBlock (blockSize, sine, pressPad).back();

        for (int step = 0; step < change.steps; ++step)
        {
            change.apply (played, step);
            const auto block = played.playBlock (blockSize, sine);
            heard.insert (heard.end(), block.begin(), block.end());
        }

        while ((int) heard.size() < change.steps * blockSize + kListenAfter)
        {
            const auto block = played.playBlock (blockSize, sine);
            heard.insert (heard.end(), block.begin(), block.end());
        }

        played.playBlock (blockSize, sine, { { played.now, juce::MidiMessage::noteOff (1, kPadNote) } });
        played.play ((long long) (0.1 * kRate), sine);
        return largestStep (heard, 0, heard.size());
    }

    const LiveChange& change;
    PlayedProcessor played { kRate, kPreparedBlock };
    juce::MemoryBlock startingState;
};
} // namespace

TEST (StutterModuleLive, TheLoopMovesUnderACrossfadeWhenItsSettingsChangeWhileItPlays)
{
    for (const auto& change : liveChanges())
    {
        HeldLoop held (change);
        auto worst = 0.0f;
        auto worstBlock = 0, worstLanding = 0;

        for (const auto blockSize : { 16, 37, 64, 301, 512 })
        {
            for (int landing = 0; landing < kLandings; ++landing)
            {
                const auto step = held.largestStepAcrossChange (blockSize, landing);

                if (step > worst)
                {
                    worst = step;
                    worstBlock = blockSize;
                    worstLanding = landing;
                }
            }
        }

        RecordProperty (change.name, std::to_string (worst));
        EXPECT_LT (worst, kLargestAllowedStep)
            << change.name << ": a step of " << worst << " (" << worst / kInputStep
            << " times the input's) in blocks of " << worstBlock << ", landing " << worstLanding;
    }
}
