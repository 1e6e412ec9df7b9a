// Loads a built Kelpwick plug-in (VST3 bundle or LV2 bundle) the way a host does and prints what
// the host sees of its parameters, one line each, so the build can be checked against the
// parameter layout.
//
//   kelpwick_plugin_probe <folder holding Kelpwick.vst3 or Kelpwick.lv2> [count]

#include "KelpwickPluginChoice.h"
#include "ParameterListing.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: kelpwick_plugin_probe <plug-in folder> [count]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto count = argc > 2 ? juce::String (argv[2]).getIntValue() : 1000000;

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    for (auto* format : formats.getFormats())
    {
        juce::OwnedArray<juce::PluginDescription> found;
        kelpwick::probe::findKelpwick (*format, folder, found);

        for (auto* description : found)
        {
            juce::String error;
            auto instance = formats.createPluginInstance (*description, 48000.0, 512, error);

            if (instance == nullptr)
            {
                std::cerr << "could not load " << description->name << ": " << error << "\n";
                return 1;
            }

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
