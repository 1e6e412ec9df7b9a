#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Real mouse and key input for window tests: events go through the X server (its XTEST extension)
    to whatever window is under the pointer or has the focus, exactly as a person's would. */
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    /** False without a display or without the XTEST extension; every other call then does nothing. */
    bool isAvailable() const noexcept;

    void moveTo (juce::Point<int> screenPosition);
    void pressButton (int button = 1);
    void releaseButton (int button = 1);

    /** keySymbol: an X key symbol, e.g. XK_q (0x71) or XK_Control_L (0xffe3). */
    void pressKey (unsigned long keySymbol);
    void releaseKey (unsigned long keySymbol);

    /** Gives the X input focus to the top-level window of a component on the desktop (without a
        window manager nothing else would), waiting for the server to map it first. */
    void focusWindowOf (juce::Component& component);

    /** A plain window of another client, as a host's window is to the plug-in's: mapped at the given
        place and viewable when this returns (0 when it could not be made). */
    unsigned long openPlainWindow (juce::Rectangle<int> screenBounds);
    void closePlainWindow (unsigned long window);

    /** Gives the X input focus to a viewable window. */
    void focusWindow (unsigned long window);

    /** The window that has the X input focus now. */
    unsigned long focusedWindow();

    /** Sends what is queued and waits until the server has handled it. */
    void sync();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

/** The framework installs its own X error handler only inside a JUCE application; a test runner
    has none, and plain Xvfb (no window manager) answers some of the framework's window properties
    with harmless errors that Xlib's default handler would end the process over. */
void installQuietXErrorHandler();

/** Whether the framework sees a display (window tests skip themselves without one). */
bool hasDisplay();

/** Runs the message loop for a while, so that input that reached the window is handled. */
void pumpMessages (int milliseconds);

/** Runs the message loop (and `between`, e.g. audio blocks) until the condition holds or the time is
    up; a busy machine may take far longer than usual to deliver input. Returns the condition. */
bool waitUntil (const std::function<bool()>& condition, const std::function<void()>& between = {},
                int timeoutMilliseconds = 5000);
