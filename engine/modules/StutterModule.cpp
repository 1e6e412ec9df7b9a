#include "engine/modules/StutterModule.h"

#include "engine/AudioPathCode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_core/juce_core.h>

namespace
{
constexpr float kHalfPi = juce::MathConstants<float>::halfPi;

/** The shortest fade from one read head to the next: even with the shortest smoothing a live change
    glides rather than clicks. */
constexpr double kShortestHeadFadeSeconds = 0.005;
} // namespace

void StutterModule::prepare (double newSampleRate, int numChannels, int maxSamples, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    maxWrite = std::max (0, maxBlockSize);

    // Beyond what the ring's next write takes, each call copies twice what a block adds to the ring, so
    // the copy catches up however small the blocks are, and costs a block no more than its own size.
    copyChunk = maxWrite > 0 ? (int) std::min (2LL * maxWrite, (long long) std::numeric_limits<int>::max())
                             : kUnknownBlockCopyChunk;
    capacity = std::max (maxSamples, 256);
    channels = numChannels < 2 ? 1 : 2;

    for (int c = 0; c < 2; ++c)
        fragment[(size_t) c].assign (c < channels ? (size_t) capacity : 0, 0.0f);

    reset();
}

KELPWICK_AUDIO_PATH
void StutterModule::reset() noexcept
{
    active = false;
    head.position = 0.0;
    head.passCompleted = false;
    headFadeLeft = 0;
    fadingFromEarlierFragment = false;
    fragmentLength = 0;
    longestLoop = 0;
    source = nullptr;
    copied = 0;
}

KELPWICK_AUDIO_PATH
int StutterModule::smoothingSamplesFor (float ms) const noexcept
{
    const auto seconds = ms < 1.0f ? 0.001f : std::min (ms, 50.0f) * 0.001f;
    return (int) ((float) sampleRate * seconds);
}

KELPWICK_AUDIO_PATH
int StutterModule::clampLength (int length, int upper) noexcept
{
    // A loop is never shorter than 32 samples unless the whole fragment is.
    return std::clamp (length, std::min (kShortestLoop, upper), upper);
}

KELPWICK_AUDIO_PATH
void StutterModule::trigger (const CircularBuffer& capture, int captureSamples, int loopSamples, float smoothingMs,
                             bool shouldReverse, int samplesAfterTrigger, int leadInSamples) noexcept
{
    const auto written = capture.totalWritten.load();
    const auto later = (uint64_t) std::max (0, samplesAfterTrigger);

    // Nothing was heard before the trigger sample yet.
    if (written <= later || capacity == 0)
        return;

    smoothing = smoothingSamplesFor (smoothingMs);

    // The loop ends where the trigger falls, not at the end of the block the ring already holds.
    const auto end = written - later;
    const auto ringCapacity = (uint64_t) std::max (0, capture.capacity.load());
    const auto keptBeforeEnd = ringCapacity > later ? ringCapacity - later : 0;
    const auto avail = (int) std::min ({ end, keptBeforeEnd, (uint64_t) capacity });

    if (avail < 1)
        return;

    const auto musical = std::max ({ captureSamples, loopSamples, 0 });
    const auto leadIn = std::clamp (leadInSamples, 0, std::numeric_limits<int>::max() - musical);

    fragmentLength = std::clamp (musical + leadIn, std::min (kShortestLoop, avail), avail);
    longestLoop = std::clamp (musical, std::min (kShortestLoop, fragmentLength), fragmentLength);

    // Still heard (a voice re-triggered while it fades out): the old loop runs on under a fade to the new
    // one rather than stopping in one sample. Of a fade already under way, the louder head goes on.
    const bool heard = active && head.loopLength > 0 && head.fragmentLength > 0;

    if (heard)
    {
        if (headFadeLeft > 0 && headFadeLeft * 2 > headFadeLength)
        {
            head = fadingHead;

            // Its fragment is still in the store, but for what the fragment since has copied over it.
            if (fadingFromEarlierFragment)
                earlierKeptFrom = std::max (earlierKeptFrom, copied);
            else
                keepAsEarlierFragment();
        }
        else
        {
            keepAsEarlierFragment();
        }

        earlierRing = &capture;
    }

    source = &capture;
    firstIndex = end - (uint64_t) fragmentLength;
    copied = 0;

    const auto earlier = head;
    head.reverse = requestedReverse = shouldReverse;
    head.position = 0.0;
    head.passCompleted = false;
    head.fragmentLength = fragmentLength;
    headFadeLeft = 0;
    fadingFromEarlierFragment = false;
    active = true;
    head.loopLength = requestedLoop = clampLength (loopSamples, longestLoop);
    head.crossfade = std::min (head.loopLength / 4, smoothing);

    if (heard)
    {
        fadingHead = earlier;
        fadingFromEarlierFragment = true;
        startHeadFade (true);
    }

    // The oldest samples may already be due to go with the ring's next write.
    copyDue();
}

