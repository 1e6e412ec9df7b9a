#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vx::editor
{
/** The window's size rules (the view's aspect ratio and limits) for the sizes a person drags; a size that
    the window around the editor imposes is taken as it is given.

    A host owns the window the editor lives in: it may ignore the aspect ratio, refuse to shrink, or hand back
    a size of its own after a request. Its wrapper lays the editor into that window through the constrainer.
    Constraining that size leaves the editor smaller or larger than the window, and placed relative to
    wherever it stood before, so parts of the view hang outside the window for good. Taken as given, the
    editor always covers the window exactly, and its content scale is worked out afresh from that size.

    A drag of the editor's own corner (between resizeStart and resizeEnd) and a frame that asks for a
    checked size (checkBounds alone, as the standalone window's frame does) get the full rules. A host that
    answers the drag's requests while the button is still down has its size held to those rules too; once the
    drag ends, the window around lays the editor out again, so the editor takes the size the host last gave. */
class EditorSizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;
    void resizeStart() override;
    void resizeEnd() override;
    void applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds) override;

private:
    juce::Rectangle<int> lastAsked;
    bool userIsDragging = false;
    juce::Component::SafePointer<juce::Component> dragged;
};
} // namespace vx::editor
