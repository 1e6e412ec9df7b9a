#pragma once

namespace vx::ui
{
/** Asks the X server to repeat a held key as further presses only, without the release it sends
    before each repeat by default. The framework tells those releases from real ones by peeking at
    the next event, which under load has not arrived yet: a held pad key then looked let go and
    pressed again, and started its Gesture anew. Message thread; does nothing without X11. */
void reportHeldKeysWithoutReleases();
} // namespace vx::ui
