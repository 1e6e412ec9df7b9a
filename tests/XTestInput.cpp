#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

struct XTestInput::Connection
{
    Display* display = nullptr;
};

namespace
{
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

    connection->display = XOpenDisplay (nullptr);
    if (connection->display == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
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

    XTestFakeMotionEvent (connection->display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    sync();
}

void XTestInput::pressButton (int button)
{
    if (! isAvailable())
        return;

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

    if (auto* peer = component.getPeer())
    {
        XSetInputFocus (connection->display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(),
                        RevertToParent, CurrentTime);
        sync();
    }
}

void XTestInput::sync()
{
    if (isAvailable())
        XSync (connection->display, False);
}

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool waitUntil (const std::function<bool()>& condition, const std::function<void()>& between, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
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
