#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Whether a state read from outside can be saved and restored again. The reader takes a preset or
    a state block within its limits (vx::xml), but the program saves more than it was given: it
    adds the Gestures, parameter nodes and settings a tree lacks, writes its own numbers at full
    precision, and writes characters as references ("&#233;" for "é"). A state near the limits could
    be played and then saved as a block the next restore refuses, losing the whole session. */
namespace vx::state
{
/** Empty when the state that `tree` would become, saved at its largest (every number the program
    writes at its longest text, every setting it adds present), can be restored; otherwise why not,
    as a sentence for the user ("Saved again, it ..."). The tree itself is not changed. */
juce::String problemRestoringOnceSaved (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& apvts);
} // namespace vx::state
