// Texts, colours and small rules that several of the window's files share.
#pragma once

#include "editor/KelpwickLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vx::editor
{
inline const juce::String kMiddleDot = juce::String::fromUTF8 ("\xc2\xb7");
inline const juce::String kKeysHintText = "QZSE DFTG YHUJ KOLP  " + kMiddleDot + "  MIDI C1-D#2";
inline const juce::Colour kHeaderTextOff { 0xFF929390 };

inline int readWidth (const juce::ValueTree& state, const juce::Identifier& id, int fallback)
{
    return vx::layout::widthFromStoredValue (state.getProperty (id), fallback);
}

inline juce::String noteName (int note) { return juce::MidiMessage::getMidiNoteName (note, true, true, 3); }

inline bool runsStandalone (const juce::AudioProcessor& p)
{
    return p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

/** Whether the component takes typed text: a text field, or a label or box being edited. */
inline bool isTextEntry (const juce::Component* c) { return dynamic_cast<const juce::TextInputTarget*> (c) != nullptr; }
} // namespace vx::editor