KELPWICK_AUDIO_PATH
void StutterModule::keepAsEarlierFragment() noexcept
{
    earlierFirstIndex = firstIndex;
    earlierKeptFrom = 0;
    earlierCopied = copied;
}

KELPWICK_AUDIO_PATH
void StutterModule::copyDue() noexcept
{
    if (source == nullptr || copied >= fragmentLength)
        return;

    // While the earlier fragment's loop fades out of the store, only what must be kept is copied over it.
    auto due = fadingFromEarlierFragment ? copied : std::min (fragmentLength, copied + copyChunk);

    // The ring's next write takes the place of its oldest maxWrite samples.
    const auto written = source->totalWritten.load (std::memory_order_relaxed);
    const auto ringCapacity = (uint64_t) std::max (0, source->capacity.load (std::memory_order_relaxed));
    const auto keptAfterNextWrite = written + (uint64_t) maxWrite;

    if (keptAfterNextWrite > ringCapacity + firstIndex)
        due = (int) std::max ((uint64_t) due,
                              std::min (keptAfterNextWrite - ringCapacity - firstIndex, (uint64_t) fragmentLength));

    copyUpTo (due);
}

KELPWICK_AUDIO_PATH
void StutterModule::copyUpTo (int end) noexcept
{
    end = std::min (end, fragmentLength);

    if (source == nullptr || end <= copied)
        return;

    for (int c = 0; c < channels; ++c)
        source->readSpan (c, firstIndex + (uint64_t) copied, fragment[(size_t) c].data() + copied, end - copied);

    copied = end;

    if (copied >= fragmentLength)
        source = nullptr;
}

KELPWICK_AUDIO_PATH
void StutterModule::setLoopLength (int loopSamples) noexcept
{
    if (! active || fragmentLength <= 0)
        return;

    requestedLoop = clampLength (loopSamples, longestLoop);
    followRequests();
}

KELPWICK_AUDIO_PATH
void StutterModule::setSmoothingMs (float ms) noexcept
{
    smoothing = smoothingSamplesFor (ms);

    if (head.loopLength > 0)
        followRequests();
}

KELPWICK_AUDIO_PATH
void StutterModule::setReverse (bool shouldReverse) noexcept
{
    requestedReverse = shouldReverse;

    if (head.loopLength > 0)
        followRequests();
    else
        head.reverse = shouldReverse;
}

KELPWICK_AUDIO_PATH
void StutterModule::followRequests() noexcept
{
    const auto loop = requestedLoop > 0 ? requestedLoop : head.loopLength;
    const auto seam = std::min (loop / 4, smoothing);

    if (loop == head.loopLength && seam == head.crossfade && requestedReverse == head.reverse)
        return;

    // Not playing: nothing is heard that could jump.
    if (! active)
    {
        head.loopLength = loop;
        head.crossfade = seam;
        head.reverse = requestedReverse;
        return;
    }

    if (headFadeLeft > 0)
        return;

    fadingHead = head;
    head.loopLength = loop;
    head.crossfade = seam;
    head.reverse = requestedReverse;

    // The new head keeps the place in the pass, so the loop stays on the grid of its trigger.
    if (head.position >= (double) loop)
        head.position = std::fmod (head.position, (double) loop);

    // Two heads on the same input sample in the same direction play one sound until a seam parts them (a
    // new seam length, a halved loop late in its pass): a linear fade leaves that sound as it is. Heads
    // apart in the input play two sounds: an equal-power fade keeps their level.
    startHeadFade (fadingHead.reverse != head.reverse || readIndex (fadingHead) != readIndex (head));
}

KELPWICK_AUDIO_PATH
void StutterModule::startHeadFade (bool keepPower) noexcept
{
    headFadeKeepsPower = keepPower;
    const auto shortest = (int) (sampleRate * kShortestHeadFadeSeconds);
    headFadeLength = headFadeLeft = std::max ({ smoothing, shortest, 1 });
}

