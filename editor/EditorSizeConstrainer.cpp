#include "editor/EditorSizeConstrainer.h"

namespace vx::editor
{
void EditorSizeConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                         const juce::Rectangle<int>& limits, bool isStretchingTop,
                                         bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    lastAsked = bounds;
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);
}

void EditorSizeConstrainer::resizeStart() { userIsDragging = true; }

void EditorSizeConstrainer::resizeEnd() { userIsDragging = false; }

void EditorSizeConstrainer::applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    // Only a component inside another window is laid out by that window; one on the desktop by itself is a
    // window of its own, and its frame adds a border to what checkBounds saw.
    const bool imposedByTheWindowAround = ! userIsDragging && component.getParentComponent() != nullptr;
    juce::ComponentBoundsConstrainer::applyBoundsToComponent (component, imposedByTheWindowAround ? lastAsked : bounds);
}
} // namespace vx::editor
