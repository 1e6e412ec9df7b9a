#include "engine/modules/PitchModule.h"

#include "engine/modules/FastSine.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

void PitchModule::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    channelCount = numChannels < 2 ? 1 : 2;
    window = std::max ((int) (0.035 * sampleRate), 256);
    lineLength = 2 * window + 64;

    for (auto& line : lines)
        line.assign ((size_t) lineLength, 0.0f);

    writeIndex = 0;
    phase = 0.0;
    ratio = 1.0;
}

void PitchModule::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writeIndex = 0;
    phase = 0.0;
    ratio = 1.0;
}

void PitchModule::trigger (bool fromSilence) noexcept
{
    if (fromSilence)
        reset();

    ratio = 1.0;
}

void PitchModule::process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    const int L = lineLength;
    const auto W = (double) window;
    const bool prepared = (int) lines[0].size() == L && L > 0 && window > 0;
    const int c = (channels != nullptr && prepared) ? std::clamp (numChannels, 0, channelCount) : 0;
    const double halfWindow = 0.5 * W;
    const double piOverWindow = juce::MathConstants<double>::pi / W;
    constexpr double halfPi = juce::MathConstants<double>::halfPi;

    const auto tapValue = [L] (const float* line, int write, double tapPhase) noexcept
    {
        // tapPhase lies in 0 .. W and W < L, so one wrap brings the read position into the line.
        double pos = (double) write - tapPhase;

        if (pos < 0.0)
            pos += (double) L;

        // Never negative here, so truncation is the floor (and far cheaper than the library's).
        int i = (int) pos;
        const auto f = (float) (pos - (double) i);

        if (i >= L)
            i -= L;

        const int next = i + 1 < L ? i + 1 : 0;
        return line[i] * (1.0f - f) + line[next] * f;
    };

    for (int s = 0; s < numSamples; ++s)
    {
        for (int ch = 0; ch < c; ++ch)
            lines[(size_t) ch][(size_t) writeIndex] = channels[ch][startSample + s];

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
        const double angle = phase * piOverWindow; // 0 .. pi
        const auto g1 = (float) vx::dsp::sinHalfTurn (angle);
        const auto g2 = (float) std::abs (vx::dsp::sinQuarter (halfPi - angle));
        const float norm = 1.0f / (g1 + g2 + 0.000001f);

        for (int ch = 0; ch < c; ++ch)
        {
            const float* line = lines[(size_t) ch].data();
            const float tap1 = tapValue (line, writeIndex, phase);
            const float tap2 = tapValue (line, writeIndex, phase2);
            channels[ch][startSample + s] = norm * (tap1 * g1 + tap2 * g2);
        }

        if (++writeIndex >= L)
            writeIndex = 0;
    }
}
