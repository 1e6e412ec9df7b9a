/*
 * Holds the host's own connection to the X server, opened on construction and closed on
 * destruction. Each call does nothing, or gives 0, when no display could be opened or the window
 * id is 0.
 */
#include "HostWindowX.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct HostWindowX::Connection
{
    Display* display = nullptr;
};

HostWindowX::HostWindowX() : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);
}

HostWindowX::~HostWindowX()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool HostWindowX::isAvailable() const noexcept { return connection->display != nullptr; }

void HostWindowX::resize (unsigned long window, int width, int height)
{
    if (! isAvailable() || window == 0)
        return;

    XResizeWindow (connection->display, window, (unsigned int) width, (unsigned int) height);
    // Waits until the server has handled the resize, so that what the test reads next already sees
    // the new size.
    XSync (connection->display, False);
}

void HostWindowX::topLeftOnScreen (unsigned long window, int& x, int& y)
{
    x = y = 0;
    if (! isAvailable() || window == 0)
        return;

    Window child = 0;
    // Translating the window's origin into root coordinates gives its place on screen, through any
    // parents.
    XTranslateCoordinates (connection->display, window, DefaultRootWindow (connection->display), 0, 0, &x, &y, &child);
}

unsigned long HostWindowX::pixelAt (unsigned long window, int x, int y)
{
    if (! isAvailable() || window == 0)
        return 0;

    auto* image = XGetImage (connection->display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    const auto pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    // Keeps only the low 24 bits of the pixel value.
    return pixel & 0xffffff;
}
