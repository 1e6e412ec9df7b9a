// Renders the window's components into PNG files to be looked at.
//
//   cmake --build build --target kelpwick_screenshots
//   build/tools/screenshots/kelpwick_screenshots [output folder] [name filter]
//
// The output folder defaults to "screenshots" in the current folder; the filter keeps the renders
// whose names contain it. No display is needed.
#include "Shots.h"

#include <dlfcn.h>
#include <iostream>
#include <map>

namespace vx::shots
{
namespace
{
    std::map<juce::String, RenderFunction>& registry()
    {
        static std::map<juce::String, RenderFunction> renders;
        return renders;
    }
} // namespace

Registration::Registration (const char* name, RenderFunction render)
{
    registry()[name] = std::move (render);
}

juce::Image snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::Image snapshotOpenMenu (juce::PopupMenu menu, float scale)
{
    auto& desktop = juce::Desktop::getInstance();
    if (desktop.getDisplays().getPrimaryDisplay() == nullptr)
        return {};

    const int windowsBefore = desktop.getNumComponents();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 1, 1 }));

    juce::Image shot;
    for (int i = windowsBefore; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
            shot = window->createComponentSnapshot (window->getLocalBounds(), true, scale);

    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return shot;
}
} // namespace vx::shots

namespace
{
// The framework installs its own X error handler only inside a JUCE application; without it, the
// harmless errors plain Xvfb (no window manager) answers some window properties with end the program.
void ignoreXErrors()
{
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Desktop::getInstance().getDisplays(); // connects to the display, loading the X library
    ignoreXErrors();

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "screenshots");
    const juce::String filter = argc > 2 ? argv[2] : "";
    folder.createDirectory();

    int written = 0;
    for (auto& [name, render] : vx::shots::registry())
    {
        if (filter.isNotEmpty() && ! name.contains (filter))
            continue;

        const auto image = render();
        if (! image.isValid())
        {
            std::cout << name << ": skipped (it needs a display: run under xvfb-run)\n";
            continue;
        }

        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << "\n";
        ++written;
    }

    std::cout << written << " renders written\n";
    return 0;
}
