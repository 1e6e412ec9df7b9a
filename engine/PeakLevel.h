#pragma once

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

namespace vx
{
/** The largest magnitude among numSamples samples of every given channel (0 for none). A NaN sample is
    passed over, as a per-sample maximum that keeps its running value when a comparison fails would do.
    Four lanes at a time where the processor has them: the limiter scans every block with it. */
inline float peakMagnitude (const float* const* channels, int numChannels, int numSamples) noexcept
{
    float peak = 0.0f;

    const auto scalarPeak = [&peak] (const float* samples, int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            const auto magnitude = samples[i] < 0.0f ? -samples[i] : samples[i];
            peak = magnitude > peak ? magnitude : peak;
        }
    };

#if defined(__SSE2__) || defined(_M_X64)
    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

    // Four independent running maxima, so the loop is not bound by the latency of one chain. maxps
    // answers its second operand when either is NaN: the running maximum goes second.
    __m128 m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps(), m2 = _mm_setzero_ps(), m3 = _mm_setzero_ps();

    for (int c = 0; c < numChannels; ++c)
    {
        const float* samples = channels[c];
        const auto magnitudeAt = [&] (int at) { return _mm_and_ps (_mm_loadu_ps (samples + at), magnitudeMask); };
        int i = 0;

        for (; i + 16 <= numSamples; i += 16)
        {
            m0 = _mm_max_ps (magnitudeAt (i), m0);
            m1 = _mm_max_ps (magnitudeAt (i + 4), m1);
            m2 = _mm_max_ps (magnitudeAt (i + 8), m2);
            m3 = _mm_max_ps (magnitudeAt (i + 12), m3);
        }

        for (; i + 4 <= numSamples; i += 4)
            m0 = _mm_max_ps (magnitudeAt (i), m0);

        scalarPeak (samples, i, numSamples);
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (_mm_max_ps (m0, m1), _mm_max_ps (m2, m3)));

    for (const auto lane : lanes)
        peak = lane > peak ? lane : peak;
#else
    for (int c = 0; c < numChannels; ++c)
        scalarPeak (channels[c], 0, numSamples);
#endif

    return peak;
}
} // namespace vx
