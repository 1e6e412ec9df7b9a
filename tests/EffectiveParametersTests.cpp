/*
 * Tests how a gesture's settings become the voice's working parameters: defaults, limits on
 * out-of-range values, the Destroy, Space and Movement macros, motion curves, and how send tails
 * end. Each test builds a Rig, which owns a tempo clock, a stereo circular buffer and a
 * GestureVoice prepared in that order, then triggers a Values set. Some tests read the voice's
 * module fields right after trigger. Others call applyEffectiveParameters with a progress from 0
 * to 1, or run audio block by block and inspect the left output.
 */
#include "engine/GestureVoice.h"
#include "engine/MotionCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using Values = GestureVoice::Values;
using namespace vx::fields;

// Every sample count below assumes 48 kHz at the clock's default 120 BPM: a beat is 24000 samples,
// so "1/16" is 6000, "1/8" is 12000 and "1/64" is 1500.
constexpr double kRate = 48000.0;
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Starts from the default values with stutter off, so later tests turn on only the modules they
// check.
Values plainGesture()
{
    Values values = vx::fields::defaultValues();

    values[stutterOn] = 0.0f;
    values[stutterSmoothing] = 1.0f; // fades in within 48 samples
    return values;
}

// The 11 module switches turned on here are all of them, as far as
// DefaultGestureSettingsReachEveryModule checks.
Values everyModuleOn()
{
    auto values = plainGesture();

    for (auto field :
         { gateOn, filterOn, pitchOn, delayOn, crushOn, tapeOn, reverbOn, divideOn, flangerOn, driveOn, ringmodOn })
        values[(size_t) field] = 1.0f;

    return values;
}

// One-pole smoothing coefficient for a time constant in milliseconds: 2 ms is 96 samples, giving 1
// - exp(-1/96), about 0.0104.
float coefficientFor (double ms) { return (float) (1.0 - std::exp (-1.0 / (ms * 0.001 * kRate))); }

/** A stereo voice at 120 BPM and 48 kHz fed by a function of the absolute sample index, block by block. */
struct Rig
{
    // The 12-second ring is prepared before the voice because the voice is handed a pointer to it.
    explicit Rig (std::function<float (long long)> signal, int block = 64)
        : input (std::move (signal)), blockSize (block)
    {
        clock.prepare (kRate);
        ring.prepare (2, (int) (12 * kRate));
        voice.prepare (kRate, blockSize, 2, &ring);
    }

    // A length of -1 passes through to GestureVoice::trigger unchanged; the other arguments are
    // fixed for every test.
    void trigger (const Values& values, long long lengthSamples = -1)
    {
        voice.trigger (values, clock, lengthSamples, 96000, 1.0f);
    }

    /** Runs n samples; returns the left output. */
    std::vector<float> run (int n)
    {
        // Only the left channel is collected, and a short last block adds just its len samples.
        std::vector<float> result;
        std::vector<float> dry[2], out[2];

        for (int done = 0; done < n; done += blockSize)
        {
            const int len = std::min (blockSize, n - done);

            for (int c = 0; c < 2; ++c)
            {
                // The whole block is zeroed before the first len samples are filled, so a short
                // last block has zeros after its real samples.
                dry[c].assign ((size_t) blockSize, 0.0f);

                for (int i = 0; i < len; ++i)
                    dry[c][(size_t) i] = input (now + i);

                // The voice writes into a copy of the dry block, so out starts as the input and
                // dry stays untouched for the dry pointers.
                out[c] = dry[c];
            }

            const float* dryPtrs[] = { dry[0].data(), dry[1].data() };
            float* outPtrs[] = { out[0].data(), out[1].data() };
            // The block goes into the ring before the voice processes it, so the ring already
            // holds it when process runs.
            ring.write (dryPtrs, 2, len);
            voice.process (outPtrs, dryPtrs, 2, 0, len);
            result.insert (result.end(), out[0].begin(), out[0].begin() + len);
            // now is the absolute sample index of the next block, so input sees one continuous
            // timeline across run calls.
            now += len;
        }

        return result;
    }

