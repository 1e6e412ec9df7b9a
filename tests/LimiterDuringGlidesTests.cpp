// The limiter's promise while the On switch or the host's bypass glides: its ceiling holds for what the
// plug-in processes, and a glide mixes that with the untouched input, never limiting the input itself.
#include "engine/PluginProcessor.h"
#include "tests/support/LimiterCeilingCheck.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using kelpwick::testing::LimiterCeilingCheck;

constexpr double kRate = 48000.0;
constexpr int kPreparedBlock = 512;

/** A stretch of the script: how long, and how the switch and the host's bypass stand through it. */
struct Stretch
{
    int samples;
    bool switchedOn;
    bool bypassed;
};

/** Switch and bypass moved in every order, now and then back before their 20 ms glide (960 samples)
    has ended: first while a loud Gesture plays, then (switching off let it go) while the loud input is
    processed 6 dB up. */
const std::vector<Stretch> kScript {
    { 9600, true, false }, // the Gesture starts at sample 0 and settles
    { 1500, false, false }, // off: a whole glide, then the input alone
    { 400, true, false }, // on again
    { 300, false, false }, // off before that glide ended
    { 2400, true, false }, // on
    { 500, true, true }, // bypassed, back before the glide ended
    { 2400, true, false }, // processed again
    { 300, false, false }, // off
    { 1200, false, true }, // bypassed while that glide runs: both glide at once
    { 300, true, true }, // switched on while bypassed: nothing moves
    { 2400, true, false }, // back from the bypass and on: both glide at once
};

struct Outcome
{
    int over = 0; // samples beyond the promise
    long long glidingOver = 0; // of which in samples that mix processed signal and input
    long long glidingSamples = 0; // samples that mix the two
    float peakOfMixed = 0.0f; // in blocks that carried some of the input
};

/** Plays the script with the limiter on or off, in blocks of one size; the check is always told that the
    limiter is on, so playing with it off stands for a limiter that has stopped limiting. */
Outcome playScript (int blockSize, bool limiterOn)
{
    KelpwickProcessor processor;
    processor.prepareToPlay (kRate, kPreparedBlock);

    const auto set = [&] (const char* id, float value) { kelpwick::testing::setPlain (processor, id, value); };
    set ("global.quantize", 0.0f);
    set ("global.gestureLength", 7.0f); // "Hold"
    set ("global.outputGain", 6.0f);
    set ("global.limiter", limiterOn ? 1.0f : 0.0f);

    auto& gesture = processor.bank.snapshots[0];

    for (auto field : GestureVoice::kOnSwitchFields)
        gesture[(size_t) field].store (0.0f);

    gesture[(size_t) vx::fields::stutterOn].store (1.0f);
    gesture[(size_t) vx::fields::stutterDivision].store (4.0f);
    gesture[(size_t) vx::fields::driveOn].store (1.0f);
    gesture[(size_t) vx::fields::driveAmount].store (80.0f);

    LimiterCeilingCheck check (kRate, kPreparedBlock);
    Outcome outcome;
    juce::AudioBuffer<float> buffer (2, blockSize);
    long long now = 0;

    for (const auto& stretch : kScript)
    {
        set ("global.enabled", stretch.switchedOn ? 1.0f : 0.0f);

        for (int done = 0; done < stretch.samples;)
        {
            const auto n = std::min (blockSize, stretch.samples - done);
            buffer.setSize (2, n, false, false, true);

            // Noise up to 1.4, over the ceiling by itself.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, 2.8f * kelpwick::testing::noiseAt (now + i, (uint32_t) c + 1));

            juce::MidiBuffer midi;

            if (now == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);

            check.beforeBlock (stretch.switchedOn, stretch.bypassed, true, buffer.getArrayOfReadPointers(), 2, n);

            if (stretch.bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            outcome.over += check.afterBlock (buffer.getArrayOfReadPointers(), 2, n);

            if (check.lastBlockMixedInput())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        outcome.peakOfMixed = std::max (outcome.peakOfMixed, std::abs (buffer.getSample (c, i)));
            }

            done += n;
            now += n;
        }
    }

    outcome.glidingSamples = check.getGlidingSamples();
    outcome.glidingOver = check.getOverWhileGliding();
    return outcome;
}
} // namespace

TEST (LimiterDuringGlides, TheCeilingHoldsForWhatIsProcessedAndAGlideMixesInOnlyTheInput)
{
    // Blocks smaller than prepared, as prepared, and longer than promised.
    for (const int block : { 64, kPreparedBlock, 700 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (block));
        const auto limited = playScript (block, true);

        EXPECT_GT (limited.glidingSamples, 4 * 960) << "the script glides";
        EXPECT_EQ (limited.over, 0) << "beyond the ceiling's share and the input's";

        // The input is not limited: what passes it, wholly or in part, goes over the ceiling.
        EXPECT_GT (limited.peakOfMixed, LimiterCeilingCheck::kCeiling);

        // A limiter that stops limiting is caught, in the glides too.
        const auto unlimited = playScript (block, false);
        EXPECT_GT (unlimited.over, 0);
        EXPECT_GT (unlimited.glidingOver, 0);
    }
}
