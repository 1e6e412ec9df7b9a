/*
 * AVX2 versions of the peak measurements in PeakLevel.h, built only when KELPWICK_WIDE_PEAK is set
 * and reached only after hasWideRegisters, settled at load, reports AVX2. accumulatePeakWide keeps
 * eight-lane running maxima of magnitudes and a mask of non-finite lanes, then finishes the
 * leftover samples one at a time. copyChannelsMeasuringPeakWide compares magnitudes as unsigned
 * bit patterns across all channels and hands the largest to peakFromBits. Both give the four-lane
 * answers to the bit.
 */
#include "engine/PeakLevel.h"

#if KELPWICK_WIDE_PEAK
    #include <immintrin.h>

namespace vx::detail
{
namespace
{
    bool processorHasAvx2() noexcept
    {
        // __builtin_cpu_init must run before __builtin_cpu_supports when this runs from a static
        // initializer, before the processor data may be set up.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }
} // namespace

// Decided once when the program loads, never on the audio thread.
const bool hasWideRegisters = processorHasAvx2();

__attribute__ ((target ("avx2"))) float accumulatePeakWide (float peak, const float* samples, int numSamples,
                                                            float* destination) noexcept
{
    int i = 0;
    const __m256 magnitudeMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 infinity = _mm256_set1_ps (std::numeric_limits<float>::infinity());
    __m256 notFinite = _mm256_setzero_ps();

    // The lambda needs its own target attribute; without it the AVX2 intrinsics inside could not
    // be compiled into it.
    const auto magnitudeAt = [&](int at) __attribute__ ((target ("avx2")))
    {
        const auto values = _mm256_loadu_ps (samples + at);

        // A null destination means measure only: here copying is a runtime test, not a template
        // parameter.
        if (destination != nullptr)
            _mm256_storeu_ps (destination + at, values);

        const auto magnitude = _mm256_and_ps (values, magnitudeMask);
        // Unordered compare: true for a NaN lane and for an infinite magnitude.
        notFinite = _mm256_or_ps (notFinite, _mm256_cmp_ps (magnitude, infinity, _CMP_NLT_UQ));
        return magnitude;
    };

    // As in the four-lane version: independent running maxima, each second in maxps so a NaN never
    // replaces it (the NaN is caught by the finiteness test instead).
    __m256 m0 = _mm256_set1_ps (peak), m1 = m0;

    for (; i + 16 <= numSamples; i += 16)
    {
        m0 = _mm256_max_ps (magnitudeAt (i), m0);
        m1 = _mm256_max_ps (magnitudeAt (i + 8), m1);
    }

    for (; i + 8 <= numSamples; i += 8)
        m0 = _mm256_max_ps (magnitudeAt (i), m0);

    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, _mm256_max_ps (m0, m1));

    for (const auto lane : lanes)
        peak = lane > peak ? lane : peak;

    // movemask gathers each lane's sign bit, set wherever the compare was true.
    const bool anyNotFinite = _mm256_movemask_ps (notFinite) != 0;

    for (; i < numSamples; ++i)
    {
        if (destination != nullptr)
            destination[i] = samples[i];

        const auto magnitude = samples[i] < 0.0f ? -samples[i] : samples[i];
        peak = magnitude > peak ? magnitude : peak;

        if (! (magnitude < std::numeric_limits<float>::infinity()))
            peak = std::numeric_limits<float>::infinity();
    }

    // The tail loop handles its own non-finite samples; this covers those the vector loops saw.
    return anyNotFinite ? std::numeric_limits<float>::infinity() : peak;
}

__attribute__ ((target ("avx2"))) float copyChannelsMeasuringPeakWide (float* const* destinations,
                                                                       const float* const* sources, int numChannels,
                                                                       int numSamples, float peak) noexcept
{
    // Magnitudes compared as their bit patterns: one instruction a lane, exact, and an infinity or a NaN
    // lands above every finite value (peakFromBits).
    const __m256i magnitudeMask = _mm256_set1_epi32 (0x7fffffff);
    // Kept across channels, so one reduction at the end serves all of them.
    __m256i m0 = _mm256_setzero_si256(), m1 = m0;
    uint32_t largest = 0;

    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = sources[c];
        float* out = destinations[c];
        int i = 0;

        for (; i + 16 <= numSamples; i += 16)
        {
            const auto a = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + i));
            const auto b = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + i + 8));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), a);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i + 8), b);
            // AVX2 has an unsigned maximum, so the signed-compare trick of the SSE2 version is not
            // needed.
            m0 = _mm256_max_epu32 (m0, _mm256_and_si256 (a, magnitudeMask));
            m1 = _mm256_max_epu32 (m1, _mm256_and_si256 (b, magnitudeMask));
        }

        // After the sixteen-sample loop at most one eight-sample step fits.
        if (i + 8 <= numSamples)
        {
            const auto a = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + i));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), a);
            m0 = _mm256_max_epu32 (m0, _mm256_and_si256 (a, magnitudeMask));
            i += 8;
        }

        for (; i < numSamples; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, in + i, sizeof (bits));
            out[i] = in[i];
            bits &= 0x7fffffffu;
            largest = bits > largest ? bits : largest;
        }
    }

    const auto m = _mm256_max_epu32 (m0, m1);
    // Fold the upper 128 bits onto the lower, then swap 64-bit halves, then neighbouring lanes:
    // lane 0 ends with the largest of all eight.
    auto half = _mm_max_epu32 (_mm256_castsi256_si128 (m), _mm256_extracti128_si256 (m, 1));
    half = _mm_max_epu32 (half, _mm_shuffle_epi32 (half, _MM_SHUFFLE (1, 0, 3, 2)));
    half = _mm_max_epu32 (half, _mm_shuffle_epi32 (half, _MM_SHUFFLE (2, 3, 0, 1)));
    const auto lanes = (uint32_t) _mm_cvtsi128_si32 (half);

    // largest holds the scalar tails of every channel, so the two are combined before conversion.
    return peakFromBits (peak, lanes > largest ? lanes : largest);
}
} // namespace vx::detail
#endif