    std::function<float (long long)> input;
    int blockSize;
    long long now = 0;
    TempoClock clock;
    CircularBuffer ring;
    GestureVoice voice;
};

// Largest absolute difference between neighbouring samples in [from, to), which must not reach
// past v's end; a range shorter than two samples gives 0.
float largestStep (const std::vector<float>& v, size_t from, size_t to)
{
    float step = 0.0f;

    for (size_t i = from + 1; i < to; ++i)
        step = std::max (step, std::abs (v[i] - v[i - 1]));

    return step;
}
} // namespace

// Reads fields straight after trigger, without running audio, so each check shows a setting as
// trigger derived it.
TEST (EffectiveParameters, DefaultGestureSettingsReachEveryModule)
{
    Rig rig ([] (long long) { return 0.0f; });
    rig.trigger (everyModuleOn());
    const auto& v = rig.voice;

    EXPECT_EQ (v.gate.stepSamples, 6000); // "1/16" at 120 BPM
    EXPECT_EQ (v.gate.closedLevel, 0.0f);
    EXPECT_FLOAT_EQ (v.gate.attackCoefficient, coefficientFor (2.0));
    EXPECT_FLOAT_EQ (v.gate.releaseCoefficient, coefficientFor (30.0));
    EXPECT_EQ (v.gate.pattern, 85);

    EXPECT_DOUBLE_EQ (v.pitch.targetRatio, 0.5);
    EXPECT_FLOAT_EQ ((float) v.pitch.glide, coefficientFor (80.0));

    EXPECT_EQ (v.filter.type, 0);
    EXPECT_FLOAT_EQ (v.filter.cutoff, 1200.0f);
    EXPECT_FLOAT_EQ (v.filter.resonance, 0.3f);
    EXPECT_FLOAT_EQ (v.filter.sweep, 2.0f);

    // Phase advance per sample of a 0.25 Hz sweep; 288 samples of sweep depth is 6 ms at 48 kHz.
    EXPECT_DOUBLE_EQ (v.flanger.phaseStep, 0.25 * kTwoPi / kRate);
    EXPECT_FLOAT_EQ (v.flanger.sweepDepth, 288.0f);
    EXPECT_FLOAT_EQ (v.flanger.centre, 290.0f);
    EXPECT_FLOAT_EQ (v.flanger.feedback, 0.3f);
    EXPECT_FLOAT_EQ (v.flanger.mix, 0.5f);
    EXPECT_TRUE (v.flanger.stereo);

    EXPECT_FLOAT_EQ (v.drive.preGain, 5.7775f);
    EXPECT_NEAR (v.drive.makeup, 0.35325f, 1.0e-5f);
    EXPECT_FLOAT_EQ (v.drive.mix, 1.0f);

    EXPECT_DOUBLE_EQ (v.ringMod.phaseStep, 220.0 * kTwoPi / kRate);
    EXPECT_FLOAT_EQ (v.ringMod.mix, 0.6f);

    EXPECT_EQ (v.crush.levels, 128.0f);
    EXPECT_EQ (v.crush.holdSamples, 4);
    EXPECT_EQ (v.crush.mix, 1.0f);

    EXPECT_DOUBLE_EQ (v.tape.curveExponent, 2.5);

    EXPECT_EQ (v.delay.delaySamples, 12000); // "1/8" at 120 BPM
    EXPECT_FLOAT_EQ (v.delay.feedback, 0.4f);
    // One-pole lowpass coefficient for a 4 kHz corner at 48 kHz.
    EXPECT_NEAR (v.delay.filterCoefficient, 1.0f - std::exp (-kTwoPi * 4000.0 / kRate), 1.0e-6);
    EXPECT_FLOAT_EQ (v.delay.level, 0.35f);
    EXPECT_TRUE (v.delay.pingPong);

    EXPECT_FLOAT_EQ (v.reverb.sendLevel, 0.3f);
    EXPECT_FLOAT_EQ (v.reverb.reverb.getParameters().roomSize, 0.5f);
    EXPECT_FLOAT_EQ (v.reverb.reverb.getParameters().damping, 0.5f);
    EXPECT_EQ (v.reverb.reverb.getParameters().wetLevel, 1.0f);
    EXPECT_EQ (v.reverb.reverb.getParameters().dryLevel, 0.0f);

    EXPECT_EQ (v.volume, 1.0f);
}

