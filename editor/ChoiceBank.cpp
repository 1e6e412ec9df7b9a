/*
 * Builds a row of text buttons whose pressed look comes only from polling. Each click writes the
 * chosen index to a parameter attachment or to a setter. A 10 Hz timer reads the index back from
 * the parameter or the getter and turns on only the button at that index. Both constructors share
 * createButtons, which hands each button's index to the click callback. With no source, the index
 * is -1. That index, or one outside the buttons' range, leaves every button off.
 */
#include "editor/ChoiceBank.h"

#include "editor/ParameterBinding.h"

ChoiceBank::ChoiceBank (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                        const juce::StringArray& texts)
{
    // This may give null. Every later use of param and attachment is guarded, so an unknown id
    // gives a row whose clicks change nothing.
    param = vx::ui::parameterForControl (state, paramId, *this);

    if (param != nullptr)
        attachment = std::make_unique<juce::ParameterAttachment> (
            *param, [this] (float) { repaint(); }, nullptr);

    createButtons (texts,
                   [this] (int index)
                   {
                       if (attachment != nullptr)
                           attachment->setValueAsCompleteGesture ((float) index);
                   });

    if (attachment != nullptr)
        attachment->sendInitialUpdate();

    // The first tick would come 100 ms late: a row that opens with no choice pressed flickers.
    timerCallback();
    startTimerHz (10);
}

ChoiceBank::ChoiceBank (std::function<int()> getterToUse, std::function<void (int)> setterToUse,
                        const juce::StringArray& texts)
    : getter (std::move (getterToUse)), setter (std::move (setterToUse))
{
    jassert (setter != nullptr); // a row whose clicks go nowhere

    createButtons (texts,
                   [this] (int index)
                   {
                       if (setter != nullptr)
                           setter (index);

                       repaint();
                   });

    timerCallback();
    startTimerHz (10);
}

ChoiceBank::~ChoiceBank() { stopTimer(); }

void ChoiceBank::createButtons (const juce::StringArray& texts, std::function<void (int)> onClick)
{
    for (int i = 0; i < texts.size(); ++i)
    {
        auto* button = buttons.add (new juce::TextButton (texts[i]));
        // Only timerCallback sets the toggle state. A click that toggled it would show the clicked
        // button pressed before the source has taken the value.
        button->setClickingTogglesState (false);
        button->onClick = [onClick, i] { onClick (i); };
        addAndMakeVisible (button);
    }
}

void ChoiceBank::setTooltip (const juce::String& newTooltip)
{
    juce::SettableTooltipClient::setTooltip (newTooltip);

    for (auto* button : buttons)
        button->setTooltip (newTooltip);
}

void ChoiceBank::applyHeaderStyle()
{
    for (auto* button : buttons)
    {
        button->getProperties().set ("drovakHeaderButton", true);
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF929390));
    }
}

void ChoiceBank::resized()
{
    const int height = getHeight();
    int x = 0;

    for (auto* button : buttons)
    {
        const auto font = getLookAndFeel().getTextButtonFont (*button, height);
        // Each button is as wide as its text at the row's height (at least 8 px) plus 16 px. Text
        // 40 px wide gives a 56 px button, and the next one starts gap (4) px after it.
        const int textWidth = juce::jmax (8, juce::roundToInt (font.getStringWidthFloat (button->getButtonText())));
        const int width = textWidth + 16;
        button->setBounds (x, 0, width, height);
        x += width + gap;
    }
}

void ChoiceBank::timerCallback()
{
    int index = -1;

    // getValue is normalised to 0..1, and convertFrom0to1 maps it back to the plain index.
    // Rounding absorbs float error: 0.5 on a three-choice parameter gives 1.0, so button 1 shows
    // pressed.
    if (param != nullptr)
        index = juce::roundToInt (param->convertFrom0to1 (param->getValue()));
    else if (getter != nullptr)
        index = getter();

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == index, juce::dontSendNotification);
}
