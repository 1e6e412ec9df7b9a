#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A row of text buttons that acts as a radio group for one small choice: the button of the current
    choice shows pressed. Bound either to a choice parameter or to a getter and setter pair; the row
    follows its source by polling ten times a second, so a change from anywhere (a click, automation,
    a preset, a mapped controller) shows within 100 ms. */
class ChoiceBank
    : public juce::Component
    , public juce::SettableTooltipClient
    , public juce::Timer
{
public:
    /** Bound to a parameter of the state; button i sets the plain value i. An unknown id leaves the
        buttons disabled and bound to nothing. */
    ChoiceBank (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, const juce::StringArray& texts);

    /** Bound to functions: a click on button i calls setter (i); getter may be empty (no button shows
        pressed then). */
    ChoiceBank (std::function<int()> getter, std::function<void (int)> setter, const juce::StringArray& texts);

    ~ChoiceBank() override;

    /** One tooltip for the whole row. The buttons carry it too: the mouse is always over one of them,
        and the tooltip window asks only the component under the mouse. */
    void setTooltip (const juce::String& newTooltip) override;

    /** The header-key look: the 3-D look-and-feel draws the buttons as header keys. */
    void applyHeaderStyle();

    void resized() override;
    void timerCallback() override;

    int getNumButtons() const noexcept { return buttons.size(); }
    juce::TextButton* getButton (int index) const noexcept { return buttons[index]; }

private:
    void createButtons (const juce::StringArray& texts, std::function<void (int)> onClick);

    juce::OwnedArray<juce::TextButton> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::RangedAudioParameter* param = nullptr;
    std::function<int()> getter;
    std::function<void (int)> setter;
    int gap = 4;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceBank)
};