// Each setting is pushed past one end, then three are pushed past the other end and retriggered on
// the same rig.
TEST (EffectiveParameters, OutOfRangeValuesAreHeldToTheirLimits)
{
    Rig rig ([] (long long) { return 0.0f; });
    auto values = everyModuleOn();
    values[crushBits] = 0.5f;
    values[crushRate] = 0.0f;
    values[flangerDepth] = 0.05f;
    values[flangerRate] = 0.0f;
    values[flangerFeedback] = 100.0f;
    values[ringmodFreq] = 9000.0f;
    values[gateDepth] = 0.0f;
    values[gatePattern] = 256.0f + 3.0f;
    values[delayFeedback] = 100.0f;
    values[reverbSize] = 150.0f;
    values[filterResonance] = -10.0f;
    values[tapeCurve] = 100.0f;
    rig.clock.setTempo (30.0);
    values[delayDivision] = 0.0f; // "1/1" at 30 BPM: eight seconds, longer than the line
    rig.trigger (values);
    const auto& v = rig.voice;

    EXPECT_EQ (v.crush.levels, 1.0f);
    EXPECT_EQ (v.crush.holdSamples, 1);
    // 4.8 samples is 0.1 ms at 48 kHz, so the depth is held at that floor.
    EXPECT_FLOAT_EQ (v.flanger.sweepDepth, 4.8f);
    EXPECT_DOUBLE_EQ (v.flanger.phaseStep, 0.02 * kTwoPi / kRate);
    EXPECT_FLOAT_EQ (v.flanger.feedback, 0.95f);
    EXPECT_DOUBLE_EQ (v.ringMod.phaseStep, 4000.0 * kTwoPi / kRate);
    EXPECT_EQ (v.gate.closedLevel, 1.0f);
    // 259 comes out as 3, not 255, so the pattern wraps into eight bits instead of being clamped.
    EXPECT_EQ (v.gate.pattern, 3);
    EXPECT_FLOAT_EQ (v.delay.feedback, 0.95f);
    // Eight seconds is 384000 samples; the expectation is that the delay is held one sample short
    // of the line.
    EXPECT_EQ (v.delay.delaySamples, v.delay.lineLength - 1);
    EXPECT_EQ (v.reverb.reverb.getParameters().roomSize, 1.0f);
    EXPECT_EQ (v.filter.resonance, 0.0f);
    EXPECT_DOUBLE_EQ (v.tape.curveExponent, 4.0);

    values[crushBits] = 24.0f;
    values[flangerDepth] = 40.0f;
    values[ringmodFreq] = 0.0f;
    rig.trigger (values);
    EXPECT_EQ (v.crush.levels, 32768.0f);
    // 960 samples is 20 ms, the upper hold for flanger depth.
    EXPECT_FLOAT_EQ (v.flanger.sweepDepth, 960.0f);
    EXPECT_DOUBLE_EQ (v.ringMod.phaseStep, 1.0 * kTwoPi / kRate);
}

// plainGesture leaves every module off, so these fields still hold the values they had after
// prepare.
TEST (EffectiveParameters, SettingsOfModulesThatAreOffAreLeftAlone)
{
    Rig rig ([] (long long) { return 0.0f; });
    rig.trigger (plainGesture());
    EXPECT_EQ (rig.voice.crush.levels, 128.0f); // its value at construction
    EXPECT_EQ (rig.voice.gate.pattern, 255);
    EXPECT_EQ (rig.voice.delay.level, 0.35f);
}

