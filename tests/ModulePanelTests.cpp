/*
 * Tests for the module panel and its gate-pattern editor, driven without a window: clicks go
 * through a button's onClick or a component's mouseDown with a built event, and timerCallback is
 * called by hand in place of the panel's periodic refresh. Each fixture builds a fresh processor
 * and a panel bound to it at 422 x 546, the size most geometry cases are computed from. Parameters
 * are written in plain units through the processor's value-tree state, the same path a host or
 * preset write takes. The theme globals and the slider-drag count are process-wide, so tests that
 * touch them restore them or compare against their value on entry.
 */
#include "editor/ActiveSliderDrags.h"
#include "editor/GatePatternEditor.h"
#include "editor/ModulePanel.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/Theme.h"

#include <gtest/gtest.h>

namespace
{
// Builds a press with no movement at one point: the component is both event and originator, the
// mouse-down position and time equal the current ones, and the left button is held unless mods
// says otherwise.
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                               juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, now, position, now, 1, false);
}

// Counts host gesture begins and ends reported by one parameter; one click should give exactly one
// of each.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    int begins = 0, ends = 0;
};

// Writes a parameter in its plain range by converting to the normalised 0..1 value the host call
// takes, e.g. a cutoff of 440 through convertTo0to1. ASSERT_NE returns only from this helper, so a
// wrong id fails the test while the caller keeps running.
void setPlain (juce::AudioProcessorValueTreeState& state, const char* id, float plain)
{
    auto* parameter = state.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Reads the mark the panel stores as a component property on a module button; a button that never
// got the property reads as unmarked.
bool isDim (const juce::TextButton& button)
{
    return (bool) button.getProperties().getWithDefault ("drovakDim", false);
}

class ModulePanelTest : public ::testing::Test
{
protected:
    // 422 x 546 is the Motion-off size that the expected rectangles in the layout tests are
    // derived from.
    ModulePanelTest() { panel.setSize (422, 546); }

    const ModulePanel::Page& page (int index) const { return panel.getPage (index); }

    // Every component of a page: the two switches and each row's caption, control and value label.
    std::vector<juce::Component*> partsOf (int index) const
    {
        const auto& p = page (index);
        // Rows may hold null parts, and the check below drops them so callers can dereference
        // every entry.
        std::vector<juce::Component*> parts { p.activeToggle.get(), p.lockToggle.get() };
        for (const auto& row : p.rows)
            for (juce::Component* part :
                 { (juce::Component*) row.caption.get(), row.control.get(), (juce::Component*) row.value.get() })
                if (part != nullptr)
                    parts.push_back (part);
        return parts;
    }

    // Declared before the panel, so it is built first and destroyed last; the panel holds it by
    // reference.
    KelpwickProcessor processor;
    ModulePanel panel { processor };
};
} // namespace

// Pressing Filter (button 3) must show page 3 alone: exactly one of the twelve buttons toggled,
// page 0's parts hidden, page 3's shown, and the gate editor visible only on the gate page.
TEST_F (ModulePanelTest, ModuleButtonShowsItsPageAndPressesOnlyItselfWithinTheClick)
{
    EXPECT_EQ (panel.getCurrentPage(), 0);
    EXPECT_TRUE (panel.getModuleButton (0)->getToggleState());

    panel.getModuleButton (3)->onClick(); // Filter

    EXPECT_EQ (panel.getCurrentPage(), 3);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (panel.getModuleButton (i)->getToggleState(), i == 3) << i;
    for (auto* part : partsOf (0))
        EXPECT_FALSE (part->isVisible());
    for (auto* part : partsOf (3))
        EXPECT_TRUE (part->isVisible());
    EXPECT_FALSE (panel.getGatePatternEditor()->isVisible());

    panel.getModuleButton (ModulePanel::kGatePage)->onClick();
    EXPECT_TRUE (panel.getGatePatternEditor()->isVisible());

    // Any index lands on a page.
    for (auto [asked, shown] : { std::pair { -5, 0 }, { 11, 11 }, { 12, 11 }, { 1000, 11 } })
    {
        // showPage clamps: -5 gives page 0, while 12 and 1000 give page 11, and the button of the
        // shown page is the toggled one.
        panel.showPage (asked);
        EXPECT_EQ (panel.getCurrentPage(), shown) << asked;
        EXPECT_TRUE (panel.getModuleButton (shown)->getToggleState());
    }
}

