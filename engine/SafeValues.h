#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace vx::safe
{
/** A value that can go into a parameter or a Gesture snapshot without harm: a non-finite value
    becomes the fallback, anything else is clamped to the parameter's range (not snapped to its
    step). Without a parameter only the non-finite check applies. Values read from trees (state
    blocks, presets, undo snapshots, clipboards) pass through here: an unchecked one can stall
    the audio thread or index past a choice list. */
float clampToParameter (const juce::RangedAudioParameter* parameter, float fallback, double value) noexcept;

/** The safe value of Gesture field fieldIndex (0..59); its default stands in for non-finite input. */
float fieldValue (const juce::AudioProcessorValueTreeState& state, int fieldIndex, double value);

/** The safe value of any parameter by id; its default stands in for non-finite input.
    An unknown id keeps finite values as they are and turns the rest into 0. */
float parameterValue (const juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, double value);

/** An integer read from a tree property: a non-finite or non-numeric value gives the fallback,
    anything else is clamped to minimum..maximum before it is truncated. Text is read as a number
    by vx::numbers::toDouble ("1e3" is 1000). */
int clampedInt (const juce::var& value, int minimum, int maximum, int fallback) noexcept;

/** Whether a stored property should be replaced by its safe value: it is not a plain number, or
    it differs from the safe value by more than float rounding. */
bool needsRewrite (const juce::var& stored, float safe) noexcept;

/** For each id the children of a state tree carry, the child the framework keeps that
    parameter's value in once the tree is the state: the last child, of any type, with that "id".
    One pass over the children, however many there are. */
std::map<juce::String, juce::ValueTree> parameterNodes (const juce::ValueTree& tree);

/** Rewrites the "value" of every PARAM child of a state tree that is present but unsafe (no undo),
    and of every other child whose "id" names a parameter: the framework reads those too. */
void sanitiseParameterNodes (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree);
} // namespace vx::safe
