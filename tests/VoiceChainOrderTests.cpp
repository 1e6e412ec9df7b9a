/*
 * Checks that GestureVoice runs its nine effect stages in one fixed order. A reference copies the
 * voice's modules right after trigger and runs them in a chosen order over the same input, block
 * by block; the voice's own output must match the chain order sample for sample. Dropping any one
 * stage or swapping two neighbours must then change the output measurably, which shows that every
 * stage is heard and that the order matters.
 */
#include "engine/GestureVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using Values = GestureVoice::Values;
using namespace vx::fields;

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
// At 120 BPM a quarter note lasts 0.5 s, which is 24000 samples at 48 kHz.
constexpr int kLength = 24000; // "1/4" at 120 BPM

// The input depends only on the sample index and the channel, so the voice and every reference run
// get identical blocks; the left channel is louder (0.6 against 0.45).
float inputAt (long long i, int channel)
{
    const auto t = (float) i;
    return (channel == 0 ? 0.6f : 0.45f) * std::sin (t * 0.031f) + 0.25f * std::sin (t * 0.0047f + 1.0f);
}

/** Every chain stage on with settings that make each one plainly audible; no sends, no stutter. */
Values chainGesture()
{
    Values values = vx::fields::defaultValues();

    // Stutter is off so that the voice's output comes from the chain alone.
    values[stutterOn] = 0.0f;
    values[stutterSmoothing] = 1.0f;
    for (auto field : { gateOn, pitchOn, filterOn, flangerOn, ringmodOn, crushOn, driveOn, tapeOn })
        values[(size_t) field] = 1.0f;

    values[gateDepth] = 60.0f;
    values[pitchSemitones] = 7.0f;
    values[pitchGlide] = 0.0f;
    values[filterCutoff] = 2500.0f;
    values[crushBits] = 4.0f;
    values[crushRate] = 3.0f;
    values[driveAmount] = 70.0f;
    values[ringmodMix] = 40.0f;
    values[macroDestroy] = 40.0f;
    return values;
}

// One copy of each module, in the order the voice uses them; destroyCrush is a second CrushModule
// and a stage of its own, separate from crush.
struct Chain
{
    GateModule gate;
    PitchModule pitch;
    FilterModule filter;
    FlangerModule flanger;
    RingModModule ringMod;
    CrushModule crush;
    DriveModule drive;
    TapeStopModule tape;
    CrushModule destroyCrush;
};

using Stage = std::function<void (Chain&, float* const*, int, int, long long, double, double)>;

const Stage gateStage = [] (Chain& c, float* const* ch, int s, int n, long long e, double, double)
{ c.gate.process (ch, 2, s, n, e); };
const Stage pitchStage = [] (Chain& c, float* const* ch, int s, int n, long long, double, double)
{ c.pitch.process (ch, 2, s, n); };
const Stage filterStage = [] (Chain& c, float* const* ch, int s, int n, long long, double p, double step)
{ c.filter.process (ch, 2, s, n, p, step); };
const Stage flangerStage = [] (Chain& c, float* const* ch, int s, int n, long long, double, double)
{ c.flanger.process (ch, 2, s, n); };
const Stage ringStage = [] (Chain& c, float* const* ch, int s, int n, long long, double, double)
{ c.ringMod.process (ch, 2, s, n); };
const Stage crushStage = [] (Chain& c, float* const* ch, int s, int n, long long, double, double)
{ c.crush.process (ch, 2, s, n); };
const Stage driveStage = [] (Chain& c, float* const* ch, int s, int n, long long, double, double)
{ c.drive.process (ch, 2, s, n); };
const Stage tapeStage = [] (Chain& c, float* const* ch, int s, int n, long long, double p, double step)
{ c.tape.process (ch, 2, s, n, p, step); };
const Stage destroyStage = [] (Chain& c, float* const* ch, int s, int n, long long, double, double)
{ c.destroyCrush.process (ch, 2, s, n); };

