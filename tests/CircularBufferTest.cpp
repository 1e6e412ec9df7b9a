#include "engine/CircularBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace
{
/** A two-channel ring of 8 samples fed with ramps: left n, right -n for absolute sample n. */
class CircularBufferTest : public ::testing::Test
{
protected:
    void SetUp() override { ring.prepare (2, 8); }

    void writeRamp (int numSamples)
    {
        std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            left[(size_t) i] = (float) next;
            right[(size_t) i] = (float) -next;
            ++next;
        }

        const float* channels[] = { left.data(), right.data() };
        ring.write (channels, 2, numSamples);
    }

    CircularBuffer ring;
    int next = 0;
};
} // namespace

TEST (CircularBufferEmpty, ReadsGiveSilenceAndWritesDoNothing)
{
    CircularBuffer ring;
    const float samples[] = { 1.0f, 2.0f };
    const float* channels[] = { samples };

    EXPECT_EQ (ring.read (0, 0), 0.0f);
    ring.write (channels, 1, 2);
    EXPECT_EQ (ring.totalWritten.load(), 0u);

    ring.prepare (2, 0);
    ring.write (channels, 1, 2);
    EXPECT_EQ (ring.read (0, 0), 0.0f);
    EXPECT_EQ (ring.totalWritten.load(), 0u);

    ring.prepare (-1, -100); // a bad rate or channel count must not size anything negatively
    EXPECT_EQ (ring.capacity.load(), 0);
    EXPECT_EQ (ring.read (0, 0), 0.0f);
}

TEST_F (CircularBufferTest, KeepsTheNewestCapacitySamplesByAbsoluteIndex)
{
    writeRamp (5);
    EXPECT_EQ (ring.read (0, 4), 4.0f);
    EXPECT_EQ (ring.read (1, 4), -4.0f);
    EXPECT_EQ (ring.read (0, 5), 0.0f); // not written yet

    writeRamp (6); // wraps: 11 written, 3..10 kept
    EXPECT_EQ (ring.totalWritten.load(), 11u);
    EXPECT_EQ (ring.read (0, 3), 3.0f); // the oldest kept sample
    EXPECT_EQ (ring.read (0, 2), 0.0f); // overwritten
    EXPECT_EQ (ring.read (0, 10), 10.0f);
}

TEST_F (CircularBufferTest, ABlockLongerThanTheRingLeavesItsNewestSamples)
{
    writeRamp (3);
    writeRamp (21); // 24 written, 16..23 kept
    EXPECT_EQ (ring.totalWritten.load(), 24u);

    for (uint64_t i = 16; i < 24; ++i)
        EXPECT_EQ (ring.read (0, i), (float) i);

    EXPECT_EQ (ring.read (0, 15), 0.0f);

    writeRamp (1); // lands after the wrapped block
    EXPECT_EQ (ring.read (0, 24), 24.0f);
    EXPECT_EQ (ring.read (0, 17), 17.0f);
}

TEST (CircularBufferLongBlocks, EveryStartAndLengthKeepsExactlyTheNewestSamples)
{
    // Blocks of every length up to beyond the ring, from every write position: the bulk copies must put
    // each kept sample at its own index and leave nothing older readable.
    constexpr int capacity = 8;

    for (int before = 0; before < capacity; ++before)
    {
        for (const int length : { 1, 5, 8, 9, 13, 19, 30 })
        {
            CircularBuffer ring;
            ring.prepare (2, capacity);
            int next = 0;

            for (const int n : { before, length, 3 })
            {
                std::vector<float> left ((size_t) std::max (n, 1)), right (left.size());

                for (int i = 0; i < n; ++i, ++next)
                {
                    left[(size_t) i] = (float) next + 1.0f;
                    right[(size_t) i] = -(float) next - 1.0f;
                }

                const float* channels[] = { left.data(), right.data() };
                ring.write (channels, 2, n);

                ASSERT_EQ (ring.totalWritten.load(), (uint64_t) next);

                for (int index = 0; index < next + 2; ++index)
                {
                    const bool kept = index < next && next - index <= capacity;
                    ASSERT_EQ (ring.read (0, (uint64_t) index), kept ? (float) index + 1.0f : 0.0f)
                        << before << " then " << length << ", index " << index;
                    ASSERT_EQ (ring.read (1, (uint64_t) index), kept ? -(float) index - 1.0f : 0.0f);
                }
            }
        }
    }
}

TEST_F (CircularBufferTest, ChannelIndicesOutsideTheRingReadTheNearestChannel)
{
    writeRamp (2);
    EXPECT_EQ (ring.read (5, 1), -1.0f);
    EXPECT_EQ (ring.read (-3, 1), 1.0f);
}

TEST_F (CircularBufferTest, AMonoSourceFillsBothChannels)
{
    const float mono[] = { 0.5f, -0.25f };
    const float* channels[] = { mono };
    ring.write (channels, 1, 2);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (ring.read (channel, 0), 0.5f);
        EXPECT_EQ (ring.read (channel, 1), -0.25f);
    }
}

