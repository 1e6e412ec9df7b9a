#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The eight steps of the gate pattern, left to right: a click on a step opens or closes it. The
    pattern is an integer parameter 0..255 whose bit i opens step i. */
class GatePatternEditor : public juce::Component
{
public:
    /** A null parameter (an id the layout lacks) asserts and leaves the editor disabled and unbound. */
    explicit GatePatternEditor (juce::RangedAudioParameter* parameter);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    int getPattern() const noexcept { return pattern; }

    /** The step under a horizontal position, 0..7. */
    int stepAt (int x) const noexcept;

private:
    juce::RangedAudioParameter* param = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    int pattern = 0; // changes only through the attachment, so it always shows what the parameter holds

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GatePatternEditor)
};
