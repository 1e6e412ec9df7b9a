#pragma once

#include <memory>

/** What a host does to the plug-in's X window from its own connection to the X server: sets its size, and
    reads back what is drawn in it. */
class HostWindowX
{
public:
    HostWindowX();
    ~HostWindowX();

    bool isAvailable() const noexcept;
    void resize (unsigned long window, int width, int height);
    /** Where the window's top left corner is on the screen, wherever a window manager put its frame. */
    void topLeftOnScreen (unsigned long window, int& x, int& y);
    /** The 24-bit colour the server holds at a point of the window (0 also when it cannot be read). */
    unsigned long pixelAt (unsigned long window, int x, int y);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