TEST_F (CircularBufferTest, PreparingAgainEmptiesTheRingAndRestartsTheCount)
{
    writeRamp (6);
    ring.prepare (2, 8);
    EXPECT_EQ (ring.totalWritten.load(), 0u);

    writeRamp (1);
    EXPECT_EQ (ring.read (0, 0), 6.0f);
    EXPECT_EQ (ring.read (0, 1), 0.0f);
}

TEST_F (CircularBufferTest, AReaderReadsWhatTheWriterSeesOnceTheWriterHasSeenIt)
{
    writeRamp (5);
    CircularBuffer::Reader reader (ring);

    // Until the next block the writer may still be copying without looking for reads.
    EXPECT_EQ (reader.read (0, 4), 0.0f);

    writeRamp (6); // 11 written, 3..10 kept
    for (uint64_t index = 0; index < 13; ++index)
        for (int channel : { -1, 0, 1, 5 })
            EXPECT_EQ (reader.read (channel, index), ring.read (channel, index)) << channel << ", " << index;

    EXPECT_EQ (reader.read (0, 3), 3.0f); // the oldest kept sample
    EXPECT_EQ (reader.read (1, 10), -10.0f);

    {
        // A reader made later waits for a block of its own; the first one keeps reading meanwhile.
        CircularBuffer::Reader later (ring);
        EXPECT_EQ (later.read (0, 10), 0.0f);
        EXPECT_EQ (reader.read (0, 10), 10.0f);
        writeRamp (1);
        EXPECT_EQ (later.read (0, 10), 10.0f);
    }

    // Preparing again empties what every reader sees.
    ring.prepare (2, 8);
    EXPECT_EQ (reader.read (0, 10), 0.0f);
    EXPECT_EQ (reader.read (0, 0), 0.0f);
}

TEST (CircularBufferPeak, AWriteAnswersTheLargestMagnitudeItTookIn)
{
    struct Case
    {
        const char* what;
        int ringCapacity;
        std::vector<float> left, right;
        int sourceChannels;
        float expected;
    };

    // length samples of 0.1 with one louder sample at the given place.
    const auto quietWith = [] (int length, int at, float loud)
    {
        std::vector<float> samples ((size_t) length, 0.1f);
        samples[(size_t) at] = loud;
        return samples;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases {
        { "two channels", 64, { 0.1f, -0.2f, 0.3f }, { 0.0f, -0.7f, 0.2f }, 2, 0.7f },
        { "one source for both", 64, { 0.1f, -0.4f, 0.3f }, {}, 1, 0.4f },
        { "a NaN is not finite", 64, { 0.1f, nan, -0.25f }, { 0.0f, 0.0f, 0.0f }, 2, inf },
        { "an Inf among four-lane steps", 64, quietWith (40, 17, -inf), quietWith (40, 0, 0.5f), 2, inf },
        { "silence", 64, std::vector<float> (37, 0.0f), std::vector<float> (37, 0.0f), 2, 0.0f },
        // Past the four-lane steps, and in the part of a long block the ring has no room for.
        { "loudest in the tail", 64, quietWith (21, 20, -0.75f), quietWith (21, 0, 0.5f), 2, 0.75f },
        { "loudest where the ring has no room", 8, quietWith (30, 5, 0.2f), quietWith (30, 2, -0.9f), 2, 0.9f },
    };

    for (const auto& testCase : cases)
    {
        CircularBuffer ring;
        ring.prepare (2, testCase.ringCapacity);
        const float* channels[] = { testCase.left.data(), testCase.right.data() };

        EXPECT_EQ (ring.write (channels, testCase.sourceChannels, (int) testCase.left.size()), testCase.expected)
            << testCase.what;
    }

    CircularBuffer unprepared;
    const float sample = 1.0f;
    const float* one[] = { &sample };
    EXPECT_LT (unprepared.write (one, 1, 1), 0.0f) << "nothing taken in, nothing measured";
}

TEST (CircularBuffer, SamplesThatAreNotFiniteGoInAsSilence)
{
    // In the four-lane part and in the tail of a block, with and without a Reader on another thread
    // (which makes the writer store sample by sample).
    for (const bool withReader : { false, true })
    {
        CircularBuffer ring;
        ring.prepare (2, 256);
        std::optional<CircularBuffer::Reader> reader;

        if (withReader)
            reader.emplace (ring);

        std::vector<float> left (37, 0.5f), right (37, -0.5f);
        left[3] = std::numeric_limits<float>::quiet_NaN();
        left[36] = std::numeric_limits<float>::infinity();
        right[20] = -std::numeric_limits<float>::infinity();
        const float* channels[] = { left.data(), right.data() };
        ring.write (channels, 2, 37);
        ring.write (channels, 2, 37);

        for (uint64_t i = 0; i < 74; ++i)
        {
            const auto at = i % 37;
            EXPECT_EQ (ring.read (0, i), at == 3 || at == 36 ? 0.0f : 0.5f) << i;
            EXPECT_EQ (ring.read (1, i), at == 20 ? 0.0f : -0.5f) << i;
        }
    }
}
