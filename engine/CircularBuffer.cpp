#include "engine/CircularBuffer.h"

#include <algorithm>

namespace
{
void copyIn (std::atomic<float>* destination, const float* source, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        destination[i].store (source[i], std::memory_order_relaxed);
}

void copyOut (float* destination, const std::atomic<float>* source, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] = source[i].load (std::memory_order_relaxed);
}
} // namespace

void CircularBuffer::prepare (int numChannels, int newCapacity)
{
    numChannels = std::max (0, numChannels);
    newCapacity = std::max (0, newCapacity);

    capacity.store (0, std::memory_order_release);
    totalWritten.store (0, std::memory_order_release);
    writeIndex = 0;

    const bool sameSize = numChannels == (int) channels.size() && newCapacity == allocatedCapacity;

    if (! sameSize)
    {
        channels.clear();

        for (int c = 0; c < numChannels; ++c)
            channels.emplace_back (new std::atomic<float>[(size_t) newCapacity]);

        allocatedCapacity = newCapacity;
    }

    for (auto& channel : channels)
        for (int i = 0; i < newCapacity; ++i)
            channel[(size_t) i].store (0.0f, std::memory_order_relaxed);

    capacity.store (newCapacity, std::memory_order_release);
}

void CircularBuffer::write (const float* const* source, int numSourceChannels, int numSamples) noexcept
{
    const auto cap = capacity.load (std::memory_order_relaxed);

    if (numSamples < 1 || cap == 0)
        return;

    // Of a block longer than the ring only its newest cap samples would remain.
    const auto skipped = numSamples > cap ? numSamples - cap : 0;
    const auto count = numSamples - skipped;

    // A block that fits wraps the write position at most once; only a longer one needs a division.
    const auto start =
        skipped == 0 ? writeIndex : (int) (((uint64_t) writeIndex + (uint64_t) skipped) % (uint64_t) cap);

    if (source != nullptr && numSourceChannels > 0)
    {
        const auto firstRun = std::min (count, cap - start);

        for (size_t c = 0; c < channels.size(); ++c)
        {
            const auto* in = source[std::min ((size_t) numSourceChannels - 1, c)] + skipped;
            auto* out = channels[c].get();

            copyIn (out + start, in, firstRun);

            if (count > firstRun)
                copyIn (out, in + firstRun, count - firstRun);
        }
    }

    writeIndex = start + count >= cap ? start + count - cap : start + count;

    // The only writer: a plain release store publishes the block without a locked read-modify-write.
    totalWritten.store (totalWritten.load (std::memory_order_relaxed) + (uint64_t) numSamples,
                        std::memory_order_release);
}

float CircularBuffer::read (int channel, uint64_t index) const noexcept
{
    const auto cap = (uint64_t) capacity.load (std::memory_order_acquire);
    const auto written = totalWritten.load (std::memory_order_acquire);

    if (cap == 0 || channels.empty() || index >= written || written - index > cap)
        return 0.0f;

    const auto c = (size_t) std::clamp (channel, 0, (int) channels.size() - 1);
    return channels[c][index % cap].load (std::memory_order_relaxed);
}

void CircularBuffer::readSpan (int channel, uint64_t firstIndex, float* destination, int numSamples) const noexcept
{
    if (destination == nullptr || numSamples < 1)
        return;

    const auto cap = (uint64_t) capacity.load (std::memory_order_acquire);
    const auto written = totalWritten.load (std::memory_order_acquire);
    const auto count = (uint64_t) numSamples;

    if (cap == 0 || channels.empty())
    {
        std::fill (destination, destination + numSamples, 0.0f);
        return;
    }

    // The readable window is [oldest, written); everything else reads as silence.
    const auto oldest = written > cap ? written - cap : 0;
    const auto begin = std::clamp (firstIndex, oldest, std::max (oldest, written));
    const auto end = std::clamp (firstIndex + count, begin, std::max (begin, written));
    const auto leading = std::min (count, begin - std::min (begin, firstIndex));

    std::fill (destination, destination + leading, 0.0f);

    const auto c = (size_t) std::clamp (channel, 0, (int) channels.size() - 1);
    const auto* source = channels[c].get();
    auto* out = destination + leading;
    auto index = begin;

    // At most two runs: up to the ring's end, then from its start.
    while (index < end)
    {
        const auto pos = index % cap;
        const auto run = std::min (end - index, cap - pos);
        copyOut (out, source + pos, (int) run);
        out += run;
        index += run;
    }

    std::fill (out, destination + numSamples, 0.0f);
}
