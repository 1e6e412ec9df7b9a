// Renders the window's components into PNG files to be looked at.
//
//   cmake --build build --target kelpwick_screenshots
//   build/tools/screenshots/kelpwick_screenshots [output folder] [name filter]
//
// The output folder defaults to "screenshots" in the current folder; the filter keeps the renders
// whose names contain it. No display is needed.
#include "Shots.h"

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
} // namespace vx::shots

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "screenshots");
    const juce::String filter = argc > 2 ? argv[2] : "";
    folder.createDirectory();

    int written = 0;
    for (auto& [name, render] : vx::shots::registry())
    {
        if (filter.isNotEmpty() && ! name.contains (filter))
            continue;

        const auto image = render();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! image.isValid() || ! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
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
