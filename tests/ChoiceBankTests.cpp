/*
 * Tests ChoiceBank, a row of toggle buttons bound either to a choice parameter in an
 * AudioProcessorValueTreeState or to a getter and setter pair, and the ParameterBinding lookup
 * that resolves a parameter id for a control. A minimal processor supplies one three-way choice,
 * and a listener counts what a click sends to the host. The tests call timerCallback directly to
 * stand in for the row's periodic refresh, because a click or an outside value change only shows
 * as a pressed button after that tick. The helpers read every button's toggle state and set a
 * parameter by its plain index.
 */
#include "editor/ChoiceBank.h"
#include "editor/ParameterBinding.h"

#include <gtest/gtest.h>

namespace
{
// The smallest processor that owns a parameter state with one three-way choice.
struct ChoiceProcessor : juce::AudioProcessor
{
    // The state has no undo manager, and the choice defaults to index 0, so its normalised value
    // starts at 0.
    ChoiceProcessor()
        : state (
            *this, nullptr, "TEST",
            { std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "motion.direction", 1 }, "Direction",
                                                            juce::StringArray { "Up", "Down", "Up-Down" }, 0) })
    {
    }

    const juce::String getName() const override { return "choice"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};

// Begins, ends and value changes are counted separately, so a click can be checked to send exactly
// one of each.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    int changes = 0, begins = 0, ends = 0;
};

// These labels differ from the parameter's own choice names, so the tests show that the row
// displays the texts it is given.
const juce::StringArray kDirectionTexts { "UP", "DOWN", "UP-DN" };

std::vector<bool> pressed (const ChoiceBank& row)
{
    std::vector<bool> states;
    for (int i = 0; i < row.getNumButtons(); ++i)
        states.push_back (row.getButton (i)->getToggleState());
    return states;
}

// convertTo0to1 maps the plain index onto the normalised range; with three choices over 0 to 2, a
// plain 1 becomes 0.5.
void setPlainValue (juce::RangedAudioParameter& parameter, float plain)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
}
} // namespace

TEST (ChoiceBank, ParameterRowShowsTheCurrentChoiceFromConstructionAndFollowsChanges)
{
    ChoiceProcessor processor;
    auto& direction = *processor.state.getParameter ("motion.direction");
    // The value is set before the row exists, so the row must read it at construction and cannot
    // wait for its first tick.
    setPlainValue (direction, 1.0f);

    ChoiceBank row (processor.state, "motion.direction", kDirectionTexts);
    EXPECT_EQ (pressed (row), (std::vector<bool> { false, true, false }));
    EXPECT_EQ (row.getButton (1)->getButtonText(), "DOWN");

    // Automation or a preset load moves the value: the row follows at its next tick.
    setPlainValue (direction, 0.0f);
    // This is the refresh that a running timer would make.
    row.timerCallback();
    EXPECT_EQ (pressed (row), (std::vector<bool> { true, false, false }));
}

TEST (ChoiceBank, ClickSetsTheChoiceAsOneHostGestureAndPressesAtTheNextTick)
{
    ChoiceProcessor processor;
    auto& direction = *processor.state.getParameter ("motion.direction");
    ChoiceBank row (processor.state, "motion.direction", kDirectionTexts);

    GestureCounter counter;
    direction.addListener (&counter);
    // The onClick handler is called directly, without any mouse event.
    row.getButton (2)->onClick();
    direction.removeListener (&counter);

    // The normalised value is converted back to a plain index; 2 is the third choice.
    EXPECT_EQ (juce::roundToInt (direction.convertFrom0to1 (direction.getValue())), 2);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (counter.changes, 1);

    // The click does not press its own button: the row shows what the parameter holds.
    EXPECT_FALSE (row.getButton (2)->getToggleState());
    row.timerCallback();
    EXPECT_EQ (pressed (row), (std::vector<bool> { false, false, true }));
}

