#pragma once

// The plug-in this build made, in the test host: what the tests that play it share.

#include "tests/lv2-host/Lv2PluginHost.h"
#include "tests/support/ProcessorTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kelpwick::testing
{
inline const std::string kPluginUri = "https://drovak.audio/plugins/kelpwick";

using Lv2Parameters = std::vector<std::pair<const char*, float>>;

/** Auto: a Gesture starts by itself on every beat (and, below, on every sixteenth). */
inline const Lv2Parameters kAutoQuarters { { "global.triggerMode", 1.0f },
                                           { "global.gestureLength", 2.0f },
                                           { "global.quantize", 4.0f } };

inline const Lv2Parameters kAutoSixteenths { { "global.triggerMode", 1.0f },
                                             { "global.gestureLength", 0.0f },
                                             { "global.quantize", 2.0f } };

/** The built bundle loaded and instantiated in a host that feeds it as the given one does; check loaded(). */
inline Lv2PluginHost builtPlugin (double sampleRate, int maxBlock,
                                  Lv2PluginHost::Feeding feeding = Lv2PluginHost::Feeding::controlInputOnly)
{
    return Lv2PluginHost (std::string (KELPWICK_ARTEFACTS) + "/LV2/Kelpwick.lv2", kPluginUri, sampleRate, maxBlock,
                          feeding);
}

/** Parameters (by the processor's ids) sent as messages at the start of the next run. */
inline void addParameters (Lv2PluginHost& lv2, const Lv2Parameters& parameters)
{
    for (const auto& [id, value] : parameters)
    {
        auto property = std::string (id);
        std::replace (property.begin(), property.end(), '.', '_');
        lv2.addParameter (0, kPluginUri + ":" + property, value);
    }
}

/** Runs blocks of noiseAt from sample 0 until `samples` have been played and answers the left output.
    beforeBlock, given the block's first sample, may add messages to the block. */
inline std::vector<float> playNoise (Lv2PluginHost& lv2, long long samples, int blockSize,
                                     const std::function<void (long long)>& beforeBlock = {})
{
    std::vector<float> output;

    for (long long now = 0; now < samples; now += blockSize)
    {
        if (beforeBlock)
            beforeBlock (now);

        std::vector<float> input ((size_t) blockSize);

        for (int i = 0; i < blockSize; ++i)
            input[(size_t) i] = noiseAt (now + i);

        const auto out = lv2.run (input);
        output.insert (output.end(), out.begin(), out.end());
    }

    return output;
}

/** The first sample at which two outputs part (or the shorter one ends), or -1. */
inline long long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return (long long) i;

    return a.size() == b.size() ? -1 : (long long) std::min (a.size(), b.size());
}
} // namespace kelpwick::testing
