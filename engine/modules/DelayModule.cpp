/*
 * A feedback delay per channel: each sample reads the line delaySamples behind the write position,
 * adds that into the output, and writes the send plus the low-passed, fed-back read into the line.
 * The write position, filter states and count of samples written since reset carry across calls.
 */
#include "engine/modules/DelayModule.h"

#include "engine/AudioPathCode.h"

#include <algorithm>
#include <cmath>

void DelayModule::prepare (double newSampleRate, int numChannels)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    channels = numChannels < 2 ? 1 : 2;
    // Four seconds at the rate, 192000 samples at 48 kHz; both lines are sized even for one
    // channel.
    lineLength = std::max (2, (int) (4.0 * sampleRate));

    for (auto& line : lines)
        line.assign ((size_t) lineLength, 0.0f);

    writeIndex = 0;
    filled = 0;
    filterState[0] = filterState[1] = 0.0f;
    levelRamp.snapToNext();
    returnGainRamp.snapToNext();
}

KELPWICK_AUDIO_PATH
void DelayModule::reset() noexcept
{
    // The lines keep their old samples: a read older than what was written since is silence, so
    // clearing 4 seconds of line costs nothing in the block that asks for it.
    filled = 0;
    filterState[0] = filterState[1] = 0.0f;
    levelRamp.snapToNext();
    returnGainRamp.snapToNext();
}

KELPWICK_AUDIO_PATH
void DelayModule::warmLines() const noexcept
{
    if (lineLength < 2)
        return;

    // The same read position processSend computes first, wrapped into the line.
    const auto read = writeIndex - std::clamp (delaySamples, 1, lineLength - 1);

    for (int c = 0; c < channels; ++c)
    {
        vx::audiopath::prefetch (reinterpret_cast<const char*> (lines[c].data() + writeIndex));
        vx::audiopath::prefetch (
            reinterpret_cast<const char*> (lines[c].data() + (read < 0 ? read + lineLength : read)));
    }
}

KELPWICK_AUDIO_PATH
void DelayModule::processSend (const float* const* send, float* const* output, int numChannels, int startSample,
                               int numSamples, float returnGainAtEnd) noexcept
{
    if (numSamples < 1 || lineLength < 2 || numChannels < 1)
        return;

    const bool stereo = std::min (channels, numChannels) >= 2;
    const int length = lineLength;
    // At least one sample behind the write position, so each read finds a sample written in an
    // earlier iteration.
    const int delay = std::clamp (delaySamples, 1, length - 1);
    const float fb = feedback;
    const float coefficient = filterCoefficient;

    const float levelTarget = std::clamp (level, 0.0f, 1.0f);
    const float levelStep = levelRamp.begin (levelTarget, numSamples);
    float currentLevel = levelRamp.current;
    const float gainTarget = std::clamp (returnGainAtEnd, 0.0f, 1.0f);
    const float gainStep = returnGainRamp.begin (gainTarget, numSamples);
    float currentGain = returnGainRamp.current;

    float* lineLeft = lines[0].data();
    float* lineRight = lines[1].data();
    float stateLeft = filterState[0];
    float stateRight = filterState[1];
    int w = writeIndex;
    int written = filled;

    for (int i = 0; i < numSamples; ++i)
    {
        const int j = startSample + i;
        // Each ramp steps before its first use, so the first sample is already one step past where
        // the previous segment left it.
        currentLevel += levelStep;
        currentGain += gainStep;
        const float returnLevel = currentLevel * currentGain;

        int r = w - delay;

        if (r < 0)
            r += length;

        // The slot at r was written delay samples ago; until that many have been written since
        // reset it holds older audio and reads as silence. With a delay of 480, the first 480
        // samples after reset return nothing.
        const bool heard = delay <= written;
        const float yLeft = heard ? lineLeft[r] : 0.0f;

        if (stereo)
        {
            const float yRight = heard ? lineRight[r] : 0.0f;
            output[0][j] += returnLevel * yLeft;
            output[1][j] += returnLevel * yRight;
            // With ping-pong each filter takes the other channel's tap: an echo heard on the right
            // is written into the left line and comes back on the left at the next repeat.
            stateLeft += coefficient * ((pingPong ? yRight : yLeft) - stateLeft);
            stateRight += coefficient * ((pingPong ? yLeft : yRight) - stateRight);
        }
        else
        {
            output[0][j] += returnLevel * yLeft;
            // One channel feeds both states from the left tap; only the left line is written.
            stateLeft += coefficient * (yLeft - stateLeft);
            stateRight += coefficient * (yLeft - stateRight);
        }

        // The repeats decay geometrically; keep them from running down into denormals.
        if (std::abs (stateLeft) < 1.0e-15f)
            stateLeft = 0.0f;

        if (std::abs (stateRight) < 1.0e-15f)
            stateRight = 0.0f;

        lineLeft[w] = stateLeft * fb + send[0][j];

        if (stereo)
            lineRight[w] = stateRight * fb + send[1][j];

        if (++w >= length)
            w = 0;

        // The count stops at the line length, from which point every slot read has been written
        // since reset.
        written += written < length ? 1 : 0;
    }

    writeIndex = w;
    filled = written;
    filterState[0] = stateLeft;
    filterState[1] = stateRight;
    levelRamp.end (levelTarget);
    returnGainRamp.end (gainTarget);
}
