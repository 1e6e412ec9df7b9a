#include "engine/modules/TapeStopModule.h"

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

void TapeStopModule::reset() noexcept
{
    // The lines keep their old samples: the read head never reaches behind position 0, so after the
    // heads go back to 0 it only reads what was written since (the write head's next sample at weight 0).
    writePosition = 0.0;
    readPosition = 0.0;
}

double TapeStopModule::speedAt (double progress, double exponent) noexcept
{
    const double p = std::clamp (progress, 0.0, 1.0);
    return std::max (0.0, 1.0 - std::pow (p, exponent));
}

void TapeStopModule::process (float* const* channelData, int numChannels, int startSample, int numSamples,
                              double progress, double progressStep) noexcept
{
    if (numSamples < 1 || lineLength < 4)
        return;

    const int processed = std::max (0, std::min (channels, numChannels));
    const long long length = lineLength;
    const double exponent = curveExponent;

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
                    const float value = fraction > 0.0f ? line[(size_t) index0] * (1.0f - fraction)
                                                              + line[(size_t) index1] * fraction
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