template <typename Fetch>
KELPWICK_AUDIO_PATH float StutterModule::sampleAt (const Fetch& at, const Head& h) const noexcept
{
    const auto L = h.loopLength;
    const auto X = h.crossfade;
    const auto p = h.position;
    const auto length = h.fragmentLength;
    const auto base = length - L;
    const auto last = L - 1;

    const auto indexOf = [length, base] (double pos)
    { return std::clamp (base + (int) std::max (0.0, pos), 0, length - 1); };

    const auto forwardOrBack = [reversed = h.reverse, last] (double pos)
    { return reversed ? (double) last - pos : pos; };

    if (X < 1)
        return at (indexOf (forwardOrBack (p)));

    if (seamHasPreRoll (h))
    {
        if (! h.reverse)
        {
            // The tail fades into the input that led up to the loop start, which then continues
            // seamlessly into the loop's first sample at the wrap.
            if (p >= (double) (L - X))
            {
                const auto t = p - (double) (L - X);
                const auto angle = (float) (t / X) * kHalfPi;
                const auto lead = std::clamp (base - X + (int) t, 0, length - 1);
                return at (indexOf (p)) * std::cos (angle) + std::sin (angle) * at (lead);
            }

            return at (indexOf (p));
        }

        // Backwards the previous pass ends on the loop's oldest sample; its reading continues into
        // the older input while the newest end fades in.
        if (h.passCompleted && p < (double) X)
        {
            const auto angle = (float) (p / X) * kHalfPi;
            const auto trail = std::clamp (base - 1 - (int) p, 0, length - 1);
            return at (indexOf ((double) last - p)) * std::sin (angle) + std::cos (angle) * at (trail);
        }

        return at (indexOf ((double) last - p));
    }

    // Not enough older input: blend the tail with the loop's own head instead.
    if (p >= (double) (L - X))
    {
        const auto t = p - (double) (L - X);
        const auto angle = (float) (t / X) * kHalfPi;
        return at (indexOf (forwardOrBack (p))) * std::cos (angle)
               + std::sin (angle) * at (indexOf (forwardOrBack (t)));
    }

    return at (indexOf (forwardOrBack (p)));
}

KELPWICK_AUDIO_PATH
int StutterModule::readIndex (const Head& h) const noexcept
{
    const auto inPass = (int) std::max (0.0, h.reverse ? (double) (h.loopLength - 1) - h.position : h.position);
    return h.fragmentLength - h.loopLength + inPass;
}

KELPWICK_AUDIO_PATH
void StutterModule::advance (Head& h) const noexcept
{
    h.position += 1.0;

    if (h.position >= (double) h.loopLength)
    {
        // Without pre-roll the head's first crossfade samples were already heard in the seam.
        h.position = seamHasPreRoll (h) ? 0.0 : (double) h.crossfade;
        h.passCompleted = true;
    }
}

template <typename Fetch>
KELPWICK_AUDIO_PATH void StutterModule::render (const Fetch& fetch, float* out, int numSamples, Head& h) const noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        out[i] = sampleAt (fetch, h);
        advance (h);
    }
}

KELPWICK_AUDIO_PATH
void StutterModule::renderStored (const float* stored, float* out, int numSamples, Head& h) const noexcept
{
    // Forwards and away from the seam the loop is the stored fragment read straight on: those stretches
    // are copied as they are, the seam and the backward loop go sample by sample.
    const auto straightEnd = h.crossfade >= 1 ? h.loopLength - h.crossfade : h.loopLength;
    const auto base = h.fragmentLength - h.loopLength;
    const auto fetch = [stored] (int i) { return stored[i]; };

    for (int i = 0; i < numSamples;)
    {
        const auto p = h.position;

        if (! h.reverse && p >= 0.0 && p < (double) straightEnd && p == std::floor (p))
        {
            const auto from = (int) p;
            const auto run = std::min (numSamples - i, straightEnd - from);
            std::copy (stored + base + from, stored + base + from + run, out + i);
            i += run;
            h.position += (double) run;

            if (h.position >= (double) h.loopLength)
            {
                h.position = seamHasPreRoll (h) ? 0.0 : (double) h.crossfade;
                h.passCompleted = true;
            }

            continue;
        }

        out[i++] = sampleAt (fetch, h);
        advance (h);
    }
}

