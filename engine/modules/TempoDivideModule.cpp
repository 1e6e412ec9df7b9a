#include "engine/modules/TempoDivideModule.h"

#include "engine/AudioPathCode.h"
#include "engine/CircularBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
/** The playback speed process uses: the live rate clamped to 0.2 .. 4 (a non-finite one as 0.2). */
double playbackRate (double rate) noexcept { return rate >= 0.2 ? std::min (rate, 4.0) : 0.2; }
} // namespace

void TempoDivideModule::prepare (double newSampleRate, int numChannels, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    capacity = std::max ((int) (kStoreSeconds * sampleRate), 255) + 1;
    channelCount = numChannels < 2 ? 1 : 2;
    maxWrite = std::max (0, maxBlockSize);

    // Beyond what is due, each call copies twice what a block adds to the ring: the copy catches up
    // however small the blocks are, and costs a block no more than its own size.
    copyChunk = maxWrite > 0 ? (int) std::min (2LL * maxWrite, (long long) std::numeric_limits<int>::max()) : 4096;

    // The seam never crossfades longer than the longest smoothing time, so that much lead-in suffices.
    leadInCapacity = smoothingSamplesFor ((float) kMaxSmoothingMs);

    for (auto& channel : fragment)
        channel.assign ((size_t) (leadInCapacity + capacity), 0.0f);

    reset();
}

KELPWICK_AUDIO_PATH
void TempoDivideModule::reset() noexcept
{
    active = false;
    position = 0.0;
    fragmentLength = 0;
    leadIn = 0;
    source = nullptr;
    copied = 0;
    aheadEnd = 0;
}

KELPWICK_AUDIO_PATH
int TempoDivideModule::smoothingSamplesFor (float smoothingMs) const noexcept
{
    const float seconds = smoothingMs < 1.0f ? 0.001f : std::min (smoothingMs, (float) kMaxSmoothingMs) * 0.001f;
    return (int) ((float) sampleRate * seconds);
}

KELPWICK_AUDIO_PATH
void TempoDivideModule::trigger (const CircularBuffer& capture, int lengthSamples, float newRate, float smoothingMs,
                                 int samplesAfterTrigger) noexcept
{
    const auto written = capture.totalWritten.load();
    const auto ringCapacity = (uint64_t) std::max (0, capture.capacity.load());
    const auto later = (uint64_t) std::max (0, samplesAfterTrigger);

    // Nothing was heard before the trigger sample yet.
    if (written <= later || ringCapacity <= later || capacity <= 0 || fragment[0].empty())
        return;

    // The stretch ends where the trigger falls, not at the end of the block the ring already holds.
    const auto end = written - later;
    const auto kept = std::min (end, ringCapacity - later);

    const int smoothing = smoothingSamplesFor (smoothingMs);
    const int avail = (int) std::min (kept, (uint64_t) capacity);
    const int length = std::clamp (lengthSamples, std::min (64, avail), avail);

    fragmentLength = length;
    crossfade = seamInUse = std::min (length / 4, smoothing);

    // The input just before the stretch lets the seam run into the stretch's start in time; any
    // crossfade the voice may choose later is at most a quarter of the stretch and the longest smoothing.
    const auto before = (int) std::min (kept - (uint64_t) length, (uint64_t) leadInCapacity);
    leadIn = std::min (before, length / 4);

    source = &capture;
    firstIndex = end - (uint64_t) length - (uint64_t) leadIn;
    copied = 0;
    aheadEnd = 0;

    position = 0.0;
    rate = std::clamp ((double) newRate, 0.2, 4.0);
    active = true;

    // The oldest samples may already be due to go with the ring's next write.
    copyDue (0);
}

KELPWICK_AUDIO_PATH
void TempoDivideModule::copyDue (int numSamples) noexcept
{
    const int stored = leadIn + fragmentLength;

    if (source == nullptr || copied >= stored)
        return;

    int due = copyChunk >= stored - copied ? stored : copied + std::max (0, copyChunk);

    // The ring's next write takes the place of its oldest maxWrite samples.
    const auto written = source->totalWritten.load (std::memory_order_acquire);
    const auto ringCapacity = (uint64_t) std::max (0, source->capacity.load (std::memory_order_relaxed));
    const auto keptAfterNextWrite = written + (uint64_t) maxWrite;

    if (keptAfterNextWrite > ringCapacity + firstIndex)
        due = (int) std::max ((uint64_t) due,
                              std::min (keptAfterNextWrite - ringCapacity - firstIndex, (uint64_t) stored));

    // Everything this call's samples can read: the play position's reach and its interpolation neighbour.
    const double p = (position >= 0.0 && position < (double) fragmentLength) ? position : 0.0;
    const double reach =
        std::min (p + (double) std::max (0, numSamples) * playbackRate (rate) + 2.0, (double) fragmentLength);

    // The seam also reads the lead-in, which is older still; short of the seam only the stretch is read,
    // and that much of it is copied ahead of the lead-in (at most 80 ms of samples, too many for one block).
    const int longestSeam = leadIn > 0 ? std::min (leadIn, fragmentLength / 2) : fragmentLength / 2;

    if (reach >= (double) (fragmentLength - longestSeam))
        due = std::max (due, leadIn + (int) reach + 1);
    else
        copyStretchUpTo ((int) reach + 1);

    copyUpTo (due);
}

