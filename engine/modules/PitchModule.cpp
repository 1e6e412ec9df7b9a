#include "engine/modules/PitchModule.h"

#include "engine/AudioPathCode.h"
#include "engine/CircularBuffer.h"
#include "engine/modules/FastSine.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

void PitchModule::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    channelCount = numChannels < 2 ? 1 : 2;
    window = std::max ((int) (0.035 * sampleRate), 256);
    lineLength = 2 * window + 64;
    line.assign (2 * (size_t) lineLength, 0.0f);
    reset();
}

KELPWICK_AUDIO_PATH
void PitchModule::reset() noexcept
{
    writeIndex = 0;
    written = 0;
    phase = 0.0;
    ratio = 1.0;
    heardAvailable = 0;
}

KELPWICK_AUDIO_PATH
void PitchModule::trigger (bool fromSilence, const CircularBuffer* heard, uint64_t triggerIndex) noexcept
{
    if (fromSilence)
    {
        reset();

        if (heard != nullptr)
            listenBefore (*heard, triggerIndex);
    }

    ratio = 1.0;
}

KELPWICK_AUDIO_PATH
void PitchModule::listenBefore (const CircularBuffer& heard, uint64_t triggerIndex) noexcept
{
    const auto capacity = heard.capacity.load (std::memory_order_relaxed);
    const auto total = heard.totalWritten.load (std::memory_order_relaxed);

    // The taps read at most a window before the trigger, and only until the line has been written all
    // round: the ring, which keeps seconds, still holds all of it by then, so nothing is copied here.
    if (capacity < 4 * lineLength || triggerIndex > total || heard.channelStorage (0) == nullptr)
        return;

    const auto oldestKept = total > (uint64_t) capacity ? total - (uint64_t) capacity : 0;
    const auto kept = triggerIndex - std::min (triggerIndex, oldestKept);

    heardChannels = { heard.channelStorage (0), heard.channelStorage (1) };
    heardCapacity = capacity;
    heardTriggerAt = (int) (triggerIndex % (uint64_t) capacity);
    heardAvailable = (int) std::min (kept, (uint64_t) lineLength);
}

namespace
{
/** A pair of floats (left, right) and the few operations a tap needs, each done on both sides alike. */
#if defined(__SSE2__) || defined(_M_X64)
struct Pair
{
    __m128 v;

    static Pair load (const float* at) noexcept
    {
        return { _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (at))) };
    }
    static Pair both (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Pair of (float l, float r) noexcept { return { _mm_setr_ps (l, r, 0.0f, 0.0f) }; }
    Pair operator* (Pair o) const noexcept { return { _mm_mul_ps (v, o.v) }; }
    Pair operator+ (Pair o) const noexcept { return { _mm_add_ps (v, o.v) }; }
    float left() const noexcept { return _mm_cvtss_f32 (v); }
    float right() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }
};
#else
struct Pair
{
    float l, r;

    static Pair load (const float* at) noexcept { return { at[0], at[1] }; }
    static Pair both (float x) noexcept { return { x, x }; }
    static Pair of (float left, float right) noexcept { return { left, right }; }
    Pair operator* (Pair o) const noexcept { return { l * o.l, r * o.r }; }
    Pair operator+ (Pair o) const noexcept { return { l + o.l, r + o.r }; }
    float left() const noexcept { return l; }
    float right() const noexcept { return r; }
};
#endif

/** The two window weights: sin (angle) for angle 0 .. pi and |sin (pi / 2 - angle)|, both through the
    same odd polynomial, evaluated side by side. */
inline void windowWeights (double angle, float& g1, float& g2) noexcept
{
    constexpr double halfPi = juce::MathConstants<double>::halfPi;
    const double a = angle <= halfPi ? angle : 2.0 * halfPi - angle;
    const double b = halfPi - angle;

#if defined(__SSE2__) || defined(_M_X64)
    const __m128d x = _mm_set_pd (b, a);
    const __m128d x2 = _mm_mul_pd (x, x);
    const auto k = [] (double c) { return _mm_set1_pd (c); };
    const auto step = [&x2] (__m128d c, __m128d acc) { return _mm_add_pd (c, _mm_mul_pd (x2, acc)); };
    const __m128d poly =
        step (k (1.0),
              step (k (-1.0 / 6.0), step (k (1.0 / 120.0),
                                          step (k (-1.0 / 5040.0), step (k (1.0 / 362880.0), k (-1.0 / 39916800.0))))));
    const __m128d sines = _mm_mul_pd (x, poly);
    g1 = (float) _mm_cvtsd_f64 (sines);
    g2 = (float) std::abs (_mm_cvtsd_f64 (_mm_unpackhi_pd (sines, sines)));
#else
    g1 = (float) vx::dsp::sinQuarter (a);
    g2 = (float) std::abs (vx::dsp::sinQuarter (b));
#endif
}
} // namespace

