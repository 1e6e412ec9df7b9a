#include "engine/CircularBuffer.h"

#include "engine/AudioPathCode.h"
#include "engine/PeakLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace
{
// Relaxed atomic accesses to plain floats (what C++20's atomic_ref offers), for the few samples a
// Reader reads and for the rare block written while it reads.
float loadRelaxed (const float& source) noexcept
{
    float value;
    __atomic_load (&source, &value, __ATOMIC_RELAXED);
    return value;
}

float copyIn (float* destination, const float* source, int numSamples, bool atomically, float peak) noexcept
{
    if (! atomically)
    {
        const auto runPeak = vx::copyMeasuringPeak (destination, source, numSamples, 0.0f);

        // A NaN or Inf the host handed in would stay in every line and loop fed from the ring.
        if (! (runPeak < std::numeric_limits<float>::infinity()))
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (destination[i]))
                    destination[i] = 0.0f;

        return std::max (peak, runPeak);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        auto value = std::isfinite (source[i]) ? source[i] : 0.0f;
        __atomic_store (destination + i, &value, __ATOMIC_RELAXED);
    }

    return vx::detail::accumulatePeak<false> (peak, source, numSamples, nullptr);
}
} // namespace

void CircularBuffer::prepare (int numChannels, int newCapacity)
{
    numChannels = std::max (0, numChannels);
    newCapacity = std::max (0, newCapacity);

    // A Reader's read that began before the capacity went to 0 may still be looking at the storage;
    // one that begins after it sees 0 and leaves the storage alone.
    capacity.store (0);

    while (activeReads.load() != 0)
        std::this_thread::yield();

    totalWritten.store (0);
    writeLimit.store (0);
    writeIndex = 0;

    if (numChannels != (int) channels.size() || newCapacity != allocatedCapacity)
    {
        channels.clear();

        for (int c = 0; c < numChannels; ++c)
            channels.emplace_back (new float[(size_t) newCapacity]);

        allocatedCapacity = newCapacity;
    }

    numStored = std::min ((int) channels.size(), kMostChannelsAtOnce);

    // Entries past the channels repeat the first, so the writer can take a pair without looking.
    for (int c = 0; c < kMostChannelsAtOnce; ++c)
        stored[(size_t) c] = c < numStored ? channels[(size_t) c].get() : (numStored > 0 ? stored[0] : nullptr);

    if ((int) channels.size() > kMostChannelsAtOnce)
        numStored = 0;

    // One call per channel (all-zero bytes are 0.0f): in the sanitizer builds a loop of stores is
    // checked store by store, which took longer than the rest of a fuzz input.
    for (auto& channel : channels)
        std::memset (channel.get(), 0, sizeof (float) * (size_t) newCapacity);

    capacity.store (newCapacity);
}

KELPWICK_AUDIO_PATH
float CircularBuffer::write (const float* const* source, int numSourceChannels, int numSamples) noexcept
{
    const auto cap = capacity.load (std::memory_order_relaxed);

    if (numSamples < 1 || cap == 0)
        return -1.0f;

    const auto written = totalWritten.load (std::memory_order_relaxed);
    const auto end = written + (uint64_t) numSamples;

    // Tickets first: a Reader counts itself in before it takes its ticket, so once its ticket is seen
    // here, so is its count, and this block is guarded.
    const auto tickets = ticketsIssued.load (std::memory_order_acquire);
    const bool guarded = attachedReaders.load (std::memory_order_acquire) > 0;
    auto readInProgress = false;

    if (guarded)
    {
        // The limit goes out before the look for reads (both sequentially consistent): a read that the
        // look misses began after it, so it sees the limit and keeps off the samples this block
        // overwrites; a read the look finds gets atomic stores. No plain store meets a concurrent load.
        writeLimit.store (end, std::memory_order_seq_cst);
        readInProgress = activeReads.load (std::memory_order_seq_cst) != 0;
    }
    else
    {
        writeLimit.store (end, std::memory_order_relaxed);
    }

    // Of a block longer than the ring only its newest cap samples would remain.
    const auto skipped = numSamples > cap ? numSamples - cap : 0;
    const auto count = numSamples - skipped;
    auto start = writeIndex;
    auto peak = -1.0f;

    // Most blocks: one run per channel, read by nobody right now; every channel copied and measured in one
    // go, and a sample that is not finite cleared from the ring afterwards.
    if (skipped == 0 && count <= cap - start && ! readInProgress && source != nullptr && numSourceChannels > 0
        && numStored > 0)
    {
        // A stereo ring is the usual one; the first pair is all it needs.
        float* out[kMostChannelsAtOnce];
        const float* in[kMostChannelsAtOnce];
        out[0] = stored[0] + start;
        out[1] = stored[1] + start;
        in[0] = source[0];
        in[1] = source[numSourceChannels > 1 ? 1 : 0];

        for (int c = 2; c < numStored; ++c)
        {
            out[c] = stored[(size_t) c] + start;
            in[c] = source[std::min (numSourceChannels - 1, c)];
        }

        peak = vx::copyMeasuringPeak (out, in, numStored, count, 0.0f);

        if (! (peak < std::numeric_limits<float>::infinity()))
            for (int c = 0; c < numStored; ++c)
                for (int i = 0; i < count; ++i)
                    if (! std::isfinite (out[c][i]))
                        out[c][i] = 0.0f;
    }
    else
    {
        // A block that fits wraps the write position at most once; only a longer one needs a division.
        if (skipped > 0)
            start = (int) (((uint64_t) writeIndex + (uint64_t) skipped) % (uint64_t) cap);

        peak = copyInRuns (source, numSourceChannels, cap, start, skipped, count, readInProgress);
    }

    writeIndex = start + count >= cap ? start + count - cap : start + count;
    totalWritten.store (end, std::memory_order_release);

    // The Readers whose tickets this block saw may read from now on: every later block is guarded for
    // as long as they exist.
    if (guarded && ticketsSeen.load (std::memory_order_relaxed) != tickets)
        ticketsSeen.store (tickets, std::memory_order_release);

    return peak;
}

