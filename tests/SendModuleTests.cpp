/*
 * Checks the send effects: the delay, the gain that fades a send's tail, and the reverb. Each test
 * fills stereo send buffers with impulses or a constant and passes them to processSend in
 * segments. processSend adds the effect's return into output buffers that start silent or hold a
 * dry level. The test then reads echo positions and levels sample by sample. The delay is set
 * through public fields after prepare; the reverb is set through juce::Reverb parameters and its
 * sendLevel.
 */
#include "engine/modules/DelayModule.h"
#include "engine/modules/ReverbModule.h"
#include "engine/modules/SendTail.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double kRate = 48000.0;
// Signals are fed in segments of this size, so a 12000-sample echo is written and read back across
// about 188 calls, not within one.
constexpr int kBlock = 64;

/** Stereo send and output buffers; the send holds a few impulses, the output starts silent. */
struct SendFixture
{
    explicit SendFixture (int length)
        : sendL ((size_t) length), sendR ((size_t) length), outL ((size_t) length), outR ((size_t) length)
    {
    }

    std::vector<float> sendL, sendR, outL, outR;

    // The full buffers are passed on each call with a start offset, and the last segment is cut
    // short. For example, 3500 samples gives 54 segments of 64 and one of 44.
    void runDelay (DelayModule& delay, int numChannels, float returnGain = 1.0f)
    {
        const float* send[] = { sendL.data(), sendR.data() };
        float* out[] = { outL.data(), outR.data() };
        const int length = (int) sendL.size();

        for (int start = 0; start < length; start += kBlock)
            delay.processSend (send, out, numChannels, start, std::min (kBlock, length - start), returnGain);
    }
};

// Setting filterCoefficient to 1 and level to 0.5 is what lets the tests expect echoes at exactly
// 0.5 times a power of the feedback.
DelayModule makeDelay (int numChannels, int delaySamples, float feedback, bool pingPong)
{
    DelayModule delay;
    delay.prepare (kRate, numChannels);
    delay.delaySamples = delaySamples;
    delay.feedback = feedback;
    delay.filterCoefficient = 1.0f;
    delay.level = 0.5f;
    delay.pingPong = pingPong;
    return delay;
}
} // namespace

// An eighth note at 120 BPM is 0.25 s, which is 12000 samples at 48 kHz. So the impulse at 100
// must come back only at 12100, scaled to 0.5, with the right channel keeping its opposite sign.
TEST (DelayModule, FirstEchoOfAnEighthNoteAt120BpmComesTwelveThousandSamplesLaterAtTheLevel)
{
    auto delay = makeDelay (2, 12000, 0.0f, false);
    SendFixture buffers (30000);
    buffers.sendL[100] = 1.0f;
    buffers.sendR[100] = -1.0f;
    buffers.runDelay (delay, 2);

    for (int i = 0; i < 30000; ++i)
    {
        const float expectedL = i == 12100 ? 0.5f : 0.0f;
        ASSERT_FLOAT_EQ (buffers.outL[(size_t) i], expectedL) << "sample " << i;
        ASSERT_FLOAT_EQ (buffers.outR[(size_t) i], -expectedL) << "sample " << i;
    }
}

TEST (DelayModule, PingPongAlternatesSidesAndPlainFeedbackStaysOnItsSide)
{
    struct Case
    {
        bool pingPong;
        float left[3], right[3];
    };

    // Echoes 1, 2 and 3 of a left impulse, at level 0.5 and feedback 0.5.
    const Case cases[] = { { true, { 0.5f, 0.0f, 0.125f }, { 0.0f, 0.25f, 0.0f } },
                           { false, { 0.5f, 0.25f, 0.125f }, { 0.0f, 0.0f, 0.0f } } };

    // With ping-pong, each pass through the feedback crosses sides: 0.5 on the left, then 0.5·0.5
    // = 0.25 on the right, then 0.125 on the left. Without ping-pong, all three echoes stay on the
    // left.
    for (const auto& c : cases)
    {
        auto delay = makeDelay (2, 1000, 0.5f, c.pingPong);
        SendFixture buffers (3500);
        buffers.sendL[0] = 1.0f;
        buffers.runDelay (delay, 2);

        for (int echo = 0; echo < 3; ++echo)
        {
            const auto at = (size_t) (1000 * (echo + 1));
            EXPECT_FLOAT_EQ (buffers.outL[at], c.left[echo]) << "ping-pong " << c.pingPong << " echo " << echo + 1;
            EXPECT_FLOAT_EQ (buffers.outR[at], c.right[echo]) << "ping-pong " << c.pingPong << " echo " << echo + 1;
        }
    }
}

