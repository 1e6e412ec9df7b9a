#include "engine/modules/FlangerModule.h"

#include "engine/AudioPathCode.h"
#include "engine/modules/SineRotation.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

void FlangerModule::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    channelCount = numChannels < 2 ? 1 : 2;

    // The swept delay reaches 2 x depth + 2 samples; a few guard samples cover the float rounding of
    // the depth, so even the deepest sweep reads real history instead of wrapping onto recent input.
    lineLength = (int) (2.0 * kMaxSweepDepthSeconds * sampleRate) + 8;

    for (auto& line : lines)
        line.assign ((size_t) lineLength, 0.0f);

    reset();
}

KELPWICK_AUDIO_PATH
void FlangerModule::reset() noexcept
{
    writeIndex = 0;
    written = 0;
    phase = 0.0;
}

KELPWICK_AUDIO_PATH
void FlangerModule::trigger (bool fromSilence) noexcept
{
    if (fromSilence)
        reset();
}

KELPWICK_AUDIO_PATH
void FlangerModule::warmLines() const noexcept
{
    if (lineLength < 1)
        return;

    // The sweep reads around its centre behind the write index.
    const auto behind = writeIndex - std::clamp ((int) centre, 0, lineLength - 1);

    for (int c = 0; c < channelCount; ++c)
    {
        vx::audiopath::prefetch (reinterpret_cast<const char*> (lines[(size_t) c].data() + writeIndex));
        vx::audiopath::prefetch (
            reinterpret_cast<const char*> (lines[(size_t) c].data() + (behind < 0 ? behind + lineLength : behind)));
    }
}

KELPWICK_AUDIO_PATH
void FlangerModule::process (float* const* channels, int numChannels, int startSample, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    const juce::ScopedNoDenormals noDenormals;

    const int L = lineLength;
    const int c = (channels != nullptr && L > 2) ? std::clamp (numChannels, 0, channelCount) : 0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const bool shifted = stereo && c >= 2;
    const float maxDelay = (float) L - 2.0f;

    // The sweep turns by the same angle every sample; the second channel's runs a quarter turn ahead.
    vx::dsp::SineRotation sweep (phase, phaseStep);
    int fresh = written;

    for (int i = 0; i < numSamples; ++i)
    {
        // Until the line has been written all round since the last reset, reads check what is fresh.
        const bool stale = fresh < L;

        if (stale)
            ++fresh;

        if (c > 0)
        {
            const auto s0 = (float) sweep.sine;
            const auto s1 = shifted ? (float) sweep.cosine : s0;

            for (int ch = 0; ch < c; ++ch)
            {
                float* line = lines[(size_t) ch].data();
                float& sample = channels[ch][startSample + i];
                const float x = sample;

                // Kept inside the line whatever the settings say; a non-finite one reads the newest sample.
                const float delay = std::max (1.0f, std::min (sweepDepth * (ch == 0 ? s0 : s1) + centre, maxDelay));
                float read = (float) writeIndex - delay;

                if (read < 0.0f)
                    read += (float) L;

                // Never negative here, so truncation is the floor.
                int r = (int) read;
                const float f = read - (float) r;

                if (r >= L)
                    r -= L;

                const int next = r + 1 < L ? r + 1 : 0;
                float a = line[r], b = line[next];

                if (stale)
                {
                    // Not written since the reset (the sample at the write index is this one's): silence,
                    // as a cleared line would hold.
                    const auto unwritten = [this, L, fresh] (int at)
                    { return (writeIndex - at <= 0 ? writeIndex - at + L : writeIndex - at) >= fresh; };

                    if (unwritten (r))
                        a = 0.0f;

                    if (unwritten (next))
                        b = 0.0f;
                }

                const float y = a * (1.0f - f) + b * f;

                line[writeIndex] = feedback * y + x;
                sample = (1.0f - mix) * x + y * mix;
            }
        }

        if (++writeIndex >= L)
            writeIndex = 0;

        phase += phaseStep;

        if (phase > twoPi)
            phase -= twoPi * std::floor (phase / twoPi);

        sweep.advance();
    }

    written = fresh;
}
