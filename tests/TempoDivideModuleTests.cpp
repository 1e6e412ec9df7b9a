#include "engine/CircularBuffer.h"
#include "engine/modules/TempoDivideModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBar = 96000; // one 4/4 bar at 120 BPM and 48 kHz

/** A capture ring filled with samplesWritten samples of valueAt (index) on the left and its negative on
    the right. */
template <typename ValueAt>
void fillRing (CircularBuffer& ring, int samplesWritten, ValueAt valueAt, int capacity = 12 * 48000)
{
    ring.prepare (2, capacity);
    std::vector<float> left (1024), right (1024);

    for (int written = 0; written < samplesWritten;)
    {
        const auto n = std::min (1024, samplesWritten - written);

        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = valueAt (written + i);
            right[(size_t) i] = -left[(size_t) i];
        }

        const float* source[] = { left.data(), right.data() };
        ring.write (source, 2, n);
        written += n;
    }
}

TempoDivideModule preparedDivide (int channels = 2)
{
    TempoDivideModule divide;
    divide.prepare (kRate, channels, 1024);
    return divide;
}

/** Sample indices at which the play position wraps back, over numSamples output samples. */
std::vector<long long> wrapTimes (TempoDivideModule& divide, long long numSamples)
{
    std::vector<long long> wraps;
    float left = 0.0f, right = 0.0f;
    float* channels[] = { &left, &right };

    for (long long n = 0; n < numSamples; ++n)
    {
        const double before = divide.position;
        divide.process (channels, 2, 0, 1);

        if (divide.position < before)
            wraps.push_back (n + 1);
    }

    return wraps;
}
} // namespace

TEST (TempoDivideModule, FragmentAndCrossfadeLengths)
{
    struct Case
    {
        int written, length;
        float smoothingMs;
        int fragment, crossfade;
    };

    const Case cases[] = {
        { 200000, kBar, 15.0f, kBar, 720 }, // 15 ms at 48 kHz
        { 200000, kBar, 0.5f, kBar, 48 }, // below 1 ms counts as 1 ms
        { 200000, kBar, 200.0f, kBar, 3840 }, // above 80 ms counts as 80 ms
        { 200000, 40, 15.0f, 64, 16 }, // at least 64 samples when captured
        { 1000, 4 * kBar, 15.0f, 1000, 250 }, // a quarter of the fragment at most
        { 50, kBar, 15.0f, 50, 12 }, // fewer than 64 captured: all of it
        { 700000, 8 * kBar, 15.0f, 12 * 48000, 720 }, // at most what the ring keeps
    };

    for (const auto& c : cases)
    {
        CircularBuffer ring;
        fillRing (ring, c.written, [] (int i) { return (float) i; });
        auto divide = preparedDivide();
        divide.trigger (ring, c.length, 2.0f, c.smoothingMs);

        EXPECT_TRUE (divide.isActive());
        EXPECT_EQ (divide.fragmentLength, c.fragment) << c.written << " " << c.length;
        EXPECT_EQ (divide.crossfade, c.crossfade) << c.written << " " << c.length;
    }
}

TEST (TempoDivideModule, RateIsClampedAndEmptyRingLeavesTheSignalAlone)
{
    CircularBuffer ring;
    fillRing (ring, 1000, [] (int i) { return (float) i; });
    auto divide = preparedDivide();

    divide.trigger (ring, kBar, 0.05f, 10.0f);
    EXPECT_DOUBLE_EQ (divide.rate, 0.2);
    divide.trigger (ring, kBar, 9.0f, 10.0f);
    EXPECT_DOUBLE_EQ (divide.rate, 4.0);

    CircularBuffer empty;
    empty.prepare (2, 48000);
    auto idle = preparedDivide();
    idle.trigger (empty, kBar, 2.0f, 10.0f);
    EXPECT_FALSE (idle.isActive());

    std::vector<float> left (64, 0.25f), right (64, -0.25f);
    float* channels[] = { left.data(), right.data() };
    idle.process (channels, 2, 0, 64);
    divide.stop();
    divide.process (channels, 2, 0, 64);

    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (left[i], 0.25f);
        EXPECT_EQ (right[i], -0.25f);
    }
}

