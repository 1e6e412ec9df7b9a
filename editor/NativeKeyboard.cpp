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
} // namespace vx::ui
