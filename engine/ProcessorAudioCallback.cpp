#include "engine/PluginProcessor.h"

void KelpwickProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ignoreUnused (buffer, midi);
}
