#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

// Processors with AVX2 measure eight samples at a time, chosen when the program loads: the capture ring
// copies and measures every block, idle or not, and that copy is most of what an idle block costs.
#if defined(__GNUC__) && defined(__x86_64__)
    #define KELPWICK_WIDE_PEAK 1
#else
    #define KELPWICK_WIDE_PEAK 0
#endif

namespace vx
{
namespace detail
{
    /** The larger of peak and the largest magnitude among numSamples samples; with copy, the samples
        also go to destination in the same pass. Infinity when any sample is not finite (NaN or Inf). */
    template <bool copy>
    inline float accumulatePeak (float peak, const float* samples, int numSamples, float* destination) noexcept
    {
        int i = 0;

#if defined(__SSE2__) || defined(_M_X64)
        const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 infinity = _mm_set1_ps (std::numeric_limits<float>::infinity());

        // Not less than infinity: an infinite magnitude or a NaN, whose every comparison fails.
        __m128 notFinite = _mm_setzero_ps();

        const auto magnitudeAt = [&] (int at)
        {
            const auto values = _mm_loadu_ps (samples + at);

            if constexpr (copy)
                _mm_storeu_ps (destination + at, values);

            const auto magnitude = _mm_and_ps (values, magnitudeMask);
            notFinite = _mm_or_ps (notFinite, _mm_cmpnlt_ps (magnitude, infinity));
            return magnitude;
        };

        // Four independent running maxima, so the loop is not bound by the latency of one chain. maxps
        // answers its second operand when either is NaN: the running maximum goes second.
        __m128 m0 = _mm_set1_ps (peak), m1 = m0, m2 = m0, m3 = m0;

        for (; i + 16 <= numSamples; i += 16)
        {
            m0 = _mm_max_ps (magnitudeAt (i), m0);
            m1 = _mm_max_ps (magnitudeAt (i + 4), m1);
            m2 = _mm_max_ps (magnitudeAt (i + 8), m2);
            m3 = _mm_max_ps (magnitudeAt (i + 12), m3);
        }

        for (; i + 4 <= numSamples; i += 4)
            m0 = _mm_max_ps (magnitudeAt (i), m0);

        alignas (16) float lanes[4];
        _mm_store_ps (lanes, _mm_max_ps (_mm_max_ps (m0, m1), _mm_max_ps (m2, m3)));

        for (const auto lane : lanes)
            peak = lane > peak ? lane : peak;

        if (_mm_movemask_ps (notFinite) != 0)
            peak = std::numeric_limits<float>::infinity();
#endif

        for (; i < numSamples; ++i)
        {
            if constexpr (copy)
                destination[i] = samples[i];

            const auto magnitude = samples[i] < 0.0f ? -samples[i] : samples[i];
            peak = magnitude > peak ? magnitude : peak;

            if (! (magnitude < std::numeric_limits<float>::infinity()))
                peak = std::numeric_limits<float>::infinity();
        }

        return peak;
    }

    /** The peak of magnitudes given as their bit patterns (sign cleared): those of finite floats order as
        the floats do, and every infinity and NaN lies above them all. */
    inline float peakFromBits (float peak, uint32_t largestMagnitudeBits) noexcept
    {
        if (largestMagnitudeBits >= 0x7f800000u)
            return std::numeric_limits<float>::infinity();

        float magnitude;
        std::memcpy (&magnitude, &largestMagnitudeBits, sizeof (magnitude));
        return magnitude > peak ? magnitude : peak;
    }

