#pragma once

// What the window asks of the platform's keyboard beyond the framework. On X11 only; elsewhere every call
// does nothing or gives the framework's answer.
namespace vx::ui
{
/** Asks the X server to repeat a held key as further presses only, without the release it sends
    before each repeat by default. The framework tells those releases from real ones by peeking at
    the next event, which under load has not arrived yet: a held pad key then looked let go and
    pressed again, and started its Gesture anew. Message thread; does nothing without X11. */
void reportHeldKeysWithoutReleases();

/** Whether a key (a framework key code) is down. A key that the keyboard's layout does not have is
    never down: the framework looks such a key up as key 0, a bit of its key table that X leaves
    undefined, so an "é" that a US keyboard cannot type would otherwise now and then read as held. */
bool isKeyCurrentlyDown (int keyCode);
} // namespace vx::ui
