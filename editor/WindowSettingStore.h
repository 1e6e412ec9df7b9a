#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vx::ui
{
/** Stores a setting the window keeps in the state tree (its size, its switches, the skin, the preset
    shown). A value that differs is written and, when `tellHost` is set, the host learns that the state
    it would save has changed, so that it offers to save it; the same value again writes nothing and
    tells nothing, so a window that is only opened, laid out and closed leaves the host's project clean.
    Returns whether the value changed. Message thread only. */
bool storeWindowSetting (juce::AudioProcessor& processor, juce::ValueTree& state, const juce::Identifier& id,
                         const juce::var& value, bool tellHost);
} // namespace vx::ui