    /** Copies numSamples samples of every channel and answers the larger of peak and their largest
        magnitude (infinity when any is not finite), one pass over each sample, four lanes at a time. */
    inline float copyChannelsMeasuringPeakNarrow (float* const* destinations, const float* const* sources,
                                                  int numChannels, int numSamples, float peak) noexcept
    {
        uint32_t largest = 0;

#if defined(__SSE2__) || defined(_M_X64)
        const __m128i magnitudeMask = _mm_set1_epi32 (0x7fffffff);
        __m128i m0 = _mm_setzero_si128(), m1 = m0;

        // Compared as signed integers: with the sign cleared every pattern is non-negative, so the order
        // is the unsigned one (SSE2 has no unsigned maximum).
        const auto larger = [] (__m128i a, __m128i b)
        {
            const auto aIsLarger = _mm_cmpgt_epi32 (a, b);
            return _mm_or_si128 (_mm_and_si128 (aIsLarger, a), _mm_andnot_si128 (aIsLarger, b));
        };
#endif

        for (int c = 0; c < numChannels; ++c)
        {
            const float* in = sources[c];
            float* out = destinations[c];
            int i = 0;

#if defined(__SSE2__) || defined(_M_X64)
            for (; i + 8 <= numSamples; i += 8)
            {
                const auto a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + i));
                const auto b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + i + 4));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), a);
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i + 4), b);
                m0 = larger (m0, _mm_and_si128 (a, magnitudeMask));
                m1 = larger (m1, _mm_and_si128 (b, magnitudeMask));
            }
#endif

            for (; i < numSamples; ++i)
            {
                uint32_t bits;
                std::memcpy (&bits, in + i, sizeof (bits));
                out[i] = in[i];
                bits &= 0x7fffffffu;
                largest = bits > largest ? bits : largest;
            }
        }

#if defined(__SSE2__) || defined(_M_X64)
        alignas (16) uint32_t lanes[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (lanes), larger (m0, m1));

        for (const auto lane : lanes)
            largest = lane > largest ? lane : largest;
#endif

        return peakFromBits (peak, largest);
    }

#if KELPWICK_WIDE_PEAK
    /** Whether this processor runs the wide versions below. */
    extern const bool hasWideRegisters;

    /** accumulatePeak eight samples at a time (copying when destination is not null), with the same
        answer to the bit: maxima and magnitudes are exact. Only where hasWideRegisters is set. */
    float accumulatePeakWide (float peak, const float* samples, int numSamples, float* destination) noexcept;

    /** copyChannelsMeasuringPeakNarrow eight samples at a time, with the same answer to the bit. Only where
        hasWideRegisters is set. */
    float copyChannelsMeasuringPeakWide (float* const* destinations, const float* const* sources, int numChannels,
                                         int numSamples, float peak) noexcept;
#endif

    /** accumulatePeak on the widest registers this processor has. */
    template <bool copy>
    inline float accumulatePeakFastest (float peak, const float* samples, int numSamples, float* destination) noexcept
    {
#if KELPWICK_WIDE_PEAK
        if (hasWideRegisters)
            return accumulatePeakWide (peak, samples, numSamples, copy ? destination : nullptr);
#endif

        return accumulatePeak<copy> (peak, samples, numSamples, destination);
    }
} // namespace detail

/** The largest magnitude among numSamples samples of every given channel (0 for none); infinity when
    any is not finite. Four lanes at a time where the processor has them: the limiter scans every block with it. */
inline float peakMagnitude (const float* const* channels, int numChannels, int numSamples) noexcept
{
    float peak = 0.0f;

    for (int c = 0; c < numChannels; ++c)
        peak = detail::accumulatePeakFastest<false> (peak, channels[c], numSamples, nullptr);

    return peak;
}

/** Copies numSamples samples of every channel (destinations and sources one pointer a channel) and answers
    the larger of peak and their largest magnitude, infinity when any sample is not finite, reading each
    sample once: the capture ring measures the block it takes in for the limiter. */
inline float copyMeasuringPeak (float* const* destinations, const float* const* sources, int numChannels,
                                int numSamples, float peak) noexcept
{
#if KELPWICK_WIDE_PEAK
    if (detail::hasWideRegisters)
        return detail::copyChannelsMeasuringPeakWide (destinations, sources, numChannels, numSamples, peak);
#endif

    return detail::copyChannelsMeasuringPeakNarrow (destinations, sources, numChannels, numSamples, peak);
}

/** Copies numSamples samples and answers the larger of peak and their largest magnitude, reading each
    sample once. */
inline float copyMeasuringPeak (float* destination, const float* source, int numSamples, float peak) noexcept
{
    return detail::accumulatePeakFastest<true> (peak, source, numSamples, destination);
}
} // namespace vx