template <typename FetchFrom, typename FetchTo>
KELPWICK_AUDIO_PATH int StutterModule::renderHeadFade (const FetchFrom& fetchFrom, const FetchTo& fetchTo, float* out,
                                                       int numSamples, Head& from, Head& to,
                                                       int& fadeLeft) const noexcept
{
    const auto n = std::min (numSamples, fadeLeft);

    for (int i = 0; i < n; ++i)
    {
        const auto done = (float) (headFadeLength - fadeLeft) / (float) headFadeLength;
        const auto outgoing = sampleAt (fetchFrom, from);
        const auto incoming = sampleAt (fetchTo, to);

        if (headFadeKeepsPower)
            out[i] = outgoing * std::cos (done * kHalfPi) + std::sin (done * kHalfPi) * incoming;
        else
            out[i] = outgoing + done * (incoming - outgoing);

        advance (from);
        advance (to);
        --fadeLeft;
    }

    return n;
}

KELPWICK_AUDIO_PATH
void StutterModule::process (float* const* channelData, int numChannels, int startSample, int numSamples) noexcept
{
    if (! active || head.loopLength < 1 || numSamples < 1)
        return;

    copyDue();

    // A change asked for while the last fade ran.
    if (headFadeLeft == 0)
        followRequests();

    auto endHead = head;
    auto endFadingHead = fadingHead;
    auto endFadeLeft = headFadeLeft;

    if (numChannels < 1 || channelData == nullptr)
    {
        const auto fading = std::min (numSamples, endFadeLeft);

        for (int i = 0; i < numSamples; ++i)
            advance (endHead);

        for (int i = 0; i < fading; ++i)
            advance (endFadingHead);

        endFadeLeft -= fading;
    }

    for (int k = 0; k < numChannels && channelData != nullptr; ++k)
    {
        const auto channel = std::min (k, channels - 1);
        const auto* stored = fragment[(size_t) channel].data();
        auto* out = channelData[k] + startSample;
        auto h = head;
        auto fading = fadingHead;
        auto fadeLeft = headFadeLeft;

        // The earlier fragment where the store still holds it, else where the ring still does.
        const auto fromEarlier = [this, stored, channel] (int i)
        {
            if (i >= std::max (copied, earlierKeptFrom) && i < earlierCopied)
                return stored[i];

            return earlierRing != nullptr ? earlierRing->read (channel, earlierFirstIndex + (uint64_t) i) : 0.0f;
        };

        // The fade still under way, the new head reading through fetch: the fading head reads the earlier
        // fragment when the fade began on one, else this fragment too. Returns the samples it rendered.
        const auto renderFadeInto = [&] (const auto& fetch)
        {
            if (fadeLeft <= 0)
                return 0;

            return fadingFromEarlierFragment ? renderHeadFade (fromEarlier, fetch, out, numSamples, fading, h, fadeLeft)
                                             : renderHeadFade (fetch, fetch, out, numSamples, fading, h, fadeLeft);
        };

        if (copied >= fragmentLength)
        {
            const auto faded = renderFadeInto ([stored] (int i) { return stored[i]; });
            renderStored (stored, out + faded, numSamples - faded, h);
        }
        else
        {
            // Still being copied: the rest is read where it lies in the ring, which keeps every sample
            // not copied yet (the copy stays ahead of its overwriting).
            const auto* ring = source->channelStorage (channel);
            const auto ringCapacity = source->capacity.load (std::memory_order_relaxed);
            const auto ringStart = (int) (firstIndex % (uint64_t) std::max (1, ringCapacity));
            const auto fromRing = [stored, ring, ringCapacity, ringStart, copiedSoFar = copied] (int i)
            {
                if (i < copiedSoFar)
                    return stored[i];

                const auto at = ringStart + i;
                return ring[at >= ringCapacity ? at - ringCapacity : at];
            };
            const auto faded = renderFadeInto (fromRing);
            render (fromRing, out + faded, numSamples - faded, h);
        }

        endHead = h;
        endFadingHead = fading;
        endFadeLeft = fadeLeft;
    }

    head = endHead;
    fadingHead = endFadingHead;
    headFadeLeft = endFadeLeft;

    if (headFadeLeft == 0)
        fadingFromEarlierFragment = false;
}

KELPWICK_AUDIO_PATH
float StutterModule::readFragmentSample (int channel, double atPosition) const noexcept
{
    if (fragmentLength < 1 || head.loopLength < 1)
        return 0.0f;

    const auto c = std::clamp (channel, 0, channels - 1);
    const auto* stored = fragment[(size_t) c].data();
    const auto fetch = [this, stored, c] (int i)
    { return i < copied || source == nullptr ? stored[i] : source->read (c, firstIndex + (uint64_t) i); };
    auto at = head;
    at.position = atPosition;
    return sampleAt (fetch, at);
}
