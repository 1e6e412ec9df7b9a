#pragma once

#include <algorithm>

namespace vx::sends
{
/** The delay and reverb stop being processed when a voice's tail runs out; their return fades to silence
    over this last stretch of the tail so the end is never heard as a step. */
inline constexpr double kTailFadeSeconds = 0.05;

/** Return gain of the sends once remainingSamples of the tail are left: 1 until the final fade, then a
    straight fall to 0 at the tail's end. */
inline float tailReturnGain (long long remainingSamples, double sampleRate) noexcept
{
    const double fadeSamples = std::max (1.0, kTailFadeSeconds * sampleRate);
    return (float) std::clamp ((double) remainingSamples / fadeSamples, 0.0, 1.0);
}
} // namespace vx::sends
