/*
 * Checks that CircularBuffer::readSpan gives the same values as per-sample read for spans before,
 * across and after the kept window, and for a channel outside the ring. It also checks that an
 * unprepared ring fills the span with zeros.
 */
#include "engine/CircularBuffer.h"

#include <gtest/gtest.h>

#include <vector>

TEST (CircularBufferSpan, MatchesSampleReadsAcrossTheWindowEdgesAndTheWrap)
{
    CircularBuffer ring;
    ring.prepare (2, 100);

    std::vector<float> left (250), right (250);

    for (int i = 0; i < 250; ++i)
    {
        left[(size_t) i] = (float) i;
        right[(size_t) i] = (float) -i;
    }

    const float* source[] = { left.data(), right.data() };
    ring.write (source, 2, 37);
    ring.write (source, 2, 213); // wraps twice; the ring holds indices 150..249 of the 250 written

    struct Span
    {
        uint64_t first;
        int count;
    };

    // 0+300 covers overwritten, kept and unwritten indices; 140+30 straddles the oldest kept
    // index, 150; 240+20 runs past the newest, 249; 260+5 is wholly unwritten.
    for (const auto span : { Span { 0, 300 }, Span { 140, 30 }, Span { 150, 100 }, Span { 240, 20 }, Span { 260, 5 },
                             Span { 10, 20 }, Span { 199, 2 } })
    {
        // Channel 7 lies beyond the two prepared channels and must match whatever read gives for
        // it.
        for (int channel : { 0, 1, 7 })
        {
            // The 99 fill makes any slot that readSpan leaves untouched show up as a mismatch.
            std::vector<float> got ((size_t) span.count, 99.0f);
            ring.readSpan (channel, span.first, got.data(), span.count);

            for (int i = 0; i < span.count; ++i)
                ASSERT_EQ (got[(size_t) i], ring.read (channel, span.first + (uint64_t) i))
                    << "span " << span.first << "+" << span.count << " channel " << channel << " at " << i;
        }
    }
}

TEST (CircularBufferSpan, UnpreparedRingReadsSilence)
{
    CircularBuffer ring;
    std::vector<float> got (8, 1.0f);
    // The 1.0 fill must be overwritten with zeros.
    ring.readSpan (0, 0, got.data(), 8);

    for (auto v : got)
        EXPECT_EQ (v, 0.0f);
}
