#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The capture ring: the most recent input, addressed by an absolute sample count since the last
    prepare. One writer (the audio thread), which also reads it; other threads read it through a Reader.

    Samples are plain floats, so the writer's block is one bulk copy. A Reader on another thread (the
    capture view) reads without a lock, without a data race and without the writer ever waiting: once
    a Reader exists, each write publishes the end of the block it is about to copy in `writeLimit`
    before it looks for a read in progress, and stores its samples atomically if it finds one. A read
    never touches the samples the block in progress overwrites. While no Reader exists a write is a
    plain copy and nothing more. A drawing may still mix samples of two blocks, which only affects
    what is drawn. */
class CircularBuffer
{
public:
    /** Sizes to numChannels x capacity zeros (negative values count as 0) and empties the ring. Never
        runs while write() does; waits for a Reader's read in progress before it touches the storage.
        Preparing again with the same sizes keeps the storage. */
    void prepare (int numChannels, int newCapacity);

    /** Audio thread. Source channel min(numSourceChannels - 1, c) feeds ring channel c. Answers the
        largest magnitude among the source samples that fed the ring, measured in the same pass, so the
        limiter need not read an untouched block again; -1 when nothing was taken in. A sample that is not
        finite goes into the ring as 0, and the answer is then infinity: the caller clears its own copy. */
    float write (const float* const* source, int numSourceChannels, int numSamples) noexcept;

    /** The writer's thread (or any thread while nothing writes). The sample at absolute index, or 0
        when it is not written yet or already overwritten. A channel outside the ring reads the nearest. */
    float read (int channel, uint64_t index) const noexcept;

    /** The writer's thread. numSamples samples from absolute index firstIndex on, as read() gives them,
        copied in runs rather than one lookup per sample (a trigger copies whole bars). */
    void readSpan (int channel, uint64_t firstIndex, float* destination, int numSamples) const noexcept;

    /** The writer's thread, like the storage it counts. */
    int getNumChannels() const noexcept { return (int) channels.size(); }

    /** The writer's thread. The storage of a channel (the nearest one that exists; null for none): the
        sample at absolute index i lies at position i modulo capacity for as long as read() gives it.
        For readers that follow a stretch of the ring sample by sample without a lookup each. */
    const float* channelStorage (int channel) const noexcept
    {
        return channels.empty() ? nullptr : channels[(size_t) std::clamp (channel, 0, (int) channels.size() - 1)].get();
    }

    /** Reads the ring from a thread other than the writer's, for as long as it lives. */
    class Reader
    {
    public:
        explicit Reader (const CircularBuffer& ringToRead) noexcept;
        ~Reader();

        /** As CircularBuffer::read(), except that it gives 0 until the writer has seen this Reader
            (the next block written after it was made) and for the samples a block being written
            right now overwrites. */
        float read (int channel, uint64_t index) const noexcept;

    private:
        const CircularBuffer& ring;
        uint64_t ticket;

        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;
    };

    std::atomic<int> capacity { 0 };
    std::atomic<uint64_t> totalWritten { 0 };

private:
    using Channel = std::unique_ptr<float[]>;

    static constexpr int kMostChannelsAtOnce = 8;

    std::vector<Channel> channels;
    int writeIndex = 0;
    int allocatedCapacity = 0;

    // The channels' storage, for the writer's usual block (none when there are more channels than this).
    std::array<float*, kMostChannelsAtOnce> stored {};
    int numStored = 0;

    // totalWritten plus the block being copied in; equal to totalWritten between writes.
    std::atomic<uint64_t> writeLimit { 0 };

    // Readers on other threads: how many exist, the tickets handed out to them, the newest ticket the
    // writer has seen while guarding its writes, and how many reads are in progress right now.
    mutable std::atomic<int> attachedReaders { 0 };
    mutable std::atomic<uint64_t> ticketsIssued { 0 };
    std::atomic<uint64_t> ticketsSeen { 0 };
    mutable std::atomic<int> activeReads { 0 };

    const float* sampleAddress (int channel, uint64_t index, uint64_t cap) const noexcept;

    /** write() for a block that wraps, is longer than the ring or is being read: channel by channel, in
        at most two runs each. */
    float copyInRuns (const float* const* source, int numSourceChannels, int cap, int start, int skipped, int count,
                      bool atomically) noexcept;
};
