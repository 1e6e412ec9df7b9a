#include "engine/modules/StutterModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

/** A capture ring whose sample at absolute index i holds the value i (exact in float below 2^24),
    so every output sample names the input sample it came from. */
struct RampCapture
{
    explicit RampCapture (int samplesWritten, int channels = 2, int capacity = 12 * 48000)
    {
        ring.prepare (channels, capacity);
        std::vector<float> left (1024), right (1024);
        int written = 0;

        while (written < samplesWritten)
        {
            const auto n = std::min (1024, samplesWritten - written);

            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = (float) (written + i);
                right[(size_t) i] = -(float) (written + i);
            }

            const float* source[] = { left.data(), right.data() };
            ring.write (source, 2, n);
            written += n;
        }
    }

    CircularBuffer ring;
};

struct Output
{
    explicit Output (int numSamples) : left ((size_t) numSamples), right ((size_t) numSamples) {}

    /** Runs the module over the whole output in blocks, as a voice would. */
    void render (StutterModule& stutter, int blockSize)
    {
        float* channels[] = { left.data(), right.data() };

        for (int start = 0; start < (int) left.size(); start += blockSize)
            stutter.process (channels, 2, start, std::min (blockSize, (int) left.size() - start));
    }

    std::vector<float> left, right;
};

StutterModule preparedStutter (int channels = 2)
{
    StutterModule stutter;
    stutter.prepare (kRate, channels, 12 * 48000 + 1);
    return stutter;
}
} // namespace

TEST (StutterModule, FragmentLoopAndCrossfadeLengths)
{
    struct Case
    {
        int written, captureSamples, loopSamples;
        float smoothingMs;
        int fragment, loop, crossfade;
    };

    const Case cases[] = {
        { 200000, 96000, 6000, 8.0f, 96000, 6000, 384 }, // 1/16 at 120 BPM, fragment one bar
        { 1000, 96000, 6000, 8.0f, 1000, 1000, 250 }, // little captured: all of it
        { 200000, 96000, 10, 8.0f, 96000, 32, 8 }, // shortest loop is 32 samples
        { 20, 96000, 6000, 8.0f, 20, 20, 5 }, // unless the whole fragment is shorter
        { 200000, 96000, 6000, 0.5f, 96000, 6000, 48 }, // below 1 ms counts as 1 ms
        { 200000, 96000, 20000, 80.0f, 96000, 20000, 2400 }, // above 50 ms counts as 50 ms
        { 700000, 96000, 200000, 8.0f, 200000, 200000, 384 }, // a loop longer than a bar is kept whole
    };

    for (const auto& c : cases)
    {
        RampCapture capture (c.written);
        auto stutter = preparedStutter();
        stutter.trigger (capture.ring, c.captureSamples, c.loopSamples, c.smoothingMs, false);

        SCOPED_TRACE (testing::Message() << "written " << c.written << " loop " << c.loopSamples);
        EXPECT_TRUE (stutter.isActive());
        EXPECT_EQ (stutter.getFragmentLength(), c.fragment);
        EXPECT_EQ (stutter.getLoopLength(), c.loop);
        EXPECT_EQ (stutter.getCrossfade(), c.crossfade);
    }
}

TEST (StutterModule, EmptyRingLeavesSignalUntouched)
{
    CircularBuffer ring;
    ring.prepare (2, 1000);
    auto stutter = preparedStutter();
    stutter.trigger (ring, 96000, 6000, 8.0f, false);
    EXPECT_FALSE (stutter.isActive());

    Output out (64);
    std::fill (out.left.begin(), out.left.end(), 0.25f);
    out.render (stutter, 64);
    EXPECT_EQ (out.left[10], 0.25f);
}

TEST (StutterModule, ForwardLoopPlaysNewestInputThenBlendsIntoWhatLedUpToIt)
{
    const int written = 200000, L = 6000, X = 384;
    RampCapture capture (written);
    auto stutter = preparedStutter();
    stutter.trigger (capture.ring, 96000, L, 8.0f, false);

    Output out (2 * L);
    out.render (stutter, 64);

    const auto loopStart = (float) (written - L);

    // Before the seam: the newest L samples, oldest first, on both channels.
    EXPECT_EQ (out.left[0], loopStart);
    EXPECT_EQ (out.left[(size_t) (L - X - 1)], loopStart + (float) (L - X - 1));
    EXPECT_EQ (out.right[0], -loopStart);

    // Seam: the tail fades out while the input just before the loop start fades in.
    for (int t : { 0, 100, X - 1 })
    {
        const auto angle = (float) t / (float) X * 1.5707963f;
        const auto expected = (loopStart + (float) (L - X + t)) * std::cos (angle)
                              + std::sin (angle) * (loopStart - (float) X + (float) t);
        EXPECT_NEAR (out.left[(size_t) (L - X + t)], expected, std::abs (expected) * 1.0e-5f);
    }

    // The wrap lands on the loop start, which continues the input the seam ended on.
    EXPECT_EQ (out.left[(size_t) L], loopStart);
}

