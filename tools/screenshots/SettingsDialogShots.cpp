// The standalone application's audio and MIDI settings: the framework's device selector as the
// standalone wrapper builds it (500 px wide, MIDI inputs listed), drawn by the window's look.
#include "Shots.h"

#include "editor/PluginEditor.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
juce::Image renderSettings (bool dark)
{
    KelpwickProcessor processor;
    processor.apvts.state.setProperty ("uiDarkMode", dark, nullptr);

    // The window makes its look the default one, which the settings dialog then draws with.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    juce::AudioDeviceManager devices;
    devices.initialise (0, 0, nullptr, false);
    juce::AudioDeviceSelectorComponent selector (devices, 0, 2, 0, 2, true, false, true, false);
    selector.setSize (500, 550);
    return vx::shots::snapshot (selector);
}
} // namespace

KELPWICK_SHOT (command_audio_settings) { return renderSettings (false); }
KELPWICK_SHOT (command_audio_settings_dark) { return renderSettings (true); }
