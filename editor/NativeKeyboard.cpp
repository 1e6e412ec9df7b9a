// The framework's window system and the X11 types are visible only with this set before its header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/NativeKeyboard.h"

#if JUCE_LINUX || JUCE_BSD
    #include <dlfcn.h>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace
{
::Display* x11Display()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available())
        return nullptr;
    return windowSystem->getDisplay();
}

::Window nativeWindowOf (juce::Component& component)
{
    if (auto* peer = component.getPeer())
        return (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    return 0;
}

/** Keeps X errors of the requests made while it lives away from the process's error handler, and tells
    whether there were any. In a plug-in that handler is the host's, and a toolkit's handler may end the
    host over an error it did not expect (a window that went away between two requests). */
class ScopedErrorTrap
{
public:
    explicit ScopedErrorTrap (::Display* d) : display (d)
    {
        failed = false;
        previous = juce::X11Symbols::getInstance()->xSetErrorHandler (record);
    }

    ~ScopedErrorTrap()
    {
        juce::X11Symbols::getInstance()->xSync (display, False);
        juce::X11Symbols::getInstance()->xSetErrorHandler (previous);
    }

    /** Waits for the server to have handled every request so far; true when none of them failed. */
    bool succeeded()
    {
        juce::X11Symbols::getInstance()->xSync (display, False);
        return ! failed;
    }

private:
    static int record (::Display*, XErrorEvent*)
    {
        failed = true;
        return 0;
    }

    static inline bool failed = false;
    ::Display* display;
    XErrorHandler previous = nullptr;
};
} // namespace
#endif

namespace vx::ui
{
void reportHeldKeysWithoutReleases()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = x11Display();
    if (display == nullptr)
        return;

    // The framework loads libX11 at run time and does not wrap this call: take it from the library
    // already loaded rather than linking a second copy of the binding.
    using SetDetectableAutoRepeat = Bool (*) (Display*, Bool, Bool*);
    static const auto setDetectableAutoRepeat = []() -> SetDetectableAutoRepeat
    {
        if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
            return reinterpret_cast<SetDetectableAutoRepeat> (dlsym (library, "XkbSetDetectableAutoRepeat"));
        return nullptr;
    }();

    if (setDetectableAutoRepeat == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    setDetectableAutoRepeat (display, True, nullptr);
#endif
}

bool isKeyCurrentlyDown (int keyCode)
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* display = x11Display())
    {
        // The key symbol the framework looks the code up by.
        constexpr int extendedKey = 0x10000000;
        KeySym symbol = (KeySym) keyCode;
        if ((keyCode & extendedKey) != 0)
            symbol = 0xff00 | (KeySym) (keyCode & 0xff);
        else if (keyCode == (XK_Tab & 0xff) || keyCode == (XK_Return & 0xff) || keyCode == (XK_Escape & 0xff)
                 || keyCode == (XK_BackSpace & 0xff))
            symbol |= 0xff00;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (juce::X11Symbols::getInstance()->xKeysymToKeycode (display, symbol) == 0)
            return false;
    }
#endif
    return juce::KeyPress::isKeyCurrentlyDown (keyCode);
}

void BorrowedKeyboardFocus::rememberHolder ([[maybe_unused]] juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = x11Display();
    const auto own = nativeWindowOf (window);
    if (display == nullptr || own == 0)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    ScopedErrorTrap trap (display);
    if (juce::XWindowSystem::getInstance()->isFocused (own))
        return;

    ::Window focused = 0;
    int revertTo = RevertToParent;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focused, &revertTo);
    holder = (unsigned long) focused;
    holderRevertsTo = revertTo;
    remembered = true;
#endif
}

bool BorrowedKeyboardFocus::giveBack ([[maybe_unused]] juce::Component& window)
{
    if (! remembered)
        return false;
    remembered = false;

#if JUCE_LINUX || JUCE_BSD
    auto* display = x11Display();
    const auto own = nativeWindowOf (window);
    if (display == nullptr || own == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    ScopedErrorTrap trap (display);
    auto* x = juce::X11Symbols::getInstance();

    // The focus went elsewhere meanwhile (a click into another window): that choice stands.
    if (! juce::XWindowSystem::getInstance()->isFocused (own))
        return false;

    const auto target = (::Window) holder;
    if (target != None && target != PointerRoot)
    {
        // The server refuses the focus to a window that is gone or no longer on screen.
        XWindowAttributes attributes {};
        if (x->xGetWindowAttributes (display, target, &attributes) == 0 || ! trap.succeeded()
            || attributes.map_state != IsViewable)
            return false;
    }

    x->xSetInputFocus (display, target, holderRevertsTo, CurrentTime);
    return trap.succeeded();
#else
    return false;
#endif
}
} // namespace vx::ui