// The sine stays within ±0.9; at four levels every output should be a multiple of 0.25.
TEST (EffectiveParameters, Destroy100HoldsTwentyOneSamplesAtFourLevels)
{
    Rig rig ([] (long long i) { return 0.9f * std::sin ((float) i * 0.013f); });
    auto values = plainGesture();
    values[macroDestroy] = 100.0f;
    rig.trigger (values);
    const auto out = rig.run (4800);

    EXPECT_EQ (rig.voice.destroyCrush.levels, 4.0f);
    EXPECT_EQ (rig.voice.destroyCrush.holdSamples, 21);
    EXPECT_EQ (rig.voice.destroyCrush.mix, 1.0f);

    // After the fade-in every output sample is a held quarter step.
    for (size_t i = 64; i < out.size(); ++i)
        ASSERT_NEAR (out[i] * 4.0f, std::round (out[i] * 4.0f), 1.0e-6f) << "sample " << i;

    int changes = 0;

    for (size_t i = 64; i < out.size(); ++i)
        changes += std::abs (out[i] - out[i - 1]) > 1.0e-6f ? 1 : 0;

    // A new value can appear at most once per 21-sample hold: (4800 - 64) / 21 + 1 is 226 changes.
    // Requiring more than 10 shows the output is not stuck on one level.
    EXPECT_LE (changes, (int) (out.size() - 64) / 21 + 1);
    EXPECT_GT (changes, 10);
}

TEST (EffectiveParameters, DestroyZeroLeavesTheChainUnchanged)
{
    Rig rig ([] (long long i) { return 0.5f * std::sin ((float) i * 0.01f); });
    auto values = plainGesture();
    values[macroDestroy] = 0.0f;
    rig.trigger (values);
    const auto out = rig.run (2000);

    // Once faded in, the voice's output is its input.
    for (size_t i = 64; i < out.size(); ++i)
        ASSERT_NEAR (out[i], rig.input ((long long) i), 1.0e-6f) << "sample " << i;
}

