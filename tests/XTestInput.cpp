/*
 * Sends real pointer, button and key events through the X server's XTEST extension, and uses plain
 * Xlib calls for the input focus and for a bare top-level window. Every member shares one Display
 * connection, which the constructor opens and keeps behind the Connection struct, so the header
 * never needs Xlib. The connection stays null when no display opens or XTEST is missing, and each
 * member that talks to the server then does nothing. Each injected event is followed by sync(), so
 * the server has handled it before the caller pumps the JUCE message loop with the free helpers at
 * the end.
 */
#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

struct XTestInput::Connection
{
    Display* display = nullptr;
};

namespace
{
// Returning 0 discards every X error. XSetErrorHandler applies to the whole process, not only to
// this connection.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void installQuietXErrorHandler()
{
    XSetErrorHandler (ignoreXError);
}

XTestInput::XTestInput() : connection (std::make_unique<Connection>())
{

    // A null name makes Xlib use the DISPLAY environment variable.
    connection->display = XOpenDisplay (nullptr);
    if (connection->display == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // A server without XTEST gets its connection closed here and left null, so isAvailable reports
    // false.
    if (! XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (connection->display);
        connection->display = nullptr;
    }
}

XTestInput::~XTestInput()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XTestInput::isAvailable() const noexcept
{
    return connection->display != nullptr;
}

void XTestInput::moveTo (juce::Point<int> screenPosition)
{
    if (! isAvailable())
        return;

    // Screen -1 means the screen the pointer is on. CurrentTime sends the event without delay.
    XTestFakeMotionEvent (connection->display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    sync();
}

void XTestInput::pressButton (int button)
{
    if (! isAvailable())
        return;

    // Buttons use X numbering: 1 is left and 3 is right, as the tests pass them.
    XTestFakeButtonEvent (connection->display, (unsigned int) button, True, CurrentTime);
    sync();
}

void XTestInput::releaseButton (int button)
{
    if (! isAvailable())
        return;

    XTestFakeButtonEvent (connection->display, (unsigned int) button, False, CurrentTime);
    sync();
}

void XTestInput::pressKey (unsigned long keySymbol)
{
    if (! isAvailable())
        return;

    // The key symbol is mapped to a physical key code, so no modifier is added: XK_z and XK_Z
    // press the same key.
    XTestFakeKeyEvent (connection->display, XKeysymToKeycode (connection->display, keySymbol), True, CurrentTime);
    sync();
}

void XTestInput::releaseKey (unsigned long keySymbol)
{
    if (! isAvailable())
        return;

    XTestFakeKeyEvent (connection->display, XKeysymToKeycode (connection->display, keySymbol), False, CurrentTime);
    sync();
}

void XTestInput::focusWindowOf (juce::Component& component)
{
    if (! isAvailable())
        return;

    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;

    // Without a window manager the server maps a new window in its own time, and refuses the focus to
    // a window that is not viewable yet: keys typed then would go nowhere.
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    auto* display = connection->display;

    // This makes up to 250 attempts with 20 ms of message pumping between them, about 5 s, and
    // then returns without saying whether the focus was taken.
    for (int attempt = 0; attempt < 250; ++attempt)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
        {
            XSetInputFocus (display, window, RevertToParent, CurrentTime);
            // XSync makes the server act on the focus request before it is read back. The
            // read-back is needed because the server can refuse it.
            XSync (display, False);

            Window focused = 0;
            int revertTo = 0;
            XGetInputFocus (display, &focused, &revertTo);
            if (focused == window)
                return;
        }
        // Pumping lets JUCE handle its own map and expose events while the server catches up.
        pumpMessages (20);
    }
}

unsigned long XTestInput::openPlainWindow (juce::Rectangle<int> screenBounds)
{
    if (! isAvailable())
        return 0;

    auto* display = connection->display;
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), screenBounds.getX(),
                                             screenBounds.getY(), (unsigned int) screenBounds.getWidth(),
                                             (unsigned int) screenBounds.getHeight(), 0, 0, 0xffffff);
    // XMapRaised maps the window above its siblings, but it is viewable only once the server has
    // handled the map.
    XMapRaised (display, window);
    XSync (display, False);

    for (int attempt = 0; attempt < 250; ++attempt)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            return window;
        pumpMessages (20);
    }
    // A window still not viewable after about 5 s is destroyed and 0 is returned.
    closePlainWindow (window);
    return 0;
}

void XTestInput::closePlainWindow (unsigned long window)
{
    if (isAvailable() && window != 0)
    {
        XDestroyWindow (connection->display, window);
        sync();
    }
}

void XTestInput::focusWindow (unsigned long window)
{
    if (! isAvailable())
        return;

    // Unlike focusWindowOf, this neither waits nor reads the focus back; callers check with
    // focusedWindow.
    XSetInputFocus (connection->display, window, RevertToParent, CurrentTime);
    sync();
}

unsigned long XTestInput::focusedWindow()
{
    if (! isAvailable())
        return 0;

    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus (connection->display, &focused, &revertTo);
    return focused;
}

void XTestInput::sync()
{
    // False keeps queued events; XSync only waits until every request sent so far has been
    // handled.
    if (isAvailable())
        XSync (connection->display, False);
}

bool hasDisplay()
{
    // This asks JUCE rather than Xlib, so it does not depend on XTEST being present.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool waitUntil (const std::function<bool()>& condition, const std::function<void()>& between, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    // The condition is tested before any pumping, so one that already holds returns at once. Each
    // round pumps 10 ms and then runs between.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages (10);
        if (between)
            between();
    }
    return true;
}