TEST (StutterModule, LoopPeriodStaysExactOverManyPasses)
{
    // 1/64 at 120 BPM and 48 kHz with 50 ms smoothing: the crossfade is a quarter of the loop.
    for (bool reversed : { false, true })
    {
        const int L = 1500, passes = 100;
        RampCapture capture (300000);
        auto stutter = preparedStutter();
        stutter.trigger (capture.ring, 96000, L, 50.0f, reversed);
        ASSERT_EQ (stutter.getCrossfade(), 375);

        Output out (L * passes);
        out.render (stutter, 61);

        // Backwards, the first pass has no previous pass to blend from; compare from the second.
        const int firstCompared = reversed ? L : 0;
        int mismatches = 0;

        for (int i = firstCompared; i < L * (passes - 1); ++i)
            if (out.left[(size_t) i] != out.left[(size_t) (i + L)])
                ++mismatches;

        EXPECT_EQ (mismatches, 0) << (reversed ? "reverse" : "forward");
        EXPECT_EQ (stutter.getPosition(), 0.0);
    }
}

TEST (StutterModule, ReversePlaysNewestSampleFirstAndBlendsAtThePassStart)
{
    const int written = 200000, L = 6000, X = 384;
    RampCapture capture (written);
    auto stutter = preparedStutter();
    stutter.trigger (capture.ring, 96000, L, 8.0f, true);

    Output out (L + X);
    out.render (stutter, 128);

    const auto newest = (float) (written - 1);
    EXPECT_EQ (out.left[0], newest);
    EXPECT_EQ (out.left[1], newest - 1.0f);
    EXPECT_EQ (out.left[(size_t) (L - 1)], (float) (written - L)); // oldest loop sample ends the pass

    // The second pass starts by carrying on into the older input while the newest end fades in.
    EXPECT_EQ (out.left[(size_t) L], (float) (written - L - 1));

    for (int p : { 1, 200, X - 1 })
    {
        const auto angle = (float) p / (float) X * 1.5707963f;
        const auto expected =
            (newest - (float) p) * std::sin (angle) + std::cos (angle) * (float) (written - L - 1 - p);
        EXPECT_NEAR (out.left[(size_t) (L + p)], expected, expected * 1.0e-5f);
    }

    EXPECT_EQ (stutter.readFragmentSample (0, 0.0), out.left[(size_t) L]);
}

TEST (StutterModule, WithoutOlderInputTheSeamBlendsTheLoopHead)
{
    // Only 1000 samples exist: the loop is the whole fragment, so later passes start after the
    // crossfade (their head was heard inside the seam).
    RampCapture capture (1000);
    auto stutter = preparedStutter();
    stutter.trigger (capture.ring, 96000, 6000, 8.0f, false);
    ASSERT_EQ (stutter.getLoopLength(), 1000);
    ASSERT_EQ (stutter.getCrossfade(), 250);

    Output out (1000);
    out.render (stutter, 64);

    const auto angle = 10.0f / 250.0f * 1.5707963f;
    EXPECT_NEAR (out.left[760], 760.0f * std::cos (angle) + std::sin (angle) * 10.0f, 1.0e-3f);
    EXPECT_EQ (stutter.getPosition(), 250.0);
}

TEST (StutterModule, LiveLoopChangeKeepsTheNewestEndAndFoldsThePosition)
{
    const int written = 200000;
    RampCapture capture (written);
    auto stutter = preparedStutter();
    stutter.trigger (capture.ring, 96000, 6000, 8.0f, false);

    Output first (4500);
    first.render (stutter, 100);
    ASSERT_EQ (stutter.getPosition(), 4500.0);

    stutter.setLoopLength (3000);
    EXPECT_EQ (stutter.getLoopLength(), 3000);
    EXPECT_EQ (stutter.getCrossfade(), 384);
    EXPECT_EQ (stutter.getPosition(), 1500.0);

    Output next (1);
    next.render (stutter, 1);
    EXPECT_EQ (next.left[0], (float) (written - 3000 + 1500));

    // A shorter request is still held at 32 samples; an inactive module ignores changes.
    Output fadeOut (stutter.getHeadFadeRemaining());
    fadeOut.render (stutter, 64);
    stutter.setLoopLength (3);
    EXPECT_EQ (stutter.getLoopLength(), 32);
    stutter.stop();
    stutter.setLoopLength (5000);
    EXPECT_EQ (stutter.getLoopLength(), 32);
}

