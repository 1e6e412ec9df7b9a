/*
 * Finds Gesture slots by counting only the GESTURE children of a node, so children of other types
 * neither take nor shift a slot.
 */
#include "engine/GestureNodes.h"

#include "engine/GestureTreeIds.h"

namespace vx::gesturetree
{
juce::ValueTree gestureNode (const juce::ValueTree& gestures, int slot)
{
    if (slot < 0)
        return {};

    for (const auto& child : gestures)
        if (child.hasType (kGestureId) && slot-- == 0)
            return child;

    return {};
}

std::vector<juce::ValueTree> firstGestureNodes (const juce::ValueTree& gestures, int maxCount)
{
    std::vector<juce::ValueTree> nodes;

    for (const auto& child : gestures)
    {
        if ((int) nodes.size() >= maxCount)
            break;

        if (child.hasType (kGestureId))
            nodes.push_back (child);
    }

    return nodes;
}

int numGestureNodes (const juce::ValueTree& gestures, int upTo)
{
    return (int) firstGestureNodes (gestures, upTo).size();
}
} // namespace vx::gesturetree
