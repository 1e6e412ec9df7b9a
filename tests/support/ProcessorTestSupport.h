#pragma once

#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kelpwick::testing
{
/** Sets a parameter to a plain value (its own units), as a host or the window would. An id that names
    no parameter fails the test. */
inline void setPlain (KelpwickProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);

    if (parameter == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return;
    }

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Every effect module of a Gesture snapshot switched on. */
inline void switchEveryModuleOn (GestureBank::Snapshot& gesture)
{
    for (auto field : GestureVoice::kOnSwitchFields)
        gesture[(size_t) field].store (1.0f);
}

using Signal = std::function<float (long long)>;
using TimedMidi = std::vector<std::pair<long long, juce::MidiMessage>>;

/** A prepared processor played in blocks by a host that copies its input in: stereo, the same signal
    on both sides. Block sizes may vary from block to block. */
struct PlayedProcessor
{
    explicit PlayedProcessor (double sampleRate = 48000.0, int maxBlockSize = 512)
        : rate (sampleRate), maxBlock (maxBlockSize)
    {
        processor.prepareToPlay (rate, maxBlock);
    }

    void set (const char* id, float plainValue) { setPlain (processor, id, plainValue); }

    /** One block of n samples; answers its left output. MIDI events are at absolute sample positions. */
    std::vector<float> playBlock (int n, const Signal& input, const TimedMidi& events = {})
    {
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;

        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, input (now + i));

        for (const auto& [at, message] : events)
            if (at >= now && at < now + n)
                midi.addEvent (message, (int) (at - now));

        processor.processBlock (buffer, midi);
        now += n;
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + n };
    }

    /** total samples in blocks of the prepared size; answers the left output. */
    std::vector<float> play (long long total, const Signal& input, const TimedMidi& events = {})
    {
        std::vector<float> left;

        for (long long end = now + total; now < end;)
        {
            const auto part = playBlock ((int) std::min ((long long) maxBlock, end - now), input, events);
            left.insert (left.end(), part.begin(), part.end());
        }

        return left;
    }

    double rate;
    int maxBlock;
    KelpwickProcessor processor;
    long long now = 0;
};

/** Noise that is the same for the same sample index and seed. */
inline float noiseAt (long long index, uint32_t seed = 1)
{
    auto x = (uint32_t) index * 2654435761u + seed * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return (float) ((double) x / 4294967295.0 * 2.0 - 1.0) * 0.5f;
}

/** The largest sample-to-sample step among samples from .. to - 1 (each against the one before it). */
inline float largestStep (const std::vector<float>& samples, size_t from, size_t to)
{
    auto step = 0.0f;

    for (auto i = std::max<size_t> (from, 1); i < std::min (to, samples.size()); ++i)
        step = std::max (step, std::abs (samples[i] - samples[i - 1]));

    return step;
}
} // namespace kelpwick::testing
