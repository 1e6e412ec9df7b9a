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

void EditorSizeConstrainer::resizeEnd()
{
    userIsDragging = false;

    // The window around may have been given a size of its own while the button was down (a host answering
    // the drag's requests), which the editor took under the drag's rules and would keep, with the window's
    // edge cut off or bare. Its own layout gives the editor that size now; where it already has it, nothing
    // moves.
    if (auto* component = dragged.getComponent())
        if (auto* windowAround = component->getParentComponent())
            windowAround->resized();

    dragged = nullptr;
}

void EditorSizeConstrainer::applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    if (userIsDragging)
        dragged = &component;

    // Only a component inside another window is laid out by that window; one on the desktop by itself is a
    // window of its own, and its frame adds a border to what checkBounds saw.
    const bool imposedByTheWindowAround = ! userIsDragging && component.getParentComponent() != nullptr;
    juce::ComponentBoundsConstrainer::applyBoundsToComponent (component, imposedByTheWindowAround ? lastAsked : bounds);
}
} // namespace vx::editor