KELPWICK_AUDIO_PATH
void TempoDivideModule::copyRange (int from, int to) noexcept
{
    for (int c = 0; c < channelCount; ++c)
        source->readSpan (c, firstIndex + (uint64_t) from, fragment[(size_t) c].data() + from, to - from);
}

KELPWICK_AUDIO_PATH
void TempoDivideModule::copyUpTo (int storedEnd) noexcept
{
    const int stored = leadIn + fragmentLength;
    storedEnd = std::min (storedEnd, stored);

    if (source == nullptr || storedEnd <= copied)
        return;

    // The stretch's head may have been copied already, ahead of the lead-in.
    if (copied < leadIn && aheadEnd > leadIn && storedEnd > leadIn)
    {
        copyRange (copied, leadIn);
        copied = aheadEnd;
    }

    if (storedEnd > copied)
    {
        copyRange (copied, storedEnd);
        copied = storedEnd;
    }

    if (copied >= stored)
        source = nullptr;
}

KELPWICK_AUDIO_PATH
void TempoDivideModule::copyStretchUpTo (int stretchEnd) noexcept
{
    const int end = std::min (leadIn + stretchEnd, leadIn + fragmentLength);

    if (copied >= leadIn)
    {
        copyUpTo (end);
        return;
    }

    const int from = std::max (aheadEnd, leadIn);

    if (source == nullptr || end <= from)
        return;

    copyRange (from, end);
    aheadEnd = end;
}

KELPWICK_AUDIO_PATH
void TempoDivideModule::process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept
{
    const int N = std::min (fragmentLength, capacity);

    if (! active || N < 1 || numSamples < 1 || fragment[0].empty())
        return;

    copyDue (numSamples);

    const int longestSeam = leadIn > 0 ? std::min (leadIn, N / 2) : N / 2;
    const int askedSeam = std::clamp (crossfade, 0, longestSeam);
    int X = std::clamp (seamInUse, 0, longestSeam);
    const int lastStored = leadIn + N - 1;

    // With a lead-in the seam blends into the input that preceded the stretch and the wrap returns to the
    // stretch's start, so every pass lasts N / rate. Without one, later passes start after the crossfade.
    const auto seamSourceFor = [this] (int seam) { return leadIn > 0 ? leadIn - seam : 0; };
    const auto restartFor = [this] (int seam) { return leadIn > 0 ? 0 : seam; };
    int S = N - X;
    int seamSource = seamSourceFor (X);
    int restart = restartFor (X);
    const double r = playbackRate (rate);
    const int outChannels = channels != nullptr ? std::max (0, numChannels) : 0;
    constexpr float halfPi = juce::MathConstants<float>::halfPi;

    double p = (position >= 0.0 && position < (double) N) ? position : 0.0;

    for (int s = 0; s < numSamples; ++s)
    {
        // A new seam length would put a position inside a seam into plain play or the other way round, a
        // jump in the sound: it waits until the position is short of both seams.
        if (X != askedSeam && p < (double) (N - std::max (X, askedSeam)))
        {
            X = askedSeam;
            S = N - X;
            seamSource = seamSourceFor (X);
            restart = restartFor (X);
        }

        const int i0 = std::clamp ((int) p, 0, N - 1);
        const auto f = (float) (p - i0);
        const int i1 = std::min (i0 + 1, N - 1);
        const bool inSeam = X >= 1 && p >= (double) S;

        float fadeOut = 1.0f, fadeIn = 0.0f, g = 0.0f;
        int j0 = 0, j1 = 0;

        if (inSeam)
        {
            const double d = p - (double) S;
            const float angle = (float) d / (float) X * halfPi;
            fadeOut = std::cos (angle);
            fadeIn = std::sin (angle);

            const double q = (double) seamSource + d;
            j0 = std::clamp ((int) q, 0, lastStored);
            g = (float) (q - j0);
            j1 = std::min (j0 + 1, lastStored);
        }

        for (int k = 0; k < outChannels; ++k)
        {
            const float* src = fragment[(size_t) std::min (k, channelCount - 1)].data();
            const float* stretch = src + leadIn;
            const float a = stretch[i0] * (1.0f - f) + stretch[i1] * f;
            float out = a;

            if (inSeam)
                out = a * fadeOut + fadeIn * (src[j0] * (1.0f - g) + src[j1] * g);

            channels[k][startSample + s] = out;
        }

        p += r;

        if (p >= (double) N)
            p = (double) restart + std::fmod (p - (double) N, (double) (N - restart));
    }

    position = p;
    seamInUse = X;
}