KELPWICK_AUDIO_PATH
float CircularBuffer::copyInRuns (const float* const* source, int numSourceChannels, int cap, int start, int skipped,
                                  int count, bool atomically) noexcept
{
    if (source == nullptr || numSourceChannels < 1 || channels.empty())
        return -1.0f;
    const auto firstRun = std::min (count, cap - start);
    auto peak = 0.0f;

    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto* in = source[std::min ((size_t) numSourceChannels - 1, c)];
        auto* out = channels[c].get();

        if (skipped > 0)
            peak = vx::detail::accumulatePeak<false> (peak, in, skipped, nullptr);

        in += skipped;
        peak = copyIn (out + start, in, firstRun, atomically, peak);

        if (count > firstRun)
            peak = copyIn (out, in + firstRun, count - firstRun, atomically, peak);
    }

    return peak;
}

KELPWICK_AUDIO_PATH
const float* CircularBuffer::sampleAddress (int channel, uint64_t index, uint64_t cap) const noexcept
{
    if (channels.empty())
        return nullptr;

    const auto c = (size_t) std::clamp (channel, 0, (int) channels.size() - 1);
    return channels[c].get() + index % cap;
}

KELPWICK_AUDIO_PATH
float CircularBuffer::read (int channel, uint64_t index) const noexcept
{
    const auto cap = (uint64_t) capacity.load (std::memory_order_relaxed);
    const auto written = totalWritten.load (std::memory_order_relaxed);

    if (cap == 0 || index >= written || written - index > cap)
        return 0.0f;

    const auto* sample = sampleAddress (channel, index, cap);
    return sample != nullptr ? *sample : 0.0f;
}

CircularBuffer::Reader::Reader (const CircularBuffer& ringToRead) noexcept : ring (ringToRead)
{
    ring.attachedReaders.fetch_add (1);
    ticket = ring.ticketsIssued.fetch_add (1) + 1;
}

CircularBuffer::Reader::~Reader() { ring.attachedReaders.fetch_sub (1, std::memory_order_release); }

float CircularBuffer::Reader::read (int channel, uint64_t index) const noexcept
{
    // Until the writer has seen this Reader it may still copy blocks without looking for reads.
    if (ring.ticketsSeen.load (std::memory_order_acquire) < ticket)
        return 0.0f;

    ring.activeReads.fetch_add (1);

    auto value = 0.0f;
    const auto cap = (uint64_t) ring.capacity.load();

    // The oldest readable index is counted from the limit, not from the write count, so a block being
    // copied in right now is never read from.
    if (cap > 0)
    {
        const auto limit = ring.writeLimit.load();
        const auto written = ring.totalWritten.load (std::memory_order_acquire);

        if (index < written && limit - index <= cap)
            if (const auto* sample = ring.sampleAddress (channel, index, cap))
                value = loadRelaxed (*sample);
    }

    ring.activeReads.fetch_sub (1, std::memory_order_release);
    return value;
}

KELPWICK_AUDIO_PATH
void CircularBuffer::readSpan (int channel, uint64_t firstIndex, float* destination, int numSamples) const noexcept
{
    if (destination == nullptr || numSamples < 1)
        return;

    // The writer's own thread: nothing is written while this runs, so plain copies are safe.
    const auto cap = (uint64_t) capacity.load (std::memory_order_relaxed);
    const auto written = totalWritten.load (std::memory_order_relaxed);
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
        std::memcpy (out, source + pos, sizeof (float) * (size_t) run);
        out += run;
        index += run;
    }

    std::fill (out, destination + numSamples, 0.0f);
}
