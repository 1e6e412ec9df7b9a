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
constexpr int kBlock = 256;

Values defaultGesture()
{
    Values values = vx::fields::defaultValues();

    return values;
}

/** Every module off: the voice's wet signal is its dry input. */
Values plainGesture()
{
    auto values = defaultGesture();
    values[stutterOn] = 0.0f;
    return values;
}

/** A voice at 120 BPM and 48 kHz whose input is a function of the absolute sample index (the right
    channel at half the level), written
    into the capture ring block by block before the voice runs, as the processor does. */
struct VoiceRig
{
    explicit VoiceRig (std::function<float (long long)> inputSignal, int channels = 2)
        : input (std::move (inputSignal)), numChannels (channels)
    {
        clock.prepare (kRate);
        ring.prepare (channels, (int) (12 * kRate));
        voice.prepare (kRate, kBlock, channels, &ring);
    }

    /** Feeds n samples; the returned output holds, per channel, what the voice left in the block
        that entered holding the input. */
    std::vector<std::vector<float>> run (int n)
    {
        std::vector<std::vector<float>> result ((size_t) numChannels);

        for (int done = 0; done < n; done += kBlock)
        {
            const auto len = std::min (kBlock, n - done);
            std::vector<float> dry[2], out[2];

            for (int c = 0; c < numChannels; ++c)
            {
                dry[c].resize (kBlock);

                for (int i = 0; i < len; ++i)
                    dry[c][(size_t) i] = (c == 0 ? 1.0f : 0.5f) * input (now + i);

                out[c] = dry[c];
            }

            const float* dryPtrs[] = { dry[0].data(), numChannels > 1 ? dry[1].data() : nullptr };
            float* outPtrs[] = { out[0].data(), numChannels > 1 ? out[1].data() : nullptr };
            ring.write (dryPtrs, numChannels, len);
            voice.process (outPtrs, dryPtrs, numChannels, 0, len);

            for (int c = 0; c < numChannels; ++c)
                result[(size_t) c].insert (result[(size_t) c].end(), out[c].begin(), out[c].begin() + len);

            now += len;
        }

        return result;
    }

    void trigger (const Values& values, long long lengthSamples = -1)
    {
        voice.trigger (values, clock, lengthSamples, 96000, 1.0f);
    }

    std::function<float (long long)> input;
    int numChannels;
    long long now = 0;
    TempoClock clock;
    CircularBuffer ring;
    GestureVoice voice;
};
} // namespace

TEST (GestureVoice, FadeStepFollowsStutterSmoothingWithinItsClamps)
{
    struct Case
    {
        float smoothingMs;
        int fadeSamples;
    };

    for (const auto c :
         { Case { 8.0f, 384 }, Case { 0.5f, 48 }, Case { 1.0f, 48 }, Case { 50.0f, 2400 }, Case { 80.0f, 2400 } })
    {
        VoiceRig rig ([] (long long) { return 0.5f; });
        auto values = plainGesture();
        values[stutterSmoothing] = c.smoothingMs;
        rig.trigger (values);

        EXPECT_FLOAT_EQ (rig.voice.fadeStep, 1.0f / (float) c.fadeSamples) << c.smoothingMs << " ms";
    }
}

TEST (GestureVoice, FadesInFromTheTriggerAndBackToTheInputAfterRelease)
{
    // The output entering the voice is the input; the wet signal differs from it (the stutter
    // replays older input), so each fade is visible as a move between the two.
    VoiceRig rig ([] (long long i) { return i < 48000 ? 0.25f : 0.75f; });
    rig.run (48000);

    auto values = defaultGesture(); // stutter 1/8: replays the 0.25 passage
    rig.trigger (values);
    auto in = rig.run (1024);

    EXPECT_GT (in[0][0], 0.74f); // first sample: barely faded in
    EXPECT_LT (in[0][200], 0.70f); // half way: a blend
    EXPECT_GT (in[0][200], 0.30f);
    EXPECT_NEAR (in[0][384], 0.25f, 1.0e-6f); // fully the loop after 8 ms
    EXPECT_NEAR (in[1][500], 0.125f, 1.0e-6f); // on both channels

    rig.voice.release();
    auto out = rig.run (1024);
    EXPECT_LT (out[0][0], 0.27f);
    EXPECT_NEAR (out[0][385], 0.75f, 1.0e-6f); // back to the input 8 ms after the release
    EXPECT_FALSE (rig.voice.isActive());
    EXPECT_FALSE (rig.voice.stutter.isActive());
}

TEST (GestureVoice, FadeInFollowsAQuarterSine)
{
    VoiceRig rig ([] (long long) { return 1.0f; });
    rig.trigger (plainGesture());

    // With silence entering the voice the output is the fade-in gain times the wet signal.
    std::vector<float> dry (kBlock, 1.0f), left (kBlock, 0.0f), right (kBlock, 0.0f);
    const float* dryPtrs[] = { dry.data(), dry.data() };
    float* outPtrs[] = { left.data(), right.data() };
    rig.voice.process (outPtrs, dryPtrs, 2, 0, 200);

    for (int j : { 0, 100, 199 })
    {
        const auto fade = (float) (j + 1) / 384.0f;
        EXPECT_NEAR (left[(size_t) j], std::sin (fade * 1.5707963f), 1.0e-4f);
        EXPECT_EQ (left[(size_t) j], right[(size_t) j]);
    }
}