// The button mark follows the module's on parameter, whoever writes it, and is refreshed on a tick
// rather than at once.
TEST_F (ModulePanelTest, ModuleButtonIsMarkedWhileItsModuleIsOnWithinOneTick)
{
    auto& filterButton = *panel.getModuleButton (3);
    EXPECT_FALSE (isDim (filterButton));

    // From the page's own Active switch...
    panel.showPage (3);
    auto& active = *page (3).activeToggle;
    // A synchronous notification makes the toggle's callback write filter.on before the next line
    // reads it.
    active.setToggleState (true, juce::sendNotificationSync);
    EXPECT_GT (processor.apvts.getRawParameterValue ("filter.on")->load(), 0.5f);
    // One tick stands in for the timer; the mark is only expected after it.
    panel.timerCallback();
    EXPECT_TRUE (isDim (filterButton));

    // ...and from anywhere else, such as a Gesture selection writing the parameter.
    setPlain (processor.apvts, "filter.on", 0.0f);
    setPlain (processor.apvts, "reverb.on", 1.0f);
    panel.timerCallback();
    EXPECT_FALSE (isDim (filterButton));
    EXPECT_TRUE (isDim (*panel.getModuleButton (7)));
    // The page's own Active switch follows the parameter back to off after the same tick.
    EXPECT_FALSE (active.getToggleState());
}

// Lock switches write the bank's generate-lock mask, bit i for page i, and show the mask back on
// each tick.
TEST_F (ModulePanelTest, LockSwitchesWriteAndFollowTheBanksLockMask)
{
    panel.showPage (5);
    auto& lock = *page (5).lockToggle;
    lock.setToggleState (true, juce::dontSendNotification); // what a click does before its callback
    lock.onClick();
    // Page 5's lock alone sets bit 5: 1 << 5 = 32.
    EXPECT_EQ (processor.bank.getGenerateLocks(), 1 << 5);

    // A mask changed elsewhere (a preset load, a state restore) shows on every page at the next tick.
    processor.bank.setGenerateLock (5, false);
    processor.bank.setGenerateLock (0, true);
    processor.bank.setGenerateLock (11, true);
    // After one tick only pages 0 and 11 show locked, and page 5's switch has been cleared.
    panel.timerCallback();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (page (i).lockToggle->getToggleState(), i == 0 || i == 11) << i;
}

// Value labels show one decimal with no unit from construction on, and follow later parameter
// writes.
TEST_F (ModulePanelTest, KnobValueLabelsShowOneDecimalWithoutUnitFromConstruction)
{
    const auto& filterRows = page (3).rows;
    ASSERT_EQ (filterRows.size(), 4u);
    EXPECT_EQ (filterRows[1].caption->getText(), "Cutoff");
    EXPECT_EQ (filterRows[1].value->getText(), "1200.0");
    EXPECT_EQ (page (0).rows[2].value->getText(), "8.0"); // Stutter smoothing, milliseconds

    // No tick separates this write from the check, so the label must update from the parameter
    // change itself.
    setPlain (processor.apvts, "filter.cutoff", 440.0f);
    EXPECT_EQ (filterRows[1].value->getText(), "440.0");
}

TEST_F (ModulePanelTest, KnobDragRaisesTheSharedDragCountUntilItEndsOrThePanelGoes)
{
    panel.showPage (3);
    auto& knob = dynamic_cast<juce::Slider&> (*page (3).rows[1].control);
    // The drag count is process-wide, so the test compares with its value on entry rather than
    // with zero.
    const int before = vx::ui::activeSliderDrags;

    knob.mouseDown (mouseEventAt (knob, { 10.0f, 10.0f }));
    EXPECT_EQ (vx::ui::activeSliderDrags, before + 1);
    knob.mouseUp (mouseEventAt (knob, { 10.0f, 10.0f }));
    EXPECT_EQ (vx::ui::activeSliderDrags, before);

    // A window closed in the middle of a drag: the slider ends its drag as it goes, or the editor would
    // never follow the playing Gesture again.
    {
        // A second panel on the same processor, destroyed at the end of this block while its knob
        // is still held down.
        ModulePanel closing (processor);
        closing.setSize (422, 546);
        auto& held = dynamic_cast<juce::Slider&> (*closing.getPage (0).rows[2].control);
        held.mouseDown (mouseEventAt (held, { 10.0f, 10.0f }));
        EXPECT_EQ (vx::ui::activeSliderDrags, before + 1);
    }
    // No mouseUp was sent, yet the count is back to its entry value once the panel is gone.
    EXPECT_EQ (vx::ui::activeSliderDrags, before);
}