/** Runs copies of the voice's freshly triggered modules in the given order over the input. */
std::vector<float> runReference (const GestureVoice& voice, const std::vector<Stage>& order)
{
    // The modules are copied by value, so every reference run starts from the state right after
    // trigger and leaves the voice untouched, and one voice can serve many runs.
    Chain chain { voice.gate,  voice.pitch, voice.filter, voice.flanger,     voice.ringMod,
                  voice.crush, voice.drive, voice.tape,   voice.destroyCrush };
    // Only the left channel is kept, but both channels are processed because the stages work on
    // both.
    std::vector<float> left, buffer[2];

    for (int done = 0; done < kLength; done += kBlock)
    {
        for (int c = 0; c < 2; ++c)
        {
            buffer[c].resize (kBlock);

            for (int i = 0; i < kBlock; ++i)
                buffer[c][(size_t) i] = inputAt (done + i, c);
        }

        float* channels[] = { buffer[0].data(), buffer[1].data() };
        // Progress is the fraction of the gesture done at the start of the block, for example
        // 12000 / 24000 = 0.5, and the step is 1/24000 for each sample.
        const double progress = (double) done / kLength;

        for (const auto& stage : order)
            stage (chain, channels, 0, kBlock, done, progress, 1.0 / kLength);

        left.insert (left.end(), buffer[0].begin(), buffer[0].end());
    }

    return left;
}

// The RMS of a minus b from index from onward; with from = 64 the voice's fade-in is left out, and
// b must be at least as long as a.
double rmsDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from)
{
    double sum = 0.0;

    for (size_t i = from; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (double) (a[i] - b[i]);

    return std::sqrt (sum / (double) (a.size() - from));
}
} // namespace

TEST (VoiceChain, EveryStageIsHeardInTheChainOrder)
{
    TempoClock clock;
    clock.prepare (kRate);
    CircularBuffer ring;
    // The ring holds 12 seconds of stereo and is fed each block before the voice processes it, as
    // in the processor.
    ring.prepare (2, (int) (12 * kRate));
    GestureVoice voice;
    voice.prepare (kRate, kBlock, 2, &ring);
    voice.trigger (chainGesture(), clock, kLength, 96000, 1.0f);

    const std::vector<Stage> chainOrder { gateStage,  pitchStage, filterStage, flangerStage, ringStage,
                                          crushStage, driveStage, tapeStage,   destroyStage };
    // The reference is computed before the voice processes anything, so its copied modules start
    // from the same state as the voice's.
    const auto expected = runReference (voice, chainOrder);

    std::vector<float> output;

    for (int done = 0; done < kLength; done += kBlock)
    {
        std::vector<float> dry[2], out[2];

        for (int c = 0; c < 2; ++c)
        {
            dry[c].resize (kBlock);

            for (int i = 0; i < kBlock; ++i)
                dry[c][(size_t) i] = inputAt (done + i, c);

            out[c] = dry[c];
        }

        const float* dryPtrs[] = { dry[0].data(), dry[1].data() };
        float* outPtrs[] = { out[0].data(), out[1].data() };
        // The ring is written before process, so the voice reads the current block from it.
        ring.write (dryPtrs, 2, kBlock);
        voice.process (outPtrs, dryPtrs, 2, 0, kBlock);
        output.insert (output.end(), out[0].begin(), out[0].end());
    }

    // After the 1 ms fade-in the voice's output is the chain's, sample for sample.
    for (size_t i = 64; i < output.size(); ++i)
        ASSERT_NEAR (output[i], expected[i], 1.0e-5f) << "sample " << i;

    // Leaving out any one stage, or swapping a neighbouring pair, gives a clearly different signal.
    for (size_t skip = 0; skip < chainOrder.size(); ++skip)
    {
        // Nine runs, each one leaving out a single stage.
        auto without = chainOrder;
        without.erase (without.begin() + (long) skip);
        EXPECT_GT (rmsDifference (runReference (voice, without), expected, 64), 1.0e-3) << "without stage " << skip;
    }

    // With nine stages there are eight neighbouring pairs to swap; the swaps are held to a lower
    // threshold (1.0e-4) than the omissions (1.0e-3).
    for (size_t first = 0; first + 1 < chainOrder.size(); ++first)
    {
        auto swapped = chainOrder;
        std::swap (swapped[first], swapped[first + 1]);
        EXPECT_GT (rmsDifference (runReference (voice, swapped), expected, 64), 1.0e-4) << "swapped at " << first;
    }
}