TEST (StutterModule, ALiveChangeFadesFromTheOldReadHeadAndTheNextWaitsForTheFade)
{
    // Halving a 6000-sample loop 1000 samples into its pass: the new head reads 3000 samples later in
    // the input than the old one, at the same place in the pass.
    const int written = 200000;
    const auto oldHead = (float) (written - 6000 + 1000), newHead = (float) (written - 3000 + 1000);

    struct Case
    {
        float smoothingMs;
        int fade; // samples: the smoothing time, never less than 5 ms
    };

    for (const auto c : { Case { 8.0f, 384 }, Case { 1.0f, 240 } })
    {
        SCOPED_TRACE (testing::Message() << "smoothing " << c.smoothingMs << " ms");
        RampCapture capture (written);
        auto stutter = preparedStutter();
        stutter.trigger (capture.ring, 96000, 6000, c.smoothingMs, false);
        Output before (1000);
        before.render (stutter, 100);

        stutter.setLoopLength (3000);
        EXPECT_EQ (stutter.getPosition(), 1000.0);
        ASSERT_EQ (stutter.getHeadFadeRemaining(), c.fade);

        Output fade (c.fade + 1);
        float* channels[] = { fade.left.data(), fade.right.data() };
        stutter.process (channels, 2, 0, 100);

        // Asked for during the fade: it waits for the fade's end, then fades in turn.
        stutter.setLoopLength (1500);
        EXPECT_EQ (stutter.getLoopLength(), 3000);
        stutter.process (channels, 2, 100, c.fade + 1 - 100);

        for (int j : { 0, 1, c.fade / 2, c.fade - 1 })
        {
            const auto angle = (float) j / (float) c.fade * 1.5707963f;
            const auto expected = (oldHead + (float) j) * std::cos (angle) + std::sin (angle) * (newHead + (float) j);
            EXPECT_NEAR (fade.left[(size_t) j], expected, expected * 1.0e-5f) << j;
        }

        EXPECT_EQ (fade.left[0], oldHead);
        EXPECT_EQ (fade.left[(size_t) c.fade], newHead + (float) c.fade);
        EXPECT_EQ (stutter.getLoopLength(), 3000);

        Output next (1);
        next.render (stutter, 1);
        EXPECT_EQ (stutter.getLoopLength(), 1500);
        EXPECT_EQ (next.left[0], newHead + (float) c.fade + 1.0f);
    }
}

TEST (StutterModule, SmoothingAndDirectionChangeUnderAFadeWithoutMovingThePosition)
{
    // Beside a twin that is left alone: the pass goes on from the same place, the first sample after the
    // change is the one the old settings play, and a new seam length away from both seams is not heard.
    struct Case
    {
        bool reverse; // else the smoothing goes from 8 to 50 ms
        int position; // in the 6000-sample pass when the change comes
        bool unheard;
    };

    for (const auto c : { Case { false, 100, true }, Case { false, 5900, false }, Case { true, 3000, false } })
    {
        SCOPED_TRACE (testing::Message() << (c.reverse ? "reverse" : "smoothing") << " at " << c.position);
        RampCapture capture (200000);
        auto changed = preparedStutter(), twin = preparedStutter();

        for (auto* stutter : { &changed, &twin })
        {
            stutter->trigger (capture.ring, 96000, 6000, 8.0f, false);
            Output before (c.position);
            before.render (*stutter, 128);
        }

        if (c.reverse)
            changed.setReverse (true);
        else
            changed.setSmoothingMs (50.0f);

        EXPECT_EQ (changed.getPosition(), (double) c.position);
        EXPECT_EQ (changed.getCrossfade(), c.reverse ? 384 : 1500);
        EXPECT_EQ (changed.isReversed(), c.reverse);
        const auto fade = changed.getHeadFadeRemaining();
        ASSERT_EQ (fade, c.reverse ? 384 : 2400);

        Output heard (fade), unchanged (fade);
        heard.render (changed, 128);
        unchanged.render (twin, 128);
        EXPECT_EQ (heard.left[0], unchanged.left[0]);
        EXPECT_EQ (changed.getPosition(), twin.getPosition());

        if (c.unheard)
        {
            EXPECT_EQ (heard.left, unchanged.left);
        }
    }
}

TEST (StutterModule, MonoFragmentFeedsEveryOutputChannel)
{
    RampCapture capture (50000);
    auto stutter = preparedStutter (1);
    stutter.trigger (capture.ring, 96000, 6000, 8.0f, false);

    Output out (10);
    out.render (stutter, 10);
    EXPECT_EQ (out.left[3], out.right[3]);
    EXPECT_EQ (out.left[3], (float) (50000 - 6000 + 3));
}

