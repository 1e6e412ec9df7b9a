#include "engine/PeakLevel.h"

#if KELPWICK_WIDE_PEAK
    #include <immintrin.h>

namespace vx::detail
{
namespace
{
    bool processorHasAvx2() noexcept
    {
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

    const auto magnitudeAt = [&](int at) __attribute__ ((target ("avx2")))
    {
        const auto values = _mm256_loadu_ps (samples + at);

        if (destination != nullptr)
            _mm256_storeu_ps (destination + at, values);

        const auto magnitude = _mm256_and_ps (values, magnitudeMask);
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

    return anyNotFinite ? std::numeric_limits<float>::infinity() : peak;
}
} // namespace vx::detail
#endif
