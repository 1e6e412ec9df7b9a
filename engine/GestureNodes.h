#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** Finding the Gesture slots among the children of a GESTURES node. Slot k is the k-th GESTURE
    child, whatever other children stand before it: a later version, or a hand, may have added
    children of other types, which keep their places and are saved again but hold no slot. */
namespace vx::gesturetree
{
/** The GESTURE child that holds slot k, or an invalid tree when there are not that many. */
juce::ValueTree gestureNode (const juce::ValueTree& gestures, int slot);

/** The first GESTURE children, at most maxCount of them, in order. */
std::vector<juce::ValueTree> firstGestureNodes (const juce::ValueTree& gestures, int maxCount);

/** How many GESTURE children the node has, counting no further than upTo. */
int numGestureNodes (const juce::ValueTree& gestures, int upTo);
} // namespace vx::gesturetree