TEST (TempoDivideModule, DoubleSpeedPlaysTheNewestBarFromItsOldestSample)
{
    constexpr int written = 200000;
    CircularBuffer ring;
    fillRing (ring, written, [] (int i) { return (float) i * 0.001f; });
    auto divide = preparedDivide();
    divide.trigger (ring, kBar, 2.0f, 15.0f);

    std::vector<float> left (1000), right (1000);
    float* channels[] = { left.data(), right.data() };
    divide.process (channels, 2, 0, 1000);

    const int oldest = written - kBar;

    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_NEAR (left[(size_t) i], (float) (oldest + 2 * i) * 0.001f, 1.0e-3f);
        EXPECT_NEAR (right[(size_t) i], -(float) (oldest + 2 * i) * 0.001f, 1.0e-3f);
    }
}

TEST (TempoDivideModule, EveryPassLastsTheStretchDividedByTheRate)
{
    struct Case
    {
        float rate;
        double passSamples;
    };

    // One bar at "x2", "/2" and "/3": every pass, not just the first, lasts bar / rate samples, so the
    // replay stays on the bar grid however many times it repeats.
    const Case cases[] = { { 2.0f, kBar / 2.0 }, { 0.5f, kBar * 2.0 }, { 1.0f / 3.0f, kBar * 3.0 } };

    for (const auto& c : cases)
    {
        CircularBuffer ring;
        fillRing (ring, 300000, [] (int i) { return std::sin ((float) i * 0.01f); });
        auto divide = preparedDivide();
        divide.trigger (ring, kBar, c.rate, 15.0f);
        ASSERT_EQ (divide.crossfade, 720);

        const auto wraps = wrapTimes (divide, (long long) (c.passSamples * 5.5));
        ASSERT_EQ (wraps.size(), 5u) << c.rate;

        for (size_t k = 0; k < wraps.size(); ++k)
            EXPECT_NEAR ((double) wraps[k], c.passSamples * (double) (k + 1), 1.0) << c.rate << " pass " << k;
    }
}

TEST (TempoDivideModule, SeamBlendsIntoTheInputBeforeTheStretchAndRepeatsExactly)
{
    constexpr int written = 150000;
    const auto valueAt = [] (int i) { return std::sin ((float) i * 0.013f) + 0.3f * std::sin ((float) i * 0.0021f); };
    CircularBuffer ring;
    fillRing (ring, written, valueAt);
    auto divide = preparedDivide();
    divide.trigger (ring, kBar, 1.0f, 15.0f);

    const int passes = 3;
    std::vector<float> left ((size_t) (kBar * passes)), right (left.size());
    float* channels[] = { left.data(), right.data() };

    for (int start = 0; start < (int) left.size(); start += 64)
        divide.process (channels, 2, start, 64);

    // At unit rate the seam's incoming side is the input that came just before the stretch, so the blend
    // hands over to the stretch's first sample without a step.
    const int oldest = written - kBar;
    const int X = divide.crossfade;
    const float halfway = 0.70710678f * (valueAt (oldest + kBar - X / 2) + valueAt (oldest - X / 2));
    EXPECT_NEAR (left[(size_t) (kBar - X / 2)], halfway, 1.0e-5f);

    for (int i = 1; i < (int) left.size(); ++i)
        ASSERT_LT (std::abs (left[(size_t) i] - left[(size_t) i - 1]), 0.05f) << "step at " << i;

    for (int i = 0; i < kBar; ++i)
        ASSERT_EQ (left[(size_t) i], left[(size_t) (i + 2 * kBar)]) << i;
}

