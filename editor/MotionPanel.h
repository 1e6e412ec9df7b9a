/*
 * Declares the Motion bay component, which owns its controls, their parameter attachments and the
 * curve preview, and hands out each control by reference.
 */
#pragma once

#include "editor/ChoiceBank.h"
#include "editor/MotionCurvePreview.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KelpwickProcessor;

/** The Motion bay: the four Motion fields of the selected Gesture (target, shape, direction, amount)
    and the preview of the curve they make. */
class MotionPanel : public juce::Component
{
public:
    explicit MotionPanel (KelpwickProcessor& processor);
    ~MotionPanel() override;

    void setDarkMode (bool dark);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::ComboBox& getTargetBox() noexcept { return targetBox; }
    juce::ComboBox& getShapeBox() noexcept { return shapeBox; }
    /* The constructor always creates the bank, so this reference stays valid for the panel's whole
       life. */
    ChoiceBank& getDirectionBank() noexcept { return *directionBank; }
    juce::Slider& getAmountSlider() noexcept { return amountSlider; }
    juce::Label& getDirectionLabel() noexcept { return directionLabel; }
    MotionCurvePreview& getPreview() noexcept { return preview; }

private:
    KelpwickProcessor& processor;
    bool darkMode = false;
    juce::ComboBox targetBox;
    juce::ComboBox shapeBox;
    std::unique_ptr<ChoiceBank> directionBank;
    juce::Slider amountSlider;
    juce::Label targetLabel, shapeLabel, directionLabel, amountLabel;
    MotionCurvePreview preview;
    /* Declared after the controls, so these attachments are destroyed before the controls they
       bind. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> targetAttachment, shapeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> amountAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionPanel)
};
