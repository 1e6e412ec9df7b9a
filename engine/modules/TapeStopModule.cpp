#include "engine/modules/TapeStopModule.h"

#include "engine/AudioPathCode.h"

#include <algorithm>
#include <cmath>

void TapeStopModule::prepare (double newSampleRate, int numChannels)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    channels = numChannels < 2 ? 1 : 2;
    lineLength = std::max (4, (int) (8.0 * sampleRate));

    for (auto& line : lines)
        line.assign ((size_t) lineLength, 0.0f);

    writePosition = 0.0;
    readPosition = 0.0;
}

KELPWICK_AUDIO_PATH
void TapeStopModule::reset() noexcept
{
    // The lines keep their old samples: the read head never reaches behind position 0, so after the
    // heads go back to 0 it only reads what was written since (the write head's next sample at weight 0).
    writePosition = 0.0;
    readPosition = 0.0;
}

KELPWICK_AUDIO_PATH
void TapeStopModule::warmLines() const noexcept
{
    if (lineLength < 1)
        return;

    const auto at = (size_t) ((long long) writePosition % (long long) lineLength);

    for (int c = 0; c < channels; ++c)
        vx::audiopath::prefetch (reinterpret_cast<const char*> (lines[c].data() + at));
}

KELPWICK_AUDIO_PATH
void TapeStopModule::processStopped (float* const* channelData, int processed, int startSample, int numSamples) noexcept
{
    const double speed = speedAt (1.0, curveExponent);
    const double gain = std::pow (speed, 0.4);
    int writeIndex = (int) ((long long) writePosition % (long long) lineLength);

    for (int done = 0; done < numSamples;)
    {
        const int run = std::min (numSamples - done, lineLength - writeIndex);

        for (int c = 0; c < processed; ++c)
            std::copy (channelData[c] + startSample + done, channelData[c] + startSample + done + run,
                       lines[c].data() + writeIndex);

        done += run;
        writeIndex = writeIndex + run == lineLength ? 0 : writeIndex + run;
    }

    if (processed > 0)
    {
        // The head reads the same two line samples until the write head comes round to them, and stops
        // reading just before it does.
        const auto r = (long long) readPosition;
        const float fraction = (float) (readPosition - (double) r);
        const auto firstIndex = (int) ((long long) writePosition % (long long) lineLength);
        int index0 = firstIndex - (int) ((long long) writePosition - r);

        if (index0 < 0)
            index0 += lineLength;

        const int index1 = index0 + 1 == lineLength ? 0 : index0 + 1;

        for (int i = 0; i < numSamples; ++i)
        {
            const double at = writePosition + (double) i;

            for (int c = 0; c < processed; ++c)
            {
                float out = 0.0f;

                if (at - readPosition < (double) (lineLength - 2))
                {
                    const auto& line = lines[c];
                    const float value =
                        fraction > 0.0f ? line[(size_t) index0] * (1.0f - fraction) + line[(size_t) index1] * fraction
                                        : line[(size_t) index0];
                    out = (float) (value * gain);
                }

                channelData[c][startSample + i] = out;
            }
        }
    }

    readPosition += speed * (double) numSamples;
    writePosition += (double) numSamples;
}

KELPWICK_AUDIO_PATH
double TapeStopModule::speedAt (double progress, double exponent) noexcept
{
    const double p = std::clamp (progress, 0.0, 1.0);
    return std::max (0.0, 1.0 - std::pow (p, exponent));
}

KELPWICK_AUDIO_PATH
void TapeStopModule::process (float* const* channelData, int numChannels, int startSample, int numSamples,
                              double progress, double progressStep) noexcept
{
    if (numSamples < 1 || lineLength < 4)
        return;

    const int processed = std::max (0, std::min (channels, numChannels));
    const long long length = lineLength;
    const double exponent = curveExponent;

    // Past the end of its curve (a held Gesture after its first bar) the head stands still for the
    // whole segment: it reads one value, at a level of 0, while the input goes on being written.
    if (progress >= 1.0 && progressStep >= 0.0)
    {
        processStopped (channelData, processed, startSample, numSamples);
        return;
    }

    // The speed and level curves are smooth over a Gesture that lasts at least a sixteenth note, so they
    // are evaluated exactly every kCurveStride samples and followed in straight lines in between.
    constexpr int kCurveStride = 16;
    double speed = speedAt (progress, exponent);
    double gain = std::pow (speed, 0.4);
    double speedStep = 0.0, gainStep = 0.0;
    int writeIndex = (int) ((long long) writePosition % length);

    for (int i = 0; i < numSamples; ++i)
    {
        if (i % kCurveStride == 0)
        {
            const int span = std::min (kCurveStride, numSamples - i);
            speed = speedAt (progress + i * progressStep, exponent);
            gain = std::pow (speed, 0.4);
            const double nextSpeed = speedAt (progress + (i + span) * progressStep, exponent);
            speedStep = (nextSpeed - speed) / span;
            gainStep = (std::pow (nextSpeed, 0.4) - gain) / span;
        }

        for (int c = 0; c < processed; ++c)
            lines[c][(size_t) writeIndex] = channelData[c][startSample + i];

        if (processed > 0)
        {
            if (writePosition - readPosition < (double) (length - 2))
            {
                const auto r = (long long) readPosition;
                const auto behind = (long long) writePosition - r;
                const float fraction = (float) (readPosition - (double) r);

                // The read head trails the write head by less than the line, so one wrap finds its index.
                int index0 = writeIndex - (int) behind;

                if (index0 < 0)
                    index0 += lineLength;

                const int index1 = index0 + 1 == lineLength ? 0 : index0 + 1;

                for (int c = 0; c < processed; ++c)
                {
                    const auto& line = lines[c];
                    const float value =
                        fraction > 0.0f ? line[(size_t) index0] * (1.0f - fraction) + line[(size_t) index1] * fraction
                                        : line[(size_t) index0];
                    channelData[c][startSample + i] = (float) (value * gain);
                }
            }
            else
            {
                for (int c = 0; c < processed; ++c)
                    channelData[c][startSample + i] = 0.0f;
            }
        }

        if (++writeIndex == lineLength)
            writeIndex = 0;

        readPosition += speed;
        writePosition += 1.0;
        speed += speedStep;
        gain += gainStep;
    }
}
