#include "engine/CircularBuffer.h"

#include <algorithm>

void CircularBuffer::prepare (int numChannels, int newCapacity)
{
    numChannels = std::max (0, numChannels);
    newCapacity = std::max (0, newCapacity);

    capacity.store (0);
    totalWritten.store (0);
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

    capacity.store (newCapacity);
}

void CircularBuffer::write (const float* const* source, int numSourceChannels, int numSamples) noexcept
{
    const auto cap = capacity.load (std::memory_order_relaxed);

    if (numSamples < 1 || cap == 0)
        return;

    if (source != nullptr && numSourceChannels > 0)
    {
        for (size_t c = 0; c < channels.size(); ++c)
        {
            const auto* in = source[std::min ((size_t) numSourceChannels - 1, c)];
            auto* out = channels[c].get();
            auto pos = writeIndex;

            // In runs up to the wrap, so the copy loop carries no wrap test per sample.
            for (int done = 0; done < numSamples;)
            {
                const auto run = std::min (numSamples - done, cap - pos);

                for (int i = 0; i < run; ++i)
                    out[pos + i].store (in[done + i], std::memory_order_relaxed);

                done += run;
                pos = pos + run == cap ? 0 : pos + run;
            }
        }
    }

    writeIndex = (int) (((uint64_t) writeIndex + (uint64_t) numSamples) % (uint64_t) cap);
    totalWritten.fetch_add ((uint64_t) numSamples, std::memory_order_release);
}

float CircularBuffer::read (int channel, uint64_t index) const noexcept
{
    const auto cap = (uint64_t) capacity.load (std::memory_order_relaxed);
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

    const auto cap = (uint64_t) capacity.load (std::memory_order_relaxed);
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

    while (index < end)
    {
        const auto pos = index % cap;
        const auto run = std::min (end - index, cap - pos);

        for (uint64_t i = 0; i < run; ++i)
            out[i] = source[pos + i].load (std::memory_order_relaxed);

        out += run;
        index += run;
    }

    std::fill (out, destination + numSamples, 0.0f);
}