TEST (TempoDivideModule, WithoutEarlierInputTheSeamFallsBackToTheStretchHead)
{
    // The ring holds exactly the stretch: nothing precedes it, so the seam blends into the stretch's own
    // head and later passes start after the crossfade.
    CircularBuffer ring;
    fillRing (ring, 4000, [] (int i) { return (float) i * 0.001f; });
    auto divide = preparedDivide();
    divide.trigger (ring, kBar, 1.0f, 15.0f);
    ASSERT_EQ (divide.fragmentLength, 4000);
    ASSERT_EQ (divide.crossfade, 720);

    const auto wraps = wrapTimes (divide, 4000 + 2 * 3280 + 10);
    ASSERT_EQ (wraps.size(), 3u);
    EXPECT_EQ (wraps[0], 4000);
    EXPECT_EQ (wraps[1], 4000 + 3280);
    EXPECT_EQ (wraps[2], 4000 + 2 * 3280);
    EXPECT_NEAR (divide.position, 720.0 + 10.0, 1.0e-9);
}

TEST (TempoDivideModule, TinyFragmentsAndOversizedCrossfadesCannotRunAway)
{
    for (const int written : { 1, 3, 10 })
    {
        CircularBuffer ring;
        fillRing (ring, written, [] (int i) { return 1.0f + (float) i; });
        auto divide = preparedDivide();
        divide.trigger (ring, kBar, 4.0f, 80.0f);
        ASSERT_EQ (divide.fragmentLength, written);

        // A caller writing a crossfade as long as the whole fragment must not stall the wrap.
        divide.crossfade = divide.fragmentLength;

        std::vector<float> left (4096), right (4096);
        float* channels[] = { left.data(), right.data() };
        divide.process (channels, 2, 0, 4096);

        EXPECT_GE (divide.position, 0.0);
        EXPECT_LT (divide.position, (double) written);

        for (const auto v : left)
        {
            ASSERT_GE (v, 0.0f);
            ASSERT_LE (v, (float) written + 1.0f);
        }
    }
}

TEST (TempoDivideModule, MonoStoreFeedsEveryOutputChannel)
{
    CircularBuffer ring;
    fillRing (ring, 10000, [] (int i) { return (float) i * 0.001f; });
    auto divide = preparedDivide (1);
    divide.trigger (ring, 2000, 0.5f, 10.0f);

    std::vector<float> left (100), right (100);
    float* channels[] = { left.data(), right.data() };
    divide.process (channels, 2, 0, 100);

    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (left[i], right[i]);
        EXPECT_NEAR (left[i], (8000.0f + 0.5f * (float) i) * 0.001f, 1.0e-5f);
    }
}

TEST (TempoDivideModule, StretchEndsAtTheTriggerSampleNotAtTheEndOfItsBlock)
{
    struct Case
    {
        int written, later, fragment;
    };

    const Case cases[] = {
        { 200000, 0, kBar },
        { 200000, 37, kBar },
        { 200000, 511, kBar },
        { 5000, 1000, 4000 }, // only what was heard before the trigger sample
    };

    for (const auto& c : cases)
    {
        CircularBuffer ring;
        fillRing (ring, c.written, [] (int i) { return (float) i * 0.001f; });
        auto divide = preparedDivide();
        divide.trigger (ring, kBar, 2.0f, 15.0f, c.later);
        ASSERT_EQ (divide.fragmentLength, c.fragment) << c.later;

        std::vector<float> left (1000), right (1000);
        float* channels[] = { left.data(), right.data() };
        divide.process (channels, 2, 0, 1000);

        const int oldest = c.written - c.later - c.fragment;

        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR (left[(size_t) i], (float) (oldest + 2 * i) * 0.001f, 1.0e-3f) << c.later << " at " << i;
    }

    // Nothing heard before the trigger sample: nothing to replay.
    CircularBuffer tiny;
    fillRing (tiny, 200, [] (int i) { return (float) i; });
    auto idle = preparedDivide();
    idle.trigger (tiny, kBar, 2.0f, 15.0f, 200);
    EXPECT_FALSE (idle.isActive());
}