TEST_F (ModulePanelTest, ButtonGridAndDisplayWellAtTheTwoHeightsTheWindowGives)
{
    struct Case
    {
        int height;
        int buttonHeight;
        juce::Rectangle<int> screen;
    };
    // Motion off gives the bay 546 units, Motion on 304.
    for (const auto& c : { Case { 546, 100, { 0, 352, 422, 194 } }, Case { 304, 34, { 0, 154, 422, 150 } } })
    {
        // In both cases the screen area reaches the panel's bottom: 352 + 194 = 546 and 154 + 150
        // = 304.
        panel.setSize (422, c.height);
        // Buttons form a 4 x 3 grid of 100-wide cells on a 107 pitch, rows one button height plus
        // 7 apart: at 546 high button 11 (column 3, row 2) lands at (321, 214), at 304 high at
        // (321, 82).
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (panel.getModuleButton (i)->getBounds(),
                       juce::Rectangle<int> ((i % 4) * 107, (i / 4) * (c.buttonHeight + 7), 100, c.buttonHeight))
                << c.height << " button " << i;
        // The title strip is 24 high and 30 above the screen area, with Active at its left and
        // Lock against its right edge: 358 + 64 = 422.
        EXPECT_EQ (panel.getScreenArea(), c.screen) << c.height;
        EXPECT_EQ (panel.getTitleArea(), juce::Rectangle<int> (0, c.screen.getY() - 30, 422, 24));
        EXPECT_EQ (page (0).activeToggle->getBounds(), juce::Rectangle<int> (0, c.screen.getY() - 30, 72, 24));
        EXPECT_EQ (page (0).lockToggle->getBounds(), juce::Rectangle<int> (358, c.screen.getY() - 30, 64, 24));
    }
}

TEST_F (ModulePanelTest, RowsSitInTheDisplayWellAsTheirKindSays)
{
    // Well (0, 352, 422, 194); inner area (9, 359, 404, 180).
    const int innerRight = 413;

    // Stutter: Reverse shares the first line with Division; Type fills the second line.
    const auto& stutter = page (0).rows;
    // Reverse is a short right-aligned switch on the first line, 2 px below the line's top at 359.
    const auto reverse = stutter[3].control->getBounds();
    EXPECT_EQ (reverse.getRight(), innerRight);
    EXPECT_EQ (reverse.getY(), 361);
    EXPECT_EQ (reverse.getHeight(), 18);
    EXPECT_GE (reverse.getWidth(), 36);
    EXPECT_LE (reverse.getWidth(), 90);
    EXPECT_EQ (stutter[0].caption->getBounds(), juce::Rectangle<int> (9, 359, 66, 22));
    // Division runs from the caption's right edge (9 + 66 = 75) to 8 px short of Reverse.
    EXPECT_EQ (stutter[0].control->getBounds(), juce::Rectangle<int> (75, 359, reverse.getX() - 8 - 75, 22));
    // The second line starts 29 below the first (388) and reaches the inner right edge: 75 + 338 =
    // 413.
    EXPECT_EQ (stutter[1].control->getBounds(), juce::Rectangle<int> (75, 388, 338, 22));
    // The one knob: first column of the knob area (y 417, 122 high), a 58 px square between its labels.
    EXPECT_EQ (stutter[2].caption->getBounds(), juce::Rectangle<int> (9, 417, 101, 14));
    EXPECT_EQ (stutter[2].value->getBounds(), juce::Rectangle<int> (9, 525, 101, 14));
    // Columns are 101 wide (404 / 4); the 58 square starts at 9 + 21 = 30 and is centred between
    // the caption's bottom at 431 and the value label at 525: 478 - 29 = 449.
    EXPECT_EQ (stutter[2].control->getBounds(), juce::Rectangle<int> (30, 449, 58, 58));

    // Flanger has no line row: Stereo goes to the top right of the well; four knob columns.
    panel.showPage (9);
    const auto& flanger = page (9).rows;
    const auto stereo = flanger[4].control->getBounds();
    EXPECT_EQ (stereo.getRight(), innerRight);
    EXPECT_EQ (stereo.getY(), 361);
    EXPECT_EQ (stereo.getHeight(), 18);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (flanger[(size_t) i].control->getBounds(), juce::Rectangle<int> (30 + i * 101, 449, 58, 58)) << i;

    // Gate: the pattern editor follows its caption on the second line.
    panel.showPage (ModulePanel::kGatePage);
    // The editor sits 1 px inside the Type line's box (388, 22 high) at top and bottom: 389, 20
    // high.
    EXPECT_EQ (panel.getGatePatternEditor()->getBounds(), juce::Rectangle<int> (75, 389, 338, 20));
}