TEST (GestureVoice, StutterLoopRepeatsTheNewestEighthOnTheGrid)
{
    // A ramp input identifies every sample; 1/8 at 120 BPM and 48 kHz is 12000 samples.
    VoiceRig rig ([] (long long i) { return (float) i * 1.0e-6f; });
    rig.run (100000);
    rig.trigger (defaultGesture());
    auto out = rig.run (5 * 12000);

    for (int pass = 1; pass < 5; ++pass)
        for (int i : { 1000, 5000, 11000 })
            EXPECT_FLOAT_EQ (out[0][(size_t) (pass * 12000 + i)], out[0][(size_t) i]) << "pass " << pass;

    EXPECT_FLOAT_EQ (out[0][1000], (float) (100000 - 12000 + 1000) * 1.0e-6f);
}

TEST (GestureVoice, ProgressCountsAgainstTheLengthOrOneBar)
{
    VoiceRig rig ([] (long long) { return 0.1f; });
    rig.trigger (plainGesture(), 24000); // "1/4" at 120 BPM and 48 kHz
    rig.run (12000);
    rig.run (1); // the segment starting at 12000 publishes its start
    EXPECT_FLOAT_EQ (rig.voice.publishedProgress.load(), 0.5f);

    rig.trigger (plainGesture(), -1); // "Hold": measured against one bar, then stays at 1
    rig.run (96000 + 5000);
    rig.run (1);
    EXPECT_FLOAT_EQ (rig.voice.publishedProgress.load(), 1.0f);

    rig.voice.release();
    rig.run (1);
    EXPECT_FLOAT_EQ (rig.voice.publishedProgress.load(), 0.0f);
}

TEST (GestureVoice, ReverbTailRingsForFourSecondsAfterTheFadeOut)
{
    VoiceRig rig ([] (long long i) { return i < 2000 ? std::sin ((float) i * 0.05f) : 0.0f; });
    auto values = plainGesture();
    values[reverbOn] = 1.0f;
    rig.trigger (values);
    rig.run (2048);
    rig.voice.release();
    auto justAfter = rig.run (4096);

    EXPECT_TRUE (rig.voice.isActive());
    float tail = 0.0f;

    for (int i = 1000; i < 4096; ++i)
        tail = std::max (tail, std::abs (justAfter[0][(size_t) i]));

    EXPECT_GT (tail, 1.0e-4f); // the input is silent now; this is the reverb ringing

    rig.run (4 * 48000 - 4096 - 1000);
    EXPECT_TRUE (rig.voice.isActive());
    rig.run (2000);
    EXPECT_FALSE (rig.voice.isActive());
    EXPECT_EQ (rig.voice.tailSamples, 0);
}

TEST (GestureVoice, ModuleSwitchesLatchAtTriggerWhileOtherFieldsFollowLive)
{
    VoiceRig rig ([] (long long) { return 0.1f; });
    rig.trigger (plainGesture());

    auto edited = plainGesture();
    edited[filterOn] = 1.0f;
    edited[filterCutoff] = 300.0f;
    edited[driveOn] = 1.0f;
    rig.voice.refreshLiveParameters (edited);

    EXPECT_FALSE (rig.voice.moduleOn[GestureVoice::filterModule]);
    EXPECT_FALSE (rig.voice.moduleOn[GestureVoice::driveModule]);
    EXPECT_EQ (rig.voice.params[filterOn], 0.0f);
    EXPECT_EQ (rig.voice.params[filterCutoff], 300.0f);

    rig.trigger (edited);
    EXPECT_TRUE (rig.voice.moduleOn[GestureVoice::filterModule]);
    EXPECT_TRUE (rig.voice.moduleOn[GestureVoice::driveModule]);
}

TEST (GestureVoice, LiveLoopFollowsOnlyWhileGatedOn)
{
    VoiceRig rig ([] (long long i) { return (float) (i % 100); });
    rig.run (100000);
    rig.trigger (defaultGesture());
    EXPECT_EQ (rig.voice.stutter.getLoopLength(), 12000);

    rig.voice.setLiveStutterLoop (6000);
    EXPECT_EQ (rig.voice.stutter.getLoopLength(), 6000);

    rig.voice.release();
    rig.voice.setLiveStutterLoop (3000);
    EXPECT_EQ (rig.voice.stutter.getLoopLength(), 6000);
}

TEST (GestureVoice, MonoBusUsesOneWorkChannel)
{
    VoiceRig rig ([] (long long i) { return (float) (i % 7) * 0.1f; }, 1);
    rig.run (30000);
    rig.trigger (defaultGesture());
    auto out = rig.run (13000);
    EXPECT_FLOAT_EQ (out[0][12500], out[0][500]);
}

TEST (GestureVoice, ResetSilencesAtOnce)
{
    VoiceRig rig ([] (long long) { return 0.3f; });
    auto values = defaultGesture();
    values[delayOn] = 1.0f;
    rig.run (20000);
    rig.trigger (values);
    rig.run (1000);
    ASSERT_TRUE (rig.voice.isActive());

    rig.voice.reset();
    EXPECT_FALSE (rig.voice.isActive());
    EXPECT_EQ (rig.voice.publishedProgress.load(), 0.0f);

    auto out = rig.run (64);
    EXPECT_EQ (out[0][10], 0.3f);
}

TEST (GestureVoice, ALoopAsLongAsTheBarStillKeepsItsPeriod)
{
    // "1/1" in 4/4 is the whole bar: the fragment carries the seam's lead-in beyond it.
    VoiceRig rig ([] (long long i) { return std::sin ((float) (i % 100000) * 0.01f); });
    rig.run (200000);
    auto values = defaultGesture();
    values[stutterDivision] = 0.0f;
    rig.trigger (values);
    EXPECT_EQ (rig.voice.stutter.getLoopLength(), 96000);
    EXPECT_GT (rig.voice.stutter.getFragmentLength(), 96000);

    const auto out = rig.run (3 * 96000);

    for (int i = 500; i < 96000; i += 61)
        ASSERT_EQ (out[0][(size_t) (i + 2 * 96000)], out[0][(size_t) i]) << i;
}
