/*
 * Builds the Motion bay: combo boxes for target and shape, a three-button ChoiceBank for direction
 * and a horizontal slider for amount, each bound to its parameter through an attachment. The curve
 * preview fills the space below them. Edits travel only through the parameters, and the preview
 * picks them up on its own timer. resized stacks three 24-pixel rows with a 44-pixel caption
 * column, then gives the rest to the preview.
 */
#include "editor/MotionPanel.h"

#include "editor/ActiveSliderDrags.h"
#include "editor/ParameterBinding.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/Theme.h"

namespace
{
constexpr int kCaptionWidth = 44;
constexpr int kRowHeight = 24;
} // namespace

MotionPanel::MotionPanel (KelpwickProcessor& processorToUse) : processor (processorToUse), preview (processorToUse)
{
    auto& state = processor.apvts;

    auto addChoiceRow = [&] (juce::ComboBox& box, juce::Label& label, const char* caption, const char* paramId,
                             std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>& attachment)
    {
        // The box is filled from the parameter's own value strings before the attachment is made,
        // so the attachment finds items to select the current choice. Item IDs start at 1. Without
        // a parameter the box stays empty and unbound.
        const auto* parameter = vx::ui::parameterForControl (state, paramId, box);
        if (parameter != nullptr)
            box.addItemList (parameter->getAllValueStrings(), 1);
        addAndMakeVisible (box);
        label.setText (caption, juce::dontSendNotification);
        label.setFont (juce::Font (12.0f));
        addAndMakeVisible (label);
        if (parameter != nullptr)
            attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, paramId, box);
    };

    addChoiceRow (targetBox, targetLabel, "Target", "motion.target", targetAttachment);
    addChoiceRow (shapeBox, shapeLabel, "Shape", "motion.shape", shapeAttachment);

    directionLabel.setText ("Dir", juce::dontSendNotification);
    directionLabel.setFont (juce::Font (12.0f));
    addAndMakeVisible (directionLabel);
    directionBank =
        std::make_unique<ChoiceBank> (state, "motion.direction", juce::StringArray { "UP", "DOWN", "UP-DN" });
    addAndMakeVisible (*directionBank);

    amountSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    amountSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 20);
    // These handlers raise and lower the shared count of sliders being dragged, one step each per
    // drag, so they must stay paired.
    amountSlider.onDragStart = [] { ++vx::ui::activeSliderDrags; };
    amountSlider.onDragEnd = [] { --vx::ui::activeSliderDrags; };
    addAndMakeVisible (amountSlider);
    amountLabel.setText ("Amount", juce::dontSendNotification);
    amountLabel.setFont (juce::Font (12.0f));
    addAndMakeVisible (amountLabel);
    // Attaches only when the parameter exists, as the choice rows do.
    if (vx::ui::parameterForControl (state, "motion.amount", amountSlider) != nullptr)
        amountAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            state, "motion.amount", amountSlider);

    addAndMakeVisible (preview);
}

MotionPanel::~MotionPanel() = default;

void MotionPanel::setDarkMode (bool dark)
{
    // The panel and the preview each keep their own flag; each is updated and repainted only when
    // it differs.
    if (preview.isDarkMode() != dark)
        preview.setDarkMode (dark);

    if (darkMode != dark)
    {
        darkMode = dark;
        repaint();
    }
}

void MotionPanel::paint (juce::Graphics& g)
{
    g.setColour (darkMode ? vx::theme::bayDark : vx::theme::bayLight);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void MotionPanel::resized()
{
    auto area = getLocalBounds();

    area.removeFromTop (4);
    auto targetRow = area.removeFromTop (kRowHeight);
    targetLabel.setBounds (targetRow.removeFromLeft (kCaptionWidth));
    targetBox.setBounds (targetRow);

    area.removeFromTop (4);
    auto shapeRow = area.removeFromTop (kRowHeight);
    shapeLabel.setBounds (shapeRow.removeFromLeft (kCaptionWidth));
    const int rest = shapeRow.getWidth();
    // Worked example: a 300-pixel row leaves rest 256, so the box gets 98. After the 4-pixel gap
    // and the 28-pixel label, the direction bank gets 126. When rest is under 60 the box gets
    // width 0.
    shapeBox.setBounds (shapeRow.removeFromLeft (juce::jmax (0, juce::jmin (rest, rest / 2 - 30))));
    shapeRow.removeFromLeft (4);
    directionLabel.setBounds (shapeRow.removeFromLeft (28));
    directionBank->setBounds (shapeRow);

    area.removeFromTop (4);
    auto amountRow = area.removeFromTop (kRowHeight);
    amountLabel.setBounds (amountRow.removeFromLeft (kCaptionWidth));
    amountSlider.setBounds (amountRow);

    // After a 6-pixel gap, the preview takes every pixel left below the amount row.
    area.removeFromTop (6);
    preview.setBounds (area);
}
