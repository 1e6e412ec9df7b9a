#pragma once

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

namespace vx::dsp
{
/** tanh (x) within 6e-6 of the library's value for every x (NaN stays NaN). The continued fraction of
    tanh cut after nine terms, a rational of degree 9 over 10, holds that precision up to |x| = 6.5, where
    tanh is within 5e-6 of 1; beyond it the input is held there. The drive shapes every sample with it,
    and the library call would dominate its cost. */
namespace tanhApproximation
{
    constexpr float limit = 6.5f;

    // The continued fraction's terms gathered into two polynomials in x squared.
    constexpr float p1 = 0.14035088f, p2 = 4.3343653e-3f, p3 = 3.9313971e-5f, p4 = 8.4004212e-8f;
    constexpr float q1 = 0.47368421f, q2 = 2.8895769e-2f, q3 = 4.8159615e-4f, q4 = 2.2681137e-6f, q5 = 1.5273493e-9f;
} // namespace tanhApproximation

inline float tanhApprox (float x) noexcept
{
    using namespace tanhApproximation;

    // A NaN passes through: each comparison fails for it and keeps x.
    x = -limit > x ? -limit : x;
    x = limit < x ? limit : x;

    const float y = x * x;
    const float p = 1.0f + y * (p1 + y * (p2 + y * (p3 + y * p4)));
    const float q = 1.0f + y * (q1 + y * (q2 + y * (q3 + y * (q4 + y * q5))));
    return x * p / q;
}

/** out[i] = tanhApprox (in[i] x gain) x scale for numSamples samples, four at a time where the processor
    can: the same operations in the same order, so each value equals the single-sample one. */
inline void tanhApproxRun (const float* in, float* out, int numSamples, float gain, float scale) noexcept
{
    int i = 0;

#if defined(__SSE2__) || defined(_M_X64)
    using namespace tanhApproximation;

    const auto k = [] (float v) { return _mm_set1_ps (v); };
    const __m128 g = k (gain), s = k (scale), one = k (1.0f);

    for (; i + 4 <= numSamples; i += 4)
    {
        // maxps and minps answer their second operand when either is NaN: x goes second.
        __m128 x = _mm_mul_ps (_mm_loadu_ps (in + i), g);
        x = _mm_max_ps (k (-limit), x);
        x = _mm_min_ps (k (limit), x);

        const __m128 y = _mm_mul_ps (x, x);
        const auto step = [&y] (__m128 c, __m128 acc) { return _mm_add_ps (c, _mm_mul_ps (y, acc)); };
        const __m128 p = step (one, step (k (p1), step (k (p2), step (k (p3), k (p4)))));
        const __m128 q = step (one, step (k (q1), step (k (q2), step (k (q3), step (k (q4), k (q5))))));
        _mm_storeu_ps (out + i, _mm_mul_ps (_mm_div_ps (_mm_mul_ps (x, p), q), s));
    }
#endif

    for (; i < numSamples; ++i)
        out[i] = tanhApprox (in[i] * gain) * scale;
}
} // namespace vx::dsp