TEST (StutterModule, StopAndResetPassTheSignal)
{
    RampCapture capture (50000);
    auto stutter = preparedStutter();

    for (int round = 0; round < 2; ++round)
    {
        stutter.trigger (capture.ring, 96000, 6000, 8.0f, false);
        ASSERT_TRUE (stutter.isActive());

        if (round == 0)
            stutter.stop();
        else
            stutter.reset();

        Output out (8);
        std::fill (out.left.begin(), out.left.end(), 0.5f);
        out.render (stutter, 8);
        EXPECT_EQ (out.left[7], 0.5f);
    }
}

TEST (StutterModule, LoopEndsAtTheTriggerSampleNotAtTheEndOfItsBlock)
{
    const int written = 200000, later = 300, L = 6000;
    RampCapture capture (written);
    auto stutter = preparedStutter();
    stutter.trigger (capture.ring, 96000, L, 8.0f, false, later);
    ASSERT_EQ (stutter.getFragmentLength(), 96000);

    Output out (2);
    out.render (stutter, 2);
    EXPECT_EQ (out.left[0], (float) (written - later - L));

    // Nothing heard before the trigger sample: nothing to loop.
    RampCapture tiny (200);
    StutterModule empty = preparedStutter();
    empty.trigger (tiny.ring, 96000, L, 8.0f, false, 200);
    EXPECT_FALSE (empty.isActive());
}

TEST (StutterModule, CopyingAcrossBlocksPlaysExactlyWhatOneCopyAtTheTriggerWould)
{
    // The fragment spans the whole ring, so the ring's very next write overwrites its oldest samples:
    // the chunked copy, sized by the block, must stay ahead of that while the loop plays and changes,
    // forwards and backwards, at every block size down to a single sample.
    constexpr int ringCapacity = 96000, played = 3 * 48000;

    struct Case
    {
        bool reverse;
        int loop, laterLoop, block;
    };

    for (const auto c : { Case { false, 6000, ringCapacity, 64 }, Case { true, 6000, 90000, 64 },
                          Case { false, ringCapacity, 3000, 64 }, Case { true, ringCapacity, ringCapacity, 64 },
                          Case { false, 6000, ringCapacity, 1 }, Case { true, ringCapacity, 3000, 1 },
                          Case { false, ringCapacity, 3000, 16 }, Case { true, 6000, 90000, 512 } })
    {
        SCOPED_TRACE (testing::Message() << "reverse " << c.reverse << ", loop " << c.loop << " then " << c.laterLoop
                                         << ", blocks of " << c.block);
        RampCapture live (200000, 2, ringCapacity), frozen (200000, 2, ringCapacity);

        StutterModule chunked, oneCopy;
        chunked.prepare (kRate, 2, 12 * 48000 + 1, c.block);
        oneCopy.prepare (kRate, 2, 12 * 48000 + 1, 1 << 30); // its next write would take everything
        chunked.trigger (live.ring, 90000, c.loop, 8.0f, c.reverse, 0, 6000);
        oneCopy.trigger (frozen.ring, 90000, c.loop, 8.0f, c.reverse, 0, 6000);
        ASSERT_TRUE (oneCopy.isFullyCopied());
        ASSERT_FALSE (chunked.isFullyCopied());

        std::vector<float> newer ((size_t) c.block, -7.0f);
        const float* newInput[] = { newer.data(), newer.data() };
        Output a (c.block), b (c.block);

        for (int done = 0; done < played; done += c.block)
        {
            if (done == played / 2)
            {
                chunked.setLoopLength (c.laterLoop);
                oneCopy.setLoopLength (c.laterLoop);
            }

            live.ring.write (newInput, 2, c.block);
            a.render (chunked, c.block);
            b.render (oneCopy, c.block);

            for (int i = 0; i < c.block; ++i)
            {
                ASSERT_EQ (a.left[(size_t) i], b.left[(size_t) i]) << "sample " << done + i;
                ASSERT_EQ (a.right[(size_t) i], b.right[(size_t) i]) << "sample " << done + i;
            }
        }

        EXPECT_TRUE (chunked.isFullyCopied());
    }
}

TEST (StutterModule, TheLeadInIsNeverPartOfTheLoop)
{
    // A loop asked for longer than the stretch taken stays that stretch, not stretch plus lead-in.
    RampCapture capture (400000);
    auto stutter = preparedStutter();
    stutter.trigger (capture.ring, 96000, 6000, 8.0f, false, 0, 2401);
    EXPECT_EQ (stutter.getFragmentLength(), 96000 + 2401);
    EXPECT_EQ (stutter.getLongestLoop(), 96000);

    stutter.setLoopLength (4 * 96000);
    EXPECT_EQ (stutter.getLoopLength(), 96000);

    stutter.trigger (capture.ring, 96000, 2 * 96000, 8.0f, false, 0, 2401);
    EXPECT_EQ (stutter.getLoopLength(), 2 * 96000);
}
