#pragma once

namespace vx::ui
{
/** How many of the window's sliders are being dragged right now. While it is above zero the editor
    does not follow the playing Gesture, which would move the very knob under the mouse. Message
    thread only: sliders raise it when a drag starts and lower it when the drag ends. */
inline int activeSliderDrags = 0;
} // namespace vx::ui
