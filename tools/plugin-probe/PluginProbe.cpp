// Loads a built Kelpwick plug-in (VST3 bundle or LV2 bundle) the way a host does and prints what
// the host sees of its parameters, one line each, so the build can be checked against the
// parameter layout.
//
//   kelpwick_plugin_probe <folder holding Kelpwick.vst3 or Kelpwick.lv2> [count]
//   kelpwick_plugin_probe <folder> --editor     opens the plug-in's window as a host does (needs a
//                                              display; 77 without one) and prints its size

#include "KelpwickPluginChoice.h"
#include "ParameterListing.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <dlfcn.h>
#include <iostream>

namespace
{
// A host handles the X errors the framework's requests for window-manager properties cause when no
// window manager runs; without a handler, Xlib's default one would end the probe.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    juce::Desktop::getMousePosition(); // connects to the display
    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (lib, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

int showEditor (juce::AudioPluginInstance& instance, const juce::String& formatName)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::cerr << formatName << ": the plug-in gave no window\n";
        return 1;
    }

    juce::DocumentWindow window ("probe", juce::Colours::black, 0);
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

    std::cout << formatName << " window " << editor->getWidth() << " x " << editor->getHeight() << "\n";
    window.clearContentComponent();
    editor.reset();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: kelpwick_plugin_probe <plug-in folder> [count]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const bool openEditor = argc > 2 && juce::String (argv[2]) == "--editor";
    const auto count = argc > 2 && ! openEditor ? juce::String (argv[2]).getIntValue() : 1000000;

    if (openEditor)
    {
        if (std::getenv ("DISPLAY") == nullptr)
        {
            std::cerr << "no display\n";
            return 77;
        }
        ignoreXErrors();
    }

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    for (auto* format : formats.getFormats())
    {
        juce::OwnedArray<juce::PluginDescription> found;
        kelpwick::probe::findKelpwick (*format, folder, found);

        for (auto* description : found)
        {
            // The LV2 format lists every plug-in on the LV2 path, not only the bundle asked for.
            if (description->name != "Kelpwick")
                continue;

            juce::String error;
            auto instance = formats.createPluginInstance (*description, 48000.0, 512, error);

            if (instance == nullptr)
            {
                std::cerr << "could not load " << description->name << ": " << error << "\n";
                return 1;
            }

            if (openEditor)
                return showEditor (*instance, format->getName());

            std::cout << "# " << format->getName() << " " << description->name << " by "
                      << description->manufacturerName << " " << description->version << ", "
                      << instance->getParameters().size() << " parameters\n";

            for (const auto& line : kelpwick::probe::describeParameters (*instance, count))
                std::cout << line << "\n";

            return 0;
        }
    }

    std::cerr << "no plug-in found in " << folder.getFullPathName() << "\n";
    return 1;
}