TEST_F (ModulePanelTest, ModuleButtonTextFollowsModeAndSkinBrightness)
{
    const auto savedActive = vx::theme::skinActive;
    const auto savedColours = vx::theme::skinColours;
    // The text colour expected on a light background; a dark one expects the theme's bayTextDark.
    const juce::Colour onLight (0xFF3D3D3D);

    struct Case
    {
        bool dark;
        bool skin;
        juce::Colour modules;
        juce::Colour expected;
    };
    // With a skin active the modules colour's brightness chooses the text colour whatever the dark
    // mode; without a skin, dark mode alone decides.
    const Case cases[] = {
        { false, false, {}, onLight },
        { true, false, {}, vx::theme::bayTextDark },
        { true, true, juce::Colour (0xFFE0E0D0), onLight }, // a light modules colour wins over dark mode
        { false, true, juce::Colour (0xFF202020), vx::theme::bayTextDark },
    };

    for (const auto& c : cases)
    {
        vx::theme::skinActive = c.skin;
        vx::theme::skinColours.modules = c.modules;
        panel.setDarkMode (c.dark);
        // A tick applies mode and skin before the button colours are read.
        panel.timerCallback();
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (panel.getModuleButton (i)->findColour (juce::TextButton::textColourOffId), c.expected)
                << "dark " << c.dark << " skin " << c.skin;
    }

    // Restores the theme globals so later tests see the theme they started with.
    vx::theme::skinActive = savedActive;
    vx::theme::skinColours = savedColours;
}

//==============================================================================
TEST (GatePatternEditor, ClickTogglesTheStepUnderItAsOneHostGestureWithAnyButton)
{
    // A click toggles the step under the pointer in an 8-step pattern, as one host gesture, for
    // any button.
    KelpwickProcessor processor;
    auto& parameter = *processor.apvts.getParameter ("gate.pattern");
    GatePatternEditor editor (&parameter);
    editor.setSize (338, 20);
    // The default 85 has bit 0 set, so the first click on step 0 clears it to 84.
    EXPECT_EQ (editor.getPattern(), 85);

    struct Case
    {
        float x;
        juce::ModifierKeys mods;
        int expected;
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const Case cases[] = {
        { 0.0f, left, 84 }, // the leftmost eighth is bit 0
        { 337.0f, left, 84 | 128 }, // the right edge is bit 7
        { 337.0f, right, 84 }, // a right-click toggles like a left one
        { 42.0f, ctrlLeft, 85 }, // 42 * 8 / 338 = 0: still step 0, back on
        { 43.0f, ctrlLeft, 87 }, // 43 * 8 / 338 = 1: step 1
    };

    // Cases run in order on one editor, each starting from the pattern the previous click left.
    for (const auto& c : cases)
    {
        // A fresh counter is attached only around the mouseDown, so its counts belong to that
        // click alone.
        GestureCounter counter;
        parameter.addListener (&counter);
        editor.mouseDown (mouseEventAt (editor, { c.x, 10.0f }, c.mods));
        parameter.removeListener (&counter);

        // The parameter's plain value read back must equal the editor's own pattern.
        EXPECT_EQ (juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue())), c.expected) << c.x;
        EXPECT_EQ (editor.getPattern(), c.expected) << c.x;
        EXPECT_EQ (counter.begins, 1) << c.x;
        EXPECT_EQ (counter.ends, 1) << c.x;
    }

    // stepAt clamps x left of the editor to step 0 and beyond its width to step 7.
    EXPECT_EQ (editor.stepAt (-10), 0);
    EXPECT_EQ (editor.stepAt (5000), 7);
}

TEST (GatePatternEditor, WithoutItsParameterItIsDisabledAndAClickWritesNothing)
{
    // A null parameter gives a disabled editor whose pattern stays 0 even after a click.
    GatePatternEditor editor (nullptr);
    editor.setSize (160, 20);
    EXPECT_FALSE (editor.isEnabled());
    editor.mouseDown (mouseEventAt (editor, { 5.0f, 5.0f }));
    EXPECT_EQ (editor.getPattern(), 0);

    // Painting into an offscreen image checks that drawing completes with no parameter attached.
    juce::Image image (juce::Image::ARGB, 160, 20, true);
    juce::Graphics g (image);
    editor.paint (g); // draws eight closed steps
}