TEST (TempoDivideModule, CopyingTheStretchAcrossBlocksSoundsExactlyLikeCopyingItAtOnce)
{
    // The ring keeps being written while the replay runs. The stretch copied in chunks must stay ahead of
    // the ring overwriting its oldest samples and of the play position, at every rate, block size and
    // number of segments a block is cut into; a module that copies everything at the trigger is the reference.
    struct Case
    {
        int ringCapacity, writtenBefore, length;
        float rate;
        int blockSize, segments, chunk, later;
    };

    const Case cases[] = {
        { 20000, 50000, 4 * kBar, 0.5f, 64, 1, 4096, 0 }, // the stretch is the whole ring: its head goes next block
        { 20000, 50000, 4 * kBar, 0.5f, 1024, 3, 0, 100 }, // only what is due, at the largest block
        { 20000, 50000, 4 * kBar, 1.0f / 3.0f, 64, 2, 0, 0 },
        { 200000, 300000, kBar, 2.0f, 64, 1, 0, 17 }, // playback runs ahead of the ring's overwriting
        { 200000, 300000, kBar, 4.0f, 512, 4, 0, 0 },
        { 200000, 300000, 2 * kBar, 2.0f, 128, 1, 4096, 0 },
        { 200000, 30000, kBar, 2.0f, 64, 1, 100, 0 }, // the ring holds less than asked for
        // The stretch's head copied ahead of the input before it: that input about to be overwritten, the
        // seam reached in small blocks with nothing copied beyond what is due, and a slow copy in the
        // background overtaking the head.
        { 20000, 50000, 16000, 0.5f, 64, 1, 0, 0 },
        { 200000, 300000, kBar, 4.0f, 16, 1, 0, 5 },
        { 200000, 300000, kBar, 0.5f, 64, 3, 32, 0 },
    };

    const auto valueAt = [] (int i) { return std::sin ((float) i * 0.0123f) + 1.0e-6f * (float) (i % 1000); };

    for (const auto& c : cases)
    {
        CircularBuffer ring;
        fillRing (ring, c.writtenBefore, valueAt, c.ringCapacity);

        auto chunked = preparedDivide();
        chunked.copyChunk = c.chunk;
        auto atOnce = preparedDivide();
        atOnce.copyChunk = std::numeric_limits<int>::max();

        chunked.trigger (ring, c.length, c.rate, 20.0f, c.later);
        atOnce.trigger (ring, c.length, c.rate, 20.0f, c.later);
        ASSERT_TRUE (atOnce.isFullyCopied());
        ASSERT_FALSE (chunked.isFullyCopied()) << "nothing left to copy in chunks";
        ASSERT_EQ (chunked.fragmentLength, atOnce.fragmentLength);

        // Several passes, so the seam and the wrap are heard too.
        const auto total = (int) (3.0 * chunked.fragmentLength / c.rate);
        std::vector<float> in[2] = { std::vector<float> ((size_t) c.blockSize),
                                     std::vector<float> ((size_t) c.blockSize) };
        std::vector<float> a[2] = { in[0], in[1] }, b[2] = { in[0], in[1] };
        int written = c.writtenBefore;

        for (int done = 0; done < total; done += c.blockSize)
        {
            for (int i = 0; i < c.blockSize; ++i)
            {
                in[0][(size_t) i] = valueAt (written + i);
                in[1][(size_t) i] = -in[0][(size_t) i];
            }

            const float* source[] = { in[0].data(), in[1].data() };
            ring.write (source, 2, c.blockSize);
            written += c.blockSize;

            float* chunkedOut[] = { a[0].data(), a[1].data() };
            float* atOnceOut[] = { b[0].data(), b[1].data() };

            for (int s = 0; s < c.segments; ++s)
            {
                const int start = c.blockSize * s / c.segments;
                const int end = c.blockSize * (s + 1) / c.segments;
                chunked.process (chunkedOut, 2, start, end - start);
                atOnce.process (atOnceOut, 2, start, end - start);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    ASSERT_EQ (a[ch][(size_t) i], b[ch][(size_t) i]) << "rate " << c.rate << " block " << c.blockSize
                                                                     << " at sample " << done + i << " channel " << ch;
        }

        EXPECT_TRUE (chunked.isFullyCopied());
    }
}