TEST (ChoiceBank, FunctionRowPressesTheGettersChoiceAndCallsTheSetter)
{
    struct Case
    {
        int getterValue;
        std::vector<bool> expected;
    };
    // Getter values outside 0 to 2 press no button.
    const Case cases[] = {
        { 0, { true, false, false } },
        { 2, { false, false, true } },
        { 5, { false, false, false } }, // out of range: nothing pressed
        { -1, { false, false, false } },
    };

    for (const auto& c : cases)
    {
        int stored = c.getterValue;
        int setterCalls = 0;
        // stored is captured by reference, so the setter changes what the getter returns; that is
        // why button 1 shows as pressed after the tick.
        ChoiceBank row ([&stored] { return stored; },
                        [&] (int i)
                        {
                            stored = i;
                            ++setterCalls;
                        },
                        { "SUBTLE", "CREATIVE", "EXTREME" });
        EXPECT_EQ (pressed (row), c.expected) << "getter " << c.getterValue;

        row.getButton (1)->onClick();
        EXPECT_EQ (setterCalls, 1);
        row.timerCallback();
        EXPECT_EQ (pressed (row), (std::vector<bool> { false, true, false }));
    }

    // No getter: the row cannot know the choice and shows none.
    ChoiceBank blind ({}, [] (int) {}, { "A", "B" });
    EXPECT_EQ (pressed (blind), (std::vector<bool> { false, false }));
}

TEST (ChoiceBank, TheRowsTooltipShowsOverEveryButton)
{
    // The tooltip window asks the component under the mouse, which is always one of the buttons.
    ChoiceBank intensity ([] { return 1; }, [] (int) {}, { "SUBTLE", "CREATIVE", "EXTREME" });
    intensity.setTooltip ("Randomization intensity (Random)");
    EXPECT_EQ (intensity.getTooltip(), "Randomization intensity (Random)");
    for (int i = 0; i < intensity.getNumButtons(); ++i)
        EXPECT_EQ (intensity.getButton (i)->getTooltip(), "Randomization intensity (Random)");
}

TEST (ChoiceBank, ButtonsAreTheirTextWidePlusSixteenLeftToRightWithFourPixelGaps)
{
    ChoiceBank row ([] { return 0; }, [] (int) {}, { "UP", "", "UP-DN" });
    row.setBounds (0, 0, 40, 20); // narrower than the buttons: they are not shrunk

    auto& laf = row.getLookAndFeel();
    int x = 0;
    for (int i = 0; i < row.getNumButtons(); ++i)
    {
        auto& button = *row.getButton (i);
        const auto font = laf.getTextButtonFont (button, 20);
        // Each width is the rounded text width, at least 8, plus 16; an empty text gives 8 + 16 =
        // 24. The font is asked for at the row's height of 20.
        const int textWidth = juce::jmax (8, juce::roundToInt (font.getStringWidthFloat (button.getButtonText())));
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (x, 0, textWidth + 16, 20)) << i;
        EXPECT_GE (button.getWidth(), 24);
        // The next button starts four pixels after this one ends.
        x += button.getWidth() + 4;
    }
    EXPECT_EQ (row.getButton (1)->getWidth(), 24); // an empty text still gets the minimum
}

TEST (ChoiceBank, UnknownParameterIdGivesDisabledButtonsThatWriteNothing)
{
    ChoiceProcessor processor;
    ChoiceBank row (processor.state, "motion.nothing", kDirectionTexts);

    EXPECT_FALSE (row.isEnabled());
    EXPECT_EQ (pressed (row), (std::vector<bool> { false, false, false }));

    row.getButton (1)->onClick(); // would have written through a null parameter
    row.timerCallback();
    EXPECT_EQ (pressed (row), (std::vector<bool> { false, false, false }));
    // The known parameter stays at its default normalised 0, so the click wrote nothing anywhere.
    EXPECT_EQ (processor.state.getParameter ("motion.direction")->getValue(), 0.0f);
}

TEST (ParameterBinding, AnUnknownIdDisablesTheControlInsteadOfHandingOutANullParameter)
{
    ChoiceProcessor processor;
    juce::ComboBox known, unknown;

    // A known id returns the same parameter the state holds and leaves the control enabled; an
    // unknown id returns nullptr and disables it.
    EXPECT_EQ (vx::ui::parameterForControl (processor.state, "motion.direction", known),
               processor.state.getParameter ("motion.direction"));
    EXPECT_TRUE (known.isEnabled());

    EXPECT_EQ (vx::ui::parameterForControl (processor.state, "motion.direktion", unknown), nullptr);
    EXPECT_FALSE (unknown.isEnabled());
}