// Ping-pong is on, yet with one channel the feedback can only return to that channel. The echoes
// therefore halve in place at 500, 1000 and 1500.
TEST (DelayModule, MonoBusFeedsItsOnlyChannelBack)
{
    auto delay = makeDelay (1, 500, 0.5f, true);
    SendFixture buffers (1600);
    buffers.sendL[0] = 1.0f;
    buffers.runDelay (delay, 1);

    EXPECT_FLOAT_EQ (buffers.outL[500], 0.5f);
    EXPECT_FLOAT_EQ (buffers.outL[1000], 0.25f);
    EXPECT_FLOAT_EQ (buffers.outL[1500], 0.125f);
}

// A 10 s delay asks for 480000 samples, but the line holds 192000. The single echo lands at line −
// 1 = 191999, which the buffer of line + 10 samples covers.
TEST (DelayModule, DelayLongerThanTheLineIsLimitedToTheLine)
{
    auto delay = makeDelay (2, 10 * 48000, 0.0f, false);
    const int line = delay.lineLength;
    ASSERT_EQ (line, 4 * 48000);

    SendFixture buffers (line + 10);
    buffers.sendL[0] = 1.0f;
    buffers.runDelay (delay, 2);

    EXPECT_FLOAT_EQ (buffers.outL[(size_t) line - 1], 0.5f);
}

// The first run stops at 500 samples, before the echo at 1000 has come out. Only reset can stop
// it, and the 0.9 feedback repeats from showing up in the silent second run.
TEST (DelayModule, ResetForgetsEarlierEchoes)
{
    auto delay = makeDelay (2, 1000, 0.9f, false);
    SendFixture first (500);
    first.sendL[0] = 1.0f;
    first.runDelay (delay, 2);

    delay.reset();

    SendFixture second (5000);
    second.runDelay (delay, 2);

    for (auto sample : second.outL)
        ASSERT_EQ (sample, 0.0f);
}

// With a one-sample delay and a constant send of 1, the output equals level times return gain.
// Ramping 0.5 → 1 against 1 → 0.5 gives 0.5 at both ends. At the middle it gives 0.75·0.75 ≈
// 0.5625, hence the check above 0.55.
TEST (DelayModule, LevelAndReturnGainGlideAcrossASegmentInsteadOfStepping)
{
    auto delay = makeDelay (1, 1, 0.0f, false);
    std::vector<float> send (200, 1.0f), out (200, 0.0f);
    const float* sendPtr[] = { send.data() };
    float* outPtr[] = { out.data() };

    delay.processSend (sendPtr, outPtr, 1, 0, 100); // settles at level 0.5
    delay.level = 1.0f;
    delay.processSend (sendPtr, outPtr, 1, 100, 100, 0.5f);

    EXPECT_FLOAT_EQ (out[99], 0.5f);
    // Level 0.5 -> 1 and return gain 1 -> 0.5 across the segment: their product rises and falls smoothly.
    for (int i = 101; i < 200; ++i)
        EXPECT_NEAR (out[(size_t) i], out[(size_t) i - 1], 0.02f) << "sample " << i;

    EXPECT_FLOAT_EQ (out[199], 0.5f);
    EXPECT_GT (out[150], 0.55f);
}