// The expected send level is mix percent times Space / 50, held at 1: 35% at Space 100 gives 0.7,
// while 80% gives 1.6 and is held to 1.0.
TEST (EffectiveParameters, SpaceScalesBothSendsFromSilentToDoubled)
{
    struct Case
    {
        float space, delayMix, reverbMix, delayLevel, reverbLevel;
    };

    const Case cases[] = { { 0.0f, 35.0f, 30.0f, 0.0f, 0.0f },
                           { 50.0f, 35.0f, 30.0f, 0.35f, 0.3f },
                           { 100.0f, 35.0f, 30.0f, 0.7f, 0.6f },
                           { 100.0f, 80.0f, 70.0f, 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        Rig rig ([] (long long) { return 0.0f; });
        auto values = plainGesture();
        values[delayOn] = values[reverbOn] = 1.0f;
        values[delayMix] = c.delayMix;
        values[reverbMix] = c.reverbMix;
        values[macroSpace] = c.space;
        rig.trigger (values);

        EXPECT_FLOAT_EQ (rig.voice.delay.level, c.delayLevel) << "space " << c.space;
        EXPECT_FLOAT_EQ (rig.voice.reverb.sendLevel, c.reverbLevel) << "space " << c.space;
    }
}

TEST (EffectiveParameters, SpaceZeroSilencesTheReturns)
{
    // A burst, then silence: with Space 0 nothing of it comes back once the input is quiet.
    Rig rig ([] (long long i) { return i < 3000 ? std::sin ((float) i * 0.05f) : 0.0f; });
    auto values = plainGesture();
    values[delayOn] = values[reverbOn] = 1.0f;
    values[delayDivision] = 6.0f; // "1/64": 1500 samples
    values[macroSpace] = 0.0f;
    rig.trigger (values);
    // 24000 samples is 16 delay periods of 1500 after the burst ends at 3000, time enough for
    // echoes and reverb to show if either send were open.
    const auto out = rig.run (24000);

    // Exact zero, not a tolerance: with both sends silenced nothing of the burst may leak after it
    // stops.
    for (size_t i = 3000; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << "sample " << i;
}

TEST (EffectiveParameters, MovementZeroStopsTheMotionAndTheFilterSweep)
{
    Rig rig ([] (long long) { return 0.0f; });
    auto values = plainGesture();
    values[filterOn] = 1.0f;
    values[motionTarget] = (float) vx::motion::targetVolume;
    values[motionAmount] = 100.0f;
    values[macroMovement] = 0.0f;
    // The 4800 passed here is the gesture length in samples.
    rig.trigger (values, 4800);

    EXPECT_EQ (rig.voice.filter.sweep, 0.0f);

    // With Movement 0 the volume target stays at 1 wherever the curve is.
    for (double progress : { 0.0, 0.3, 1.0 })
    {
        rig.voice.applyEffectiveParameters (progress);
        EXPECT_EQ (rig.voice.volume, 1.0f);
    }

    // Per its comment, the 2.0f here raises Movement to 100; the same call then gives volume 0.3
    // at progress 0.3, and the sweep doubles from its default 2.0 to 4.0.
    rig.voice.setLiveMacros (2.0f, 1.0f, 0.0f); // Movement 100
    rig.voice.applyEffectiveParameters (0.3);
    EXPECT_FLOAT_EQ (rig.voice.volume, 0.3f);
    EXPECT_FLOAT_EQ (rig.voice.filter.sweep, 4.0f);
}

// With a line shape going up at full amount, each target moves from its low end through its
// default value to its high end. Cutoff goes from 300 to 1200 to 4800 (a factor of four each way),
// pitch from 0.25 to 0.5 to 1.0, and gate closed level from 1 to 0.
TEST (EffectiveParameters, MotionTargetsMoveTheirSettingsAlongTheCurve)
{
    Rig rig ([] (long long) { return 0.0f; });
    auto values = everyModuleOn();
    values[motionShape] = (float) vx::motion::shapeLine;
    values[motionDirection] = (float) vx::motion::directionUp;
    values[motionAmount] = 100.0f;

    struct Case
    {
        int target;
        std::function<double (const GestureVoice&)> setting;
        double at0, atHalf, at1;
    };

    const Case cases[] = {
        { vx::motion::targetFilterCutoff, [] (const GestureVoice& v) { return (double) v.filter.cutoff; }, 300.0,
          1200.0, 4800.0 },
        { vx::motion::targetPitch, [] (const GestureVoice& v) { return v.pitch.targetRatio; }, 0.25, 0.5, 1.0 },
        { vx::motion::targetGateDepth, [] (const GestureVoice& v) { return (double) v.gate.closedLevel; }, 1.0, 0.5,
          0.0 },
        { vx::motion::targetCrushMix, [] (const GestureVoice& v) { return (double) v.crush.mix; }, 0.0, 0.5, 1.0 },
        { vx::motion::targetDelayMix, [] (const GestureVoice& v) { return (double) v.delay.level; }, 0.0, 0.175, 0.35 },
        { vx::motion::targetVolume, [] (const GestureVoice& v) { return (double) v.volume; }, 0.0, 0.5, 1.0 },
    };

    for (const auto& c : cases)
    {
        // values is reused and only the target changes, so every other setting is the same for
        // each case.
        values[motionTarget] = (float) c.target;
        rig.trigger (values);

        const double expected[] = { c.at0, c.atHalf, c.at1 };
        const double progress[] = { 0.0, 0.5, 1.0 };

        for (int k = 0; k < 3; ++k)
        {
            rig.voice.applyEffectiveParameters (progress[k]);
            // The tolerance grows with the expected value, so cutoffs in the thousands get a
            // matching relative margin.
            EXPECT_NEAR (c.setting (rig.voice), expected[k], 1.0e-5 * std::max (1.0, expected[k]))
                << "target " << c.target << " progress " << progress[k];
        }
    }
}

TEST (EffectiveParameters, RandomMotionDrawsANewCurveAtEveryTrigger)
{
    Rig rig ([] (long long) { return 0.0f; });
    auto values = plainGesture();
    values[motionTarget] = (float) vx::motion::targetVolume;
    values[motionShape] = (float) vx::motion::shapeRandom;
    values[motionAmount] = 100.0f;

    std::vector<float> curves[2];

    for (auto& curve : curves)
    {
        // Each trigger is expected to pick a new seed, and the volume must follow randomValue for
        // that seed at all 17 progress points.
        rig.trigger (values);

        for (int i = 0; i <= 16; ++i)
        {
            rig.voice.applyEffectiveParameters (i / 16.0);
            curve.push_back (rig.voice.volume);
            EXPECT_EQ (rig.voice.volume, vx::motion::randomValue (i / 16.0, rig.voice.seed));
        }
    }

    // The curves come from two triggers with identical values, so only the seed can make them
    // differ.
    EXPECT_NE (curves[0], curves[1]);
}

// At 0.3 input a block-held value would jump about 0.3 * 256 / 6000 ≈ 0.0128 at each block edge.
// The threshold, 0.3 * 3 / 6000 = 0.00015, is three times the per-sample slope of a full sweep.
TEST (EffectiveParameters, MotionMovedValuesGlideAcrossBlocksInsteadOfStepping)
{
    // A 1/16 Gesture (6000 samples) sweeping its target from 0 to 1 in 256-sample blocks: held for a
    // block, a value would jump by 256 / 6000 at every block edge.
    struct Case
    {
        const char* name;
        int target;
        std::function<void (Values&)> setUp;
    };

    const Case cases[] = {
        { "gate depth", vx::motion::targetGateDepth,
          [] (Values& v)
          {
              v[gateOn] = 1.0f;
              v[gatePattern] = 0.0f;
              v[gateAttack] = v[gateRelease] = 0.0f;
          } },
        { "crush mix", vx::motion::targetCrushMix,
          [] (Values& v)
          {
              v[crushOn] = 1.0f;
              v[crushBits] = 0.0f; // a constant 0.3 crushes to 0
              v[crushRate] = 1.0f;
          } },
        { "volume", vx::motion::targetVolume, [] (Values&) {} },
    };

    for (const auto& c : cases)
    {
        Rig rig ([] (long long) { return 0.3f; }, 256);
        auto values = plainGesture();
        c.setUp (values);
        values[motionTarget] = (float) c.target;
        values[motionAmount] = 100.0f;
        rig.trigger (values, 6000);
        const auto out = rig.run (6000);

        // Sample 100 starts after the stutter fade-in, which would otherwise be the largest step.
        EXPECT_LT (largestStep (out, 100, 6000), 0.3f * 3.0f / 6000.0f) << c.name;
    }
}

// Feedback 0 and a 20 kHz filter make the wet return a constant 0.3 times the delay level once the
// first echo arrives at 1500.
TEST (EffectiveParameters, DelayReturnGlidesWhenTheMotionMovesItsLevel)
{
    Rig rig ([] (long long) { return 0.3f; }, 256);
    auto values = plainGesture();
    values[delayOn] = 1.0f;
    values[delayDivision] = 6.0f; // 1500 samples
    values[delayFeedback] = 0.0f;
    values[delayFilterFreq] = 20000.0f;
    values[motionTarget] = (float) vx::motion::targetDelayMix;
    values[motionAmount] = 100.0f;
    values[motionDirection] = (float) vx::motion::directionDown;
    rig.trigger (values, 6000);
    const auto out = rig.run (6000);

    // After the first echo arrives the return sweeps down smoothly on top of the constant wet signal.
    EXPECT_LT (largestStep (out, 1600, 6000), 0.3f * 0.35f * 3.0f / 6000.0f);
}

TEST (EffectiveParameters, SendTailEndsOnAFadeAndLeavesNothingForTheNextTrigger)
{
    // Constant input into a long-feedback delay: the echoes are still clearly audible when the tail ends.
    bool silent = false;
    Rig rig ([&silent] (long long) { return silent ? 0.0f : 0.5f; });
    auto values = plainGesture();
    values[delayOn] = 1.0f;
    values[delayDivision] = 6.0f;
    // 95 is the highest feedback the limits test lets through, so the echoes are still loud when
    // the tail ends.
    values[delayFeedback] = 95.0f;
    values[delayFilterFreq] = 20000.0f;
    rig.trigger (values);
    rig.run (9600);
    rig.voice.release();
    silent = true;

    std::vector<float> out;

    // Runs 64-sample blocks until the voice reports inactive, stopping after ten seconds so a tail
    // that never ends fails the assertion below.
    while (rig.voice.isActive() && out.size() < 10 * 48000)
    {
        const auto block = rig.run (64);
        out.insert (out.end(), block.begin(), block.end());
    }

    ASSERT_FALSE (rig.voice.isActive());
    const size_t end = out.size();
    // A tail shorter than four seconds would mean the echoes were not still ringing when it ended.
    ASSERT_GE (end, (size_t) (4 * 48000));

    float before = 0.0f, last = 0.0f;

    // Peak level between 200 ms and 100 ms before the end, taken as the loudness just before the
    // fade.
    for (size_t i = end - 9600; i < end - 4800; ++i)
        before = std::max (before, std::abs (out[i]));

    for (size_t i = end - 64; i < end; ++i)
        last = std::max (last, std::abs (out[i]));

    EXPECT_GT (before, 1.0e-3f);
    EXPECT_LT (last, before * 0.05f);
    // Without a fade the last 100 ms would hold a jump to silence close to the full echo level.
    EXPECT_LT (largestStep (out, end - 4800, end), before * 0.1f);

    // The next trigger of the same Gesture on silence hears no old echo.
    rig.trigger (values);
    const auto next = rig.run (24000);

    for (size_t i = 0; i < next.size(); ++i)
        ASSERT_EQ (next[i], 0.0f) << "sample " << i;
}

TEST (EffectiveParameters, ASendLeftOutOfAGestureStartsCleanWhenLatchedAgain)
{
    // The delay rings when a Gesture without it is triggered on the same voice and rings out on its own;
    // the Gesture after that brings the delay back, and nothing of the first Gesture's echoes may return.
    bool silent = false;
    Rig rig ([&silent] (long long) { return silent ? 0.0f : 0.5f; });
    auto withDelay = plainGesture();
    withDelay[delayOn] = 1.0f;
    withDelay[delayDivision] = 4.0f; // 6000 samples
    withDelay[delayFeedback] = 90.0f;
    rig.trigger (withDelay);
    rig.run (9600);
    rig.voice.release();
    rig.run (640);
    // The delay must still be ringing when the next gesture replaces it on the same voice.
    ASSERT_GT (rig.voice.tailSamples, 0);

    rig.trigger (plainGesture());
    rig.run (640);
    rig.voice.release();
    silent = true;
    // 4.1 seconds of silence lets the second gesture's release finish before the delay gesture is
    // triggered again.
    rig.run ((int) (4.1 * rig.voice.sampleRate));

    rig.trigger (withDelay);
    const auto next = rig.run (24000);

    // As in the previous test, exact zeros show no echo of the first gesture's delay comes back.
    for (size_t i = 0; i < next.size(); ++i)
        ASSERT_EQ (next[i], 0.0f) << "sample " << i;
}
