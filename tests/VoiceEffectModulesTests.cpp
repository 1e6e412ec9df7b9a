#include "engine/GestureVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// Each of the divide, pitch, filter, flanger and drive modules alone in a playing Gesture (stutter off):
// the voice must set them up from the Gesture's values so that they do what they promise.

namespace
{
using Values = GestureVoice::Values;
using namespace vx::fields;

constexpr double kRate = 48000.0;
constexpr int kBlock = 128;
constexpr double kPi = 3.14159265358979323846;

/** The default Gesture with every module off but the given one. */
Values onlyModule (int onField)
{
    Values values = vx::fields::defaultValues();

    for (const auto field : GestureVoice::kOnSwitchFields)
        values[(size_t) field] = 0.0f;

    values[(size_t) onField] = 1.0f;
    values[motionTarget] = 0.0f;
    values[macroDestroy] = 0.0f;
    values[macroMovement] = 50.0f;
    values[stutterSmoothing] = 1.0f; // fades in within 48 samples
    return values;
}

/** A stereo voice at 120 BPM and 48 kHz fed by a function of the absolute sample index (the same on
    both channels), captured into the ring block by block as the processor does. */
struct Rig
{
    explicit Rig (std::function<float (long long)> inputSignal) : input (std::move (inputSignal))
    {
        clock.prepare (kRate);
        ring.prepare (2, (int) (12 * kRate));
        voice.prepare (kRate, kBlock, 2, &ring);
    }

    /** The voice's output for the next n samples (channel 0, then channel 1). */
    std::array<std::vector<float>, 2> run (int n)
    {
        std::array<std::vector<float>, 2> result;

        for (int done = 0; done < n; done += kBlock)
        {
            const auto len = std::min (kBlock, n - done);
            std::vector<float> dry ((size_t) kBlock);

            for (int i = 0; i < len; ++i)
                dry[(size_t) i] = input (now + i);

            std::vector<float> left = dry, right = dry;
            const float* dryPtrs[] = { dry.data(), dry.data() };
            float* outPtrs[] = { left.data(), right.data() };
            ring.write (dryPtrs, 2, len);
            voice.process (outPtrs, dryPtrs, 2, 0, len);
            result[0].insert (result[0].end(), left.begin(), left.begin() + len);
            result[1].insert (result[1].end(), right.begin(), right.begin() + len);
            now += len;
        }

        return result;
    }

    void trigger (const Values& values) { voice.trigger (values, clock, -1, 96000, 1.0f); }

    std::function<float (long long)> input;
    long long now = 0;
    TempoClock clock;
    CircularBuffer ring;
    GestureVoice voice;
};

std::function<float (long long)> sine (double frequency, float level = 0.5f)
{
    return [frequency, level] (long long n)
    { return level * (float) std::sin (2.0 * kPi * frequency * (double) n / kRate); };
}

double level (const std::vector<float>& signal, size_t from, size_t count)
{
    double sum = 0.0;

    for (size_t i = from; i < from + count; ++i)
        sum += (double) signal[i] * (double) signal[i];

    return std::sqrt (2.0 * sum / (double) count);
}

double risingCrossingsPerSecond (const std::vector<float>& signal, size_t from)
{
    size_t first = 0, last = 0;
    int crossings = 0;

    for (size_t i = from + 1; i < signal.size(); ++i)
    {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            first = crossings == 0 ? i : first;
            last = i;
            ++crossings;
        }
    }

    return crossings > 1 ? (double) (crossings - 1) * kRate / (double) (last - first) : 0.0;
}
} // namespace

TEST (VoiceEffectModules, FilterAloneHalvesAToneAtItsCutoff)
{
    struct Case
    {
        float type, frequency;
        double gainLow, gainHigh;
    };

    // Resonance 0: -6 dB at the cutoff for every type; far outside the pass band almost nothing.
    const Case cases[] = { { 0.0f, 1000.0f, 0.49, 0.51 },
                           { 1.0f, 1000.0f, 0.49, 0.51 },
                           { 2.0f, 1000.0f, 0.49, 0.51 },
                           { 0.0f, 12000.0f, 0.0, 0.02 },
                           { 1.0f, 60.0f, 0.0, 0.02 } };

    for (const auto& c : cases)
    {
        Rig rig (sine (c.frequency));
        auto values = onlyModule (filterOn);
        values[filterType] = c.type;
        values[filterCutoff] = 1000.0f;
        values[filterResonance] = 0.0f;
        values[filterMod] = 0.0f;
        rig.trigger (values);
        const auto out = rig.run (24000);

        const auto gain = level (out[0], 19200, 4800) / 0.5;
        EXPECT_GE (gain, c.gainLow) << c.type << " " << c.frequency;
        EXPECT_LE (gain, c.gainHigh) << c.type << " " << c.frequency;
    }
}

TEST (VoiceEffectModules, PitchAloneShiftsAToneByItsSemitones)
{
    for (const float semitones : { 12.0f, -12.0f, 7.0f })
    {
        Rig rig (sine (400.0));
        auto values = onlyModule (pitchOn);
        values[pitchSemitones] = semitones;
        values[pitchGlide] = 5.0f;
        rig.trigger (values);
        const auto out = rig.run (48000);

        const double expected = 400.0 * std::pow (2.0, semitones / 12.0);
        EXPECT_NEAR (risingCrossingsPerSecond (out[0], 9600), expected, expected * 0.005) << semitones;
        EXPECT_NEAR (rig.voice.pitch.ratio, std::pow (2.0, semitones / 12.0), 1.0e-6);
    }
}

