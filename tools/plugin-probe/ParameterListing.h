#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelpwick::probe
{
/** One line per parameter, as a host sees it: position, name, label, default and the value texts
    at the ends and the middle of the range. Shared by the in-process test and the plug-in
    probe, so the two listings compare line by line. */
inline juce::String describeParameter (int index, juce::AudioProcessorParameter& parameter)
{
    const auto text = [&parameter] (float normalised) { return parameter.getText (normalised, 64); };

    return juce::String (index + 1) + " | " + parameter.getName (64) + " | " + parameter.getLabel() + " | default "
           + text (parameter.getDefaultValue()) + " | " + text (0.0f) + " .. " + text (0.5f) + " .. " + text (1.0f);
}

inline juce::StringArray describeParameters (juce::AudioProcessor& processor, int count)
{
    juce::StringArray lines;
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < juce::jmin (count, parameters.size()); ++i)
        lines.add (describeParameter (i, *parameters[i]));

    return lines;
}
} // namespace kelpwick::probe
