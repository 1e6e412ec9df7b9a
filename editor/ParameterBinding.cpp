#include "editor/ParameterBinding.h"

namespace vx::ui
{
juce::RangedAudioParameter* parameterForControl (juce::AudioProcessorValueTreeState& state,
                                                 const juce::String& parameterId, juce::Component& control)
{
    if (auto* parameter = state.getParameter (parameterId))
        return parameter;

    jassertfalse; // a control names a parameter id that the layout does not have
    control.setEnabled (false);
    return nullptr;
}
} // namespace vx::ui
