#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

/** Names inside the state tree that the processor's and the Gesture bank's sources share. */
namespace vx::gesturetree
{
/** The root of the state tree and of a saved state block. */
inline const juce::Identifier kStateType { "VexlineState" };

/** A parameter's node in the state tree: its id and its plain value. */
inline const juce::Identifier kParamType { "PARAM" };
inline const juce::Identifier kParamIdId { "id" };
inline const juce::Identifier kParamValueId { "value" };

inline const juce::Identifier kGesturesId { "GESTURES" };
inline const juce::Identifier kGestureId { "GESTURE" };
inline const juce::Identifier kNameId { "name" };
inline const juce::Identifier kColourId { "colour" };
inline const juce::Identifier kSelectedId { "selectedGesture" };
inline const juce::Identifier kLegacyActiveBankId { "activeBank" };

/** The active bank, written into a saved state block (the live tree does not hold it). */
inline const juce::Identifier kActiveBankId { "uiActiveBank" };
inline const juce::Identifier kLocksId { "generateLocks" };

/** Default slot names: the notes 36..51 that play the sixteen pads by default. */
inline constexpr std::array<const char*, 16> kNoteNames { "C1",  "C#1", "D1",  "D#1", "E1", "F1",  "F#1", "G1",
                                                          "G#1", "A1",  "A#1", "B1",  "C2", "C#2", "D2",  "D#2" };
} // namespace vx::gesturetree
