// The framework's window system and the X11 types are visible only with this set before its header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/HeldKeyRepeat.h"

#if JUCE_LINUX || JUCE_BSD
    #include <dlfcn.h>
#endif

namespace vx::ui
{
void reportHeldKeysWithoutReleases()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstance();
    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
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
    setDetectableAutoRepeat (windowSystem->getDisplay(), True, nullptr);
#endif
}
} // namespace vx::ui
