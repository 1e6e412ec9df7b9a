#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The capture ring: the most recent input, addressed by an absolute sample count since the last
    prepare. One writer (the audio thread); readers on the audio thread and on the message thread.

    The samples, the write count and the capacity are atomics, accessed with relaxed loads and stores
    (release and acquire for the write count): the capture view reads while the audio thread writes,
    without a lock, without a data race and without either side waiting. A drawing may still mix
    samples of two blocks, which only affects what is drawn. */
class CircularBuffer
{
public:
    /** Message thread. Sizes to numChannels x capacity zeros (negative values count as 0) and empties
        the ring. Preparing again with the same sizes keeps the storage, so a reader never sees it freed. */
    void prepare (int numChannels, int newCapacity);

    /** Audio thread. Source channel min(numSourceChannels - 1, c) feeds ring channel c. */
    void write (const float* const* source, int numSourceChannels, int numSamples) noexcept;

    /** The sample at absolute index, or 0 when it is not written yet or already overwritten.
        A channel outside the ring reads the nearest one. */
    float read (int channel, uint64_t index) const noexcept;

    /** numSamples samples from absolute index firstIndex on, as read() gives them, copied in runs
        rather than one lookup per sample (a trigger copies whole bars on the audio thread). */
    void readSpan (int channel, uint64_t firstIndex, float* destination, int numSamples) const noexcept;

    int getNumChannels() const noexcept { return (int) channels.size(); }

    std::atomic<int> capacity { 0 };
    std::atomic<uint64_t> totalWritten { 0 };

private:
    // Atomic samples: the capture view reads them on the message thread while the audio thread
    // writes. Relaxed loads and stores cost what plain ones do, without the data race.
    using Channel = std::unique_ptr<std::atomic<float>[]>;

    std::vector<Channel> channels;
    int writeIndex = 0;
    int allocatedCapacity = 0;
};
