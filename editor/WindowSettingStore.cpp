#include "editor/WindowSettingStore.h"

namespace vx::ui
{
bool storeWindowSetting (juce::AudioProcessor& processor, juce::ValueTree& state, const juce::Identifier& id,
                         const juce::var& value, bool tellHost)
{
    // Compared as the tree compares, so a stored "1237" read back from a saved block equals 1237.
    if (state.hasProperty (id) && state.getProperty (id) == value)
        return false;

    state.setProperty (id, value, nullptr);

    if (tellHost)
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));

    return true;
}
} // namespace vx::ui
