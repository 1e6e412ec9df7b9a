#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

/** The keyboard focus the window takes while the pointer is over it, and gives back when the pointer
    leaves: the window that held the focus before (a host's, typically) is remembered when the focus is
    taken and gets it back, unless the focus has moved on meanwhile. A click into the window makes the
    focus the window's own, as a click into any window does: nothing is given back after one. Listens to
    the window's mouse for that (add it as a mouse listener of the window and all its children). Message
    thread. */
class BorrowedKeyboardFocus : public juce::MouseListener
{
public:
    /** Call just before the window takes the focus: remembers who holds it, unless the window already does
        (then what was remembered before stays). */
    void rememberHolder (juce::Component& window);

    /** Hands the focus back to the remembered holder when the window still has it, and tells whether it
        did; forgets the holder either way. */
    bool giveBack (juce::Component& window);

    bool isBorrowed() const noexcept { return remembered; }

    void mouseDown (const juce::MouseEvent&) override { remembered = false; }

private:
    unsigned long holder = 0;
    int holderRevertsTo = 0;
    bool remembered = false;
};
} // namespace vx::ui