TEST (VoiceEffectModules, FlangerAloneEchoesAnImpulseAtItsCentreDelay)
{
    // Depth 6 ms: the tap rests at 290 samples while the 0.02 Hz sweep has barely moved; the right
    // channel's sweep, a quarter turn ahead, sits at the far end, 578 samples.
    Rig rig ([] (long long n) { return n == 2000 ? 1.0f : 0.0f; });
    auto values = onlyModule (flangerOn);
    values[flangerRate] = 0.02f;
    values[flangerDepth] = 6.0f;
    values[flangerFeedback] = 0.0f;
    values[flangerMix] = 100.0f;
    values[flangerStereo] = 1.0f;
    rig.trigger (values);
    const auto out = rig.run (4000);

    const auto peakAt = [] (const std::vector<float>& signal)
    {
        size_t best = 0;

        for (size_t i = 0; i < signal.size(); ++i)
            best = std::abs (signal[i]) > std::abs (signal[best]) ? i : best;

        return best;
    };

    EXPECT_NEAR ((double) peakAt (out[0]), 2000.0 + 291.0, 1.0);
    EXPECT_NEAR ((double) peakAt (out[1]), 2000.0 + 578.0, 1.0);
    EXPECT_NEAR (out[0][2000], 0.0f, 1.0e-6f); // mix 100: no dry part
}

TEST (VoiceEffectModules, DriveAloneSaturatesWithItsMakeUpGain)
{
    Rig rig ([] (long long) { return 0.1f; });
    auto values = onlyModule (driveOn);
    values[driveAmount] = 35.0f;
    values[driveTone] = 100.0f;
    values[driveMix] = 100.0f;
    rig.trigger (values);
    const auto out = rig.run (4800);

    EXPECT_NEAR (out[0].back(), std::tanh (0.1f * 5.7775f) * 0.35325f, 1.0e-4f);
    EXPECT_NEAR (out[1].back(), out[0].back(), 1.0e-7f);
}

TEST (VoiceEffectModules, DivideAloneReplaysTheLastBarAtDoubleSpeedOnTheBarGrid)
{
    // A slow ramp names each captured sample; "x2" over one bar replays the newest 96000 samples twice as
    // fast, and every pass lasts exactly 48000 samples.
    const auto ramp = [] (long long n) { return (float) (n % 200000) * 1.0e-5f; };
    Rig rig (ramp);
    rig.run (150016);

    auto values = onlyModule (divideOn);
    values[divideFactor] = 2.0f; // "x2"
    values[divideBars] = 0.0f; // one bar
    values[divideSmoothing] = 15.0f;
    const long long triggerAt = rig.now;
    rig.trigger (values);
    const auto out = rig.run (4 * 48000);

    EXPECT_EQ (rig.voice.divide.fragmentLength, 96000);
    EXPECT_EQ (rig.voice.divide.crossfade, 720);

    for (size_t i = 100; i < 40000; i += 997)
        EXPECT_NEAR (out[0][i], ramp (triggerAt - 96000 + 2 * (long long) i), 1.0e-5f) << i;

    for (size_t i = 100; i < 48000; i += 331)
        ASSERT_NEAR (out[0][i + 2 * 48000], out[0][i], 1.0e-6f) << i;
}

TEST (VoiceEffectModules, AGestureStartedFromSilenceHearsNothingOfAnEarlierOne)
{
    // A Gesture plays loud input, is released and fades out; the next one starts on the same voice over
    // silence. Neither the flanger's line nor a value either crusher still holds may bring back any of
    // the earlier Gesture: silence in, silence out.
    struct Case
    {
        const char* name;
        std::function<void (Values&)> configure;
    };

    const Case cases[] = {
        { "flanger",
          [] (Values& v)
          {
              v = onlyModule (flangerOn);
              v[flangerDepth] = 15.0f;
              v[flangerFeedback] = 60.0f;
              v[flangerMix] = 100.0f;
          } },
        { "crush",
          [] (Values& v)
          {
              v = onlyModule (crushOn);
              v[crushBits] = 8.0f;
              v[crushRate] = 50.0f;
              v[crushMix] = 100.0f;
          } },
        { "destroy crusher",
          [] (Values& v)
          {
              v = onlyModule (crushOn);
              v[crushMix] = 0.0f;
              v[macroDestroy] = 100.0f;
          } },
    };

    constexpr long long releaseAt = 4810;
    constexpr long long loudUntil = releaseAt + 1000; // through the fade-out

    for (const auto& c : cases)
    {
        Rig rig ([] (long long n)
                 { return n < loudUntil ? 0.5f + 0.1f * (float) std::sin ((double) n * 0.05) : 0.0f; });
        Values values {};
        c.configure (values);

        rig.trigger (values);
        rig.run ((int) releaseAt);
        rig.voice.release();
        rig.run (2000);
        ASSERT_FALSE (rig.voice.isActive()) << c.name;

        rig.trigger (values);
        const auto out = rig.run (4000);

        for (size_t i = 0; i < out[0].size(); ++i)
        {
            ASSERT_EQ (out[0][i], 0.0f) << c.name << " at " << i;
            ASSERT_EQ (out[1][i], 0.0f) << c.name << " at " << i;
        }
    }
}