template <bool filling>
KELPWICK_AUDIO_PATH void PitchModule::run (float* const* channels, int numChannels, int startSample,
                                           int numSamples) noexcept
{
    const int L = lineLength;
    const auto W = (double) window;
    const double halfWindow = 0.5 * W;
    const double piOverWindow = juce::MathConstants<double>::pi / W;
    const int c = channels != nullptr ? std::clamp (numChannels, 0, channelCount) : 0;
    float* const store = line.data();
    float* const left = c >= 1 ? channels[0] + startSample : nullptr;
    float* const right = c >= 2 ? channels[1] + startSample : nullptr;

    // The glide ends on a value the recurrence no longer moves: then the ratio holds for the block.
    const bool gliding = ratio + glide * (targetRatio - ratio) != ratio;
    int w = writeIndex;
    int fresh = written;

    // The input heard back samples before the trigger sample, for a tap reaching behind what was written
    // since; silence where the ring has none.
    const auto heardBefore = [this] (int back) noexcept
    {
        if (back > heardAvailable)
            return Pair::both (0.0f);

        auto at = heardTriggerAt - back;

        if (at < 0)
            at += heardCapacity;

        return Pair::of (heardChannels[0][at], heardChannels[1][at]);
    };

    const auto tap = [store, L, &w, &fresh, &heardBefore] (double tapPhase) noexcept
    {
        juce::ignoreUnused (fresh, heardBefore); // only the filling instantiation reads them
        // tapPhase lies in 0 .. W and W < L, so one wrap brings the read position into the line.
        double pos = (double) w - tapPhase;

        if (pos < 0.0)
            pos += (double) L;

        // Never negative here, so truncation is the floor (and far cheaper than the library's).
        int i = (int) pos;
        const auto f = (float) (pos - (double) i);

        if (i >= L)
            i -= L;

        const int next = i + 1 < L ? i + 1 : 0;
        Pair a = Pair::load (store + 2 * i), b = Pair::load (store + 2 * next);

        if constexpr (filling)
        {
            // Not written since the reset: what came that many samples before the first sample written
            // (the one at the write index is this sample's own, written fresh samples after the reset).
            const auto before = [w, L, fresh] (int at) { return (w - at < 0 ? w - at + L : w - at) - fresh + 1; };

            if (const auto back = before (i); back > 0)
                a = heardBefore (back);

            if (const auto back = before (next); back > 0)
                b = heardBefore (back);
        }

        return a * Pair::both (1.0f - f) + b * Pair::both (f);
    };

    for (int s = 0; s < numSamples; ++s)
    {
        if (c > 0)
        {
            store[2 * w] = left[s];
            store[2 * w + 1] = right != nullptr ? right[s] : 0.0f;
        }

        if constexpr (filling)
            fresh = std::min (fresh + 1, L);

        if (gliding)
            ratio += glide * (targetRatio - ratio);

        // Wrapped in one step whatever the ratio, so an extreme ratio can never stall the audio thread.
        phase += 1.0 - ratio;

        if (! (phase >= 0.0 && phase < W))
        {
            phase -= W * std::floor (phase / W);

            if (! (phase >= 0.0 && phase < W)) // rounding at the edge, or a non-finite ratio
                phase = 0.0;
        }

        double phase2 = phase + halfWindow;

        if (phase2 >= W)
            phase2 -= W;

        // The second tap trails the first by half a window, a quarter turn of the window's sine, so its
        // weight sin (phase2 x pi / W) is |cos (phase x pi / W)| and one angle serves both.
        float g1, g2;
        windowWeights (phase * piOverWindow, g1, g2);
        const float norm = 1.0f / (g1 + g2 + 0.000001f);

        if (c > 0)
        {
            const auto out = Pair::both (norm) * (tap (phase) * Pair::both (g1) + tap (phase2) * Pair::both (g2));
            left[s] = out.left();

            if (right != nullptr)
                right[s] = out.right();
        }

        if (++w >= L)
            w = 0;
    }

    writeIndex = w;
    written = fresh;
}

KELPWICK_AUDIO_PATH
void PitchModule::warmLines() const noexcept
{
    if (lineLength < 1 || (int) line.size() != 2 * lineLength)
        return;

    // The write index and the two taps, half a window apart behind it.
    for (const auto behind : { 0.0, phase, phase + 0.5 * window })
    {
        auto at = writeIndex - (int) behind;

        while (at < 0)
            at += lineLength;

        vx::audiopath::prefetch (reinterpret_cast<const char*> (line.data() + 2 * (at % lineLength)));
    }
}

KELPWICK_AUDIO_PATH
void PitchModule::process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept
{
    if (numSamples < 1 || lineLength <= 0 || window <= 0 || (int) line.size() != 2 * lineLength)
        return;

    // Until the line has been written all round since the last reset, reads check what is fresh.
    const int filling = written < lineLength ? std::min (numSamples, lineLength - written) : 0;

    if (filling > 0)
        run<true> (channels, numChannels, startSample, filling);

    if (numSamples > filling)
        run<false> (channels, numChannels, startSample + filling, numSamples - filling);
}
