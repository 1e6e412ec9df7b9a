#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A pitch Gesture pressed over and over while the music plays: every press hands over to the other
// voice, which starts its shift again from the unshifted pitch. What the listener hears across each
// press must stay as smooth and as full as the input itself, wherever in a block the press lands.

namespace
{
using kelpwick::testing::PlayedProcessor;
using kelpwick::testing::Signal;

constexpr double kRate = 48000.0;
constexpr long long kPressEvery = 14411;
constexpr int kPresses = 40;
constexpr long long kLeadIn = 24000; // input heard before the first press
constexpr double kTwoPi = 6.283185307179586;

Signal sineAt (double frequency)
{
    return [frequency] (long long i) { return 0.5f * (float) std::sin (kTwoPi * frequency * (double) i / kRate); };
}

/** An A minor chord with a slow swell, so no two presses meet the same waveform. */
Signal chord()
{
    return [] (long long i)
    {
        const auto t = (double) i / kRate;
        const auto swell = 0.75 + 0.25 * std::sin (kTwoPi * 0.37 * t);
        return (float) (swell
                        * (0.22 * std::sin (kTwoPi * 220.0 * t) + 0.16 * std::sin (kTwoPi * 261.63 * t + 1.0)
                           + 0.12 * std::sin (kTwoPi * 329.63 * t + 2.0)));
    };
}

/** The largest magnitude among count samples from from on. */
float peak (const std::vector<float>& samples, size_t from, size_t count)
{
    auto largest = 0.0f;

    for (size_t i = from; i < from + count; ++i)
        largest = std::max (largest, std::abs (samples[i]));

    return largest;
}
} // namespace

TEST (PitchModule, RepressedGestureNeitherDropsOutNorStepsWhereverThePressLands)
{
    struct Case
    {
        const char* input;
        Signal signal;
        float semitones;
        int block;
    };

    const Case cases[] = {
        { "sine 400 Hz", sineAt (400.0), -12.0f, 64 },
        { "sine 400 Hz", sineAt (400.0), 12.0f, 333 },
        { "sine 400 Hz", sineAt (400.0), -24.0f, 512 },
        { "sine 523 Hz", sineAt (523.25), 12.0f, 64 },
        { "chord", chord(), -12.0f, 512 },
        { "chord", chord(), 12.0f, 64 },
        { "chord", chord(), -24.0f, 333 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.input << ", " << c.semitones << " st, blocks of " << c.block);

        PlayedProcessor played (kRate, c.block);
        played.set ("global.quantize", 0.0f);
        played.set ("global.limiter", 0.0f);
        played.set ("global.gestureLength", 7.0f); // "Hold": each press starts the Gesture again
        played.set ("stutter.on", 0.0f);
        played.set ("pitch.on", 1.0f);
        played.set ("pitch.semitones", c.semitones);

        kelpwick::testing::TimedMidi presses;

        for (int p = 0; p < kPresses; ++p)
            presses.push_back ({ kLeadIn + p * kPressEvery, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) });

        const auto total = kLeadIn + kPresses * kPressEvery;
        const auto out = played.play (total, c.signal, presses);

        std::vector<float> in ((size_t) total);

        for (long long i = 0; i < total; ++i)
            in[(size_t) i] = c.signal (i);

        // An octave up the waveform moves twice as fast, and the voices' crossfade adds both for a moment.
        const auto inputStep = kelpwick::testing::largestStep (in, 1, in.size());
        int steppedPresses = 0;
        auto worstStep = 0.0f;

        // A dropout is a stretch with far less swing than the shifted sound has anywhere once it has
        // settled (a chord beats, so that is not the input's swing). Each stretch is long enough to hold a
        // crest of the lowest tone two octaves down, however its phase falls.
        constexpr size_t stretch = 256;
        constexpr size_t afterPress = 3000, settledFrom = 8000;

        const auto quietestStretch = [&out] (size_t from, size_t to)
        {
            auto quietest = 1.0f;

            for (; from + stretch <= to; from += stretch / 4)
                quietest = std::min (quietest, peak (out, from, stretch));

            return quietest;
        };

        std::vector<float> nearPress;
        auto settled = 1.0f;

        for (int p = 0; p < kPresses; ++p)
        {
            const auto press = (size_t) (kLeadIn + p * kPressEvery);
            const auto step = kelpwick::testing::largestStep (out, press, press + (size_t) kPressEvery);
            worstStep = std::max (worstStep, step);
            steppedPresses += step > 3.0f * inputStep ? 1 : 0;

            nearPress.push_back (quietestStretch (press, press + afterPress));
            settled = std::min (settled, quietestStretch (press + settledFrom, press + (size_t) kPressEvery));
        }

        const auto dropped = std::count_if (nearPress.begin(), nearPress.end(),
                                            [settled] (float quietest) { return quietest < 0.5f * settled; });
        const auto quietest = *std::min_element (nearPress.begin(), nearPress.end());

        EXPECT_EQ (steppedPresses, 0) << "largest step " << worstStep << " against the input's " << inputStep;
        EXPECT_EQ (dropped, 0) << "quietest stretch after a press swings " << quietest << ", the settled sound "
                               << settled;
    }
}
