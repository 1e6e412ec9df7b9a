#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vx::ui
{
/** The parameter a control is about to be bound to. An id the parameter layout does not know is a
    programming error: it asserts in debug builds, and in release builds the control is disabled and
    nullptr returned, so the caller binds nothing and the control can never write through a parameter
    that does not exist. */
juce::RangedAudioParameter* parameterForControl (juce::AudioProcessorValueTreeState& state,
                                                 const juce::String& parameterId, juce::Component& control);
} // namespace vx::ui