// At 48 kHz, 50 ms is 2400 samples. Anything left at or above that plays at full gain, half of it
// (1200) gives 0.5, and zero or a negative count gives silence.
TEST (SendTail, ReturnGainFallsOverTheLastFiftyMilliseconds)
{
    EXPECT_FLOAT_EQ (vx::sends::tailReturnGain (192000, kRate), 1.0f);
    EXPECT_FLOAT_EQ (vx::sends::tailReturnGain (2400, kRate), 1.0f);
    EXPECT_FLOAT_EQ (vx::sends::tailReturnGain (1200, kRate), 0.5f);
    EXPECT_FLOAT_EQ (vx::sends::tailReturnGain (0, kRate), 0.0f);
    EXPECT_FLOAT_EQ (vx::sends::tailReturnGain (-64, kRate), 0.0f);
}

namespace
{
// The scratch buffers only need kBlock samples because no segment passed to processSend is longer.
void runReverb (ReverbModule& reverb, SendFixture& buffers, int numChannels)
{
    std::vector<float> scratchL (kBlock), scratchR (kBlock);
    const float* send[] = { buffers.sendL.data(), buffers.sendR.data() };
    float* out[] = { buffers.outL.data(), buffers.outR.data() };
    const int length = (int) buffers.sendL.size();

    for (int start = 0; start < length; start += kBlock)
        reverb.processSend (send, out, numChannels, start, std::min (kBlock, length - start), scratchL.data(),
                            scratchR.data());
}

float peak (const std::vector<float>& v, size_t from, size_t to)
{
    float p = 0.0f;

    for (size_t i = from; i < to; ++i)
        p = std::max (p, std::abs (v[i]));

    return p;
}

// The wet level is 1 and the dry level 0, so juce::Reverb passes only the reverberation, which
// sendLevel then scales before it is added.
ReverbModule& configure (ReverbModule& reverb, float sendLevel)
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.5f;
    parameters.damping = 0.5f;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    reverb.reverb.setParameters (parameters);
    reverb.sendLevel = sendLevel;
    return reverb;
}
} // namespace

// The left output starts at 0.25, so a peak above 0.26 shows the reverb was added to what was
// there. On the right, only the 12000–24000 span is checked, to show the tail still rings after a
// quarter second.
TEST (ReverbModule, AddsItsReturnScaledBySendLevelAndResetSilencesIt)
{
    ReverbModule reverb;
    reverb.prepare (kRate, 2);
    configure (reverb, 1.0f);

    SendFixture buffers (24000);
    buffers.sendL[0] = buffers.sendR[0] = 1.0f;
    buffers.outL.assign (buffers.outL.size(), 0.25f);
    runReverb (reverb, buffers, 2);

    // The dry output is kept and the reverberation is added to it.
    EXPECT_GT (peak (buffers.outL, 0, 24000), 0.26f);
    EXPECT_GT (peak (buffers.outR, 12000, 24000), 0.0f);

    reverb.reset();
    SendFixture after (24000);
    runReverb (reverb, after, 2);
    EXPECT_EQ (peak (after.outL, 0, 24000), 0.0f);
    EXPECT_EQ (peak (after.outR, 0, 24000), 0.0f);
}

// A send level of 0 must give exact zeros. A one-channel run must leave the right output at the
// zeros it started with.
TEST (ReverbModule, SendLevelZeroReturnsNothingAndMonoTouchesOneChannel)
{
    ReverbModule reverb;
    reverb.prepare (kRate, 2);
    configure (reverb, 0.0f);

    SendFixture silent (4800);
    silent.sendL[0] = 1.0f;
    runReverb (reverb, silent, 2);
    EXPECT_EQ (peak (silent.outL, 0, 4800), 0.0f);

    reverb.reset();
    configure (reverb, 1.0f);
    SendFixture mono (9600);
    mono.sendL[0] = 1.0f;
    runReverb (reverb, mono, 1);
    EXPECT_GT (peak (mono.outL, 0, 9600), 0.0f);
    EXPECT_EQ (peak (mono.outR, 0, 9600), 0.0f);
}
