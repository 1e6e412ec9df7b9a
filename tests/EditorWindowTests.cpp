/*
 * Tests of the plug-in editor window, each built on a fixture that owns one processor and opens
 * editors from it on demand. A test writes view properties into the processor's state tree, opens
 * an editor that reads them, then checks sizes, control placement, what the editor's timer shows
 * and selects, mouse and tempo gestures, keyboard focus, and survival under concurrent audio and
 * state restores. Timer ticks are driven by calling timerCallback directly, so every step happens
 * at a known point. Tests that need a real desktop skip themselves when no display is set.
 */
#include "editor/PluginEditor.h"
#include "lookandfeel/Theme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
using Rect = juce::Rectangle<int>;

// Members are destroyed in reverse order, so the editor always goes before the processor it points
// at, even when a test leaves it open.
struct EditorTest : ::testing::Test
{
    KelpwickProcessor processor;
    std::unique_ptr<KelpwickEditor> editor;

    // Returns the live tree by reference: whatever a test sets here before open() is what the new
    // editor reads as its stored view and size.
    juce::ValueTree& state() { return processor.apvts.state; }

    KelpwickEditor& open()
    {
        // The dynamic_cast turns an editor of any other type into null, which the next expectation
        // reports.
        editor.reset (dynamic_cast<KelpwickEditor*> (processor.createEditor()));
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // The editor is destroyed here before the processor. The global slider-drag counter is zeroed
    // because the timer test sets it, and a stale count would stop the next test's timer from
    // selecting slots.
    void TearDown() override
    {
        editor.reset();
        vx::ui::activeSliderDrags = 0;
    }

    // Sets the state silently and then calls onClick by hand, so the handler sees the new state
    // once, as after a user click. onClick must be set, since calling an empty std::function
    // throws.
    static void clickToggle (juce::Button& toggle, bool on)
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        toggle.onClick();
    }

    // The raw value is in the parameter's own range, not normalised to 0..1, so tests compare it
    // with BPM or semitone numbers directly.
    float parameter (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
};

// The macro and bank rows that both views place.
void addMacrosAndBanks (std::vector<std::pair<juce::Component*, Rect>>& p, KelpwickEditor& e,
                        const vx::layout::Layout& l)
{
    // Four banks, and two macro rows per bank: five components for each index, twenty in all.
    for (size_t k = 0; k < 4; ++k)
    {
        p.push_back ({ &e.bankButtons[k], l.banks[k] });
        p.push_back ({ &e.macroLabels[k], l.macroCaptions[k] });
        p.push_back ({ &e.macroSliders[k], l.macros[k] });
        p.push_back ({ &e.macroLabels2[k], l.macroCaptions2[k] });
        p.push_back ({ &e.macroSliders2[k], l.macros2[k] });
    }
}

// Every control the full view places, with the rectangle it must get.
std::vector<std::pair<juce::Component*, Rect>> fullPlacements (KelpwickEditor& e, const vx::layout::Layout& l)
{
    // Pairs each control with the layout field it must occupy; the list is then checked by
    // expectPlaced, so a control missing here is never checked.
    std::vector<std::pair<juce::Component*, Rect>> p {
        { &e.enabledToggle, l.onSwitch },
        { &e.titleLabel, l.title },
        { &e.lengthLabel, l.lengthCaption },
        { &e.lengthBox, l.lengthBox },
        { &e.quantLabel, l.quantCaption },
        { &e.quantBox, l.quantBox },
        { &e.darkToggle, l.darkSwitch },
        { &e.skinButton, l.skinButton },
        { &e.liteToggle, l.liteSwitch },
        { &e.latchToggle, l.latchSwitch },
        { &e.keysToggle, l.keysSwitch },
        { &e.tempoLabel, l.tempo },
        { &e.linkToggle, l.linkSwitch },
        { &e.prevPresetButton, l.prevPreset },
        { &e.nextPresetButton, l.nextPreset },
        { &e.presetBox, l.presetBox },
        { &e.saveButton, l.save },
        { &e.favouriteButton, l.favourite },
        { &e.browseButton, l.browse },
        { &e.undoButton, l.undo },
        { &e.redoButton, l.redo },
        { e.intensityBank.get(), l.intensity },
        { &e.randomButton, l.random },
        { &e.randomAllButton, l.randomAll },
        { &e.clearButton, l.clear },
        { &e.clearAllButton, l.clearAll },
        { &e.selectedLabel, l.selectedName },
        { &e.keysHintLabel, l.keysHint },
        { &e.gridView, l.grid },
        { &e.divToggle, l.divSwitch },
        { &e.bigNameLabel, l.bigName },
        { &e.visualizer, l.visualizer },
        { &e.triggerButton, l.trigger },
        { &e.modulePanel, l.modulePanel },
        { &e.motionPanel, l.motionPanel },
        { &e.motionToggle, l.motionSwitch },
        { &e.dryWetLabel, l.dryWetCaption },
        { &e.dryWetSlider, l.dryWet },
        { &e.outputLabel, l.outputCaption },
        { &e.outputSlider, l.output },
        { &e.limitToggle, l.limitSwitch },
        { &e.presetBrowser, l.presetBrowser },
    };
    // The macro and bank rows are shared with the compact view and appended last.
    addMacrosAndBanks (p, e, l);
    return p;
}

// The compact view places a much shorter list; the spectrum visualiser is expected only when the
// spectrum flag is on.
std::vector<std::pair<juce::Component*, Rect>> litePlacements (KelpwickEditor& e, const vx::layout::Layout& l,
                                                               bool spectrum)
{
    std::vector<std::pair<juce::Component*, Rect>> p {
        { &e.titleLabel, l.title },          { &e.darkToggle, l.darkSwitch },         { &e.skinButton, l.skinButton },
        { &e.liteToggle, l.liteSwitch },     { &e.spectrumToggle, l.spectrumSwitch }, { &e.gridView, l.grid },
        { &e.dryWetLabel, l.dryWetCaption }, { &e.dryWetSlider, l.dryWet },
    };
    if (spectrum)
        p.push_back ({ &e.visualizer, l.visualizer });
    addMacrosAndBanks (p, e, l);
    return p;
}

void expectPlaced (const std::vector<std::pair<juce::Component*, Rect>>& placements)
{
    for (const auto& [component, rect] : placements)
    {
        // ASSERT stops at a null pointer, such as an intensity bank that was never created, before
        // getBounds would dereference it.
        ASSERT_NE (component, nullptr);
        // The failure message names the component and the rectangle it should have had.
        EXPECT_EQ (component->getBounds(), rect) << component->getName() << " " << rect.toString();
    }
}
} // namespace

//==============================================================================
TEST_F (EditorTest, FreshStateOpensTheFullViewAtItsDefaultsAndWritesNoSize)
{
    auto& e = open();
    // 1237 x 670 is the full view's opening size when nothing is stored.
    EXPECT_EQ (e.getWidth(), 1237);
    EXPECT_EQ (e.getHeight(), 670);
    EXPECT_TRUE (e.keysToggle.getToggleState());
    EXPECT_FALSE (e.darkToggle.getToggleState());
    EXPECT_FALSE (e.motionToggle.getToggleState());
    EXPECT_FALSE (e.motionPanel.isVisible());
    EXPECT_TRUE (e.spectrumToggle.getToggleState());
    EXPECT_FALSE (e.spectrumToggle.isVisible());
    // The link switch is shown only when the processor runs as the standalone application, as the
    // last test checks.
    EXPECT_FALSE (e.linkToggle.isVisible()); // not the standalone application

    // The intensity bank is ticked by hand here, before its buttons and their states are read.
    e.intensityBank->timerCallback();
    ASSERT_EQ (e.intensityBank->getNumButtons(), 3);
    EXPECT_EQ (e.intensityBank->getButton (1)->getButtonText(), "CREATIVE");
    EXPECT_TRUE (e.intensityBank->getButton (1)->getToggleState());

    // Opening alone stores nothing; a size is written only when the window is resized after it
    // opens.
    for (auto* id : { "uiWidth", "uiHeight", "uiLiteWidth", "uiLiteHeight" })
        EXPECT_FALSE (state().hasProperty (id)) << id;
    // The editor installs its own look as the process default while it is open.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &e.lookAndFeel3d);

    editor.reset();
    // After the editor is gone a default look must still be reachable.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (nullptr));
}

TEST_F (EditorTest, StoredViewAndWidthChooseTheOpeningSize)
{
    struct Case
    {
        juce::var lite, spectrum, width, liteWidth;
        int expectedWidth, expectedHeight;
    };
    // Full view: stored 3000 clamps to 1778, and 1778 x 670 / 1237 = 963. Compact view ignores
    // uiWidth and opens at 412 x 824, or 412 x 747 without the spectrum. A lite width of 100
    // clamps to 350, giving 350 x 747 / 412 ≈ 635, or 700 with the spectrum at half the height's
    // ratio; 536 gives 1072.
    const Case cases[] = {
        { false, {}, 3000, {}, 1778, 963 }, { true, {}, 1500, {}, 412, 824 },  { true, false, {}, {}, 412, 747 },
        { true, false, {}, 100, 350, 635 }, { true, true, {}, 100, 350, 700 }, { true, true, {}, 536, 536, 1072 },
    };

    for (const auto& c : cases)
    {
        // Clears every property, so each case starts from only the ones it lists; a void entry
        // means not stored at all.
        state().removeAllProperties (nullptr);
        const std::pair<const char*, juce::var> stored[] = { { "uiLiteMode", c.lite },
                                                             { "uiLiteSpectrum", c.spectrum },
                                                             { "uiWidth", c.width },
                                                             { "uiLiteWidth", c.liteWidth } };
        for (const auto& [id, value] : stored)
            if (! value.isVoid())
                state().setProperty (id, value, nullptr);

        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.expectedWidth);
        EXPECT_EQ (e.getHeight(), c.expectedHeight);
        // The stored widths are left as they were: a clamped 3000 still reads 3000 afterwards.
        EXPECT_EQ (state().getProperty ("uiWidth"), c.width);
        EXPECT_EQ (state().getProperty ("uiLiteWidth"), c.liteWidth);
        editor.reset();
    }
}

TEST_F (EditorTest, HostileInstallationPropertiesOpenAtALegalSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN, negatives, huge values, text, a 64-bit value below the int range and an empty string,
    // each tried against every lite flag.
    const juce::var widths[] = { nan, -400, 1.0e12, "wide", juce::var ((juce::int64) -9000000000), "" };
    const juce::var liteFlags[] = { false, true, "maybe", "true", nan, 7 };

    for (const auto& liteFlag : liteFlags)
        for (const auto& width : widths)
        {
            SCOPED_TRACE (liteFlag.toString() + " / " + width.toString());
            state().setProperty ("uiLiteMode", liteFlag, nullptr);
            state().setProperty ("uiWidth", width, nullptr);
            state().setProperty ("uiLiteWidth", width, nullptr);
            state().setProperty ("uiLiteSpectrum", "not a flag", nullptr);

            auto& e = open();
            // The expected size feeds the editor's own width back through the clamp for the view
            // it chose. A size that is already legal comes back unchanged, so any illegal width or
            // wrong height fails.
            const auto expected =
                e.liteToggle.getToggleState()
                    ? vx::layout::clampedLiteEditorSize (e.getWidth(), e.spectrumToggle.getToggleState())
                    : vx::layout::clampedEditorSize (e.getWidth());
            EXPECT_EQ (e.getWidth(), expected.width);
            EXPECT_EQ (e.getHeight(), expected.height);
            editor.reset();
        }

    // Text that is neither true nor false is no reason to switch the view.
    state().setProperty ("uiLiteMode", "maybe", nullptr);
    // Only a real boolean switches to the compact view; other text leaves the full view.
    EXPECT_FALSE (open().liteToggle.getToggleState());
}

TEST_F (EditorTest, EveryControlLandsOnItsLayoutFieldInBothViews)
{
    for (bool motion : { false, true })
    {
        SCOPED_TRACE (motion ? "motion on" : "motion off");
        // The motion flag changes the full layout, so the layout is computed with the same flag
        // the editor read.
        state().setProperty ("uiMotionEnabled", motion, nullptr);
        auto& e = open();
        expectPlaced (fullPlacements (e, vx::layout::compute (motion)));
        EXPECT_EQ (e.motionPanel.isVisible(), motion);
        EXPECT_TRUE (e.triggerButton.isVisible());
        EXPECT_FALSE (e.presetBrowser.isVisible());
        editor.reset();
    }

    state().setProperty ("uiLiteMode", true, nullptr);
    for (bool spectrum : { false, true })
    {
        SCOPED_TRACE (spectrum ? "spectrum on" : "spectrum off");
        state().setProperty ("uiLiteSpectrum", spectrum, nullptr);
        auto& e = open();
        // The compact layout depends on the spectrum flag in the same way.
        expectPlaced (litePlacements (e, vx::layout::computeLite (spectrum), spectrum));
        EXPECT_EQ (e.visualizer.isVisible(), spectrum);
        EXPECT_TRUE (e.spectrumToggle.isVisible());
        // Controls of the full view that the compact view must hide.
        for (auto* hidden :
             std::initializer_list<juce::Component*> { &e.presetBox, &e.modulePanel, &e.motionPanel, &e.triggerButton,
                                                       &e.outputSlider, e.intensityBank.get(), &e.tempoLabel })
            EXPECT_FALSE (hidden->isVisible());
        for (auto* shown : std::initializer_list<juce::Component*> { &e.gridView, &e.dryWetSlider, &e.skinButton,
                                                                     &e.bankButtons[3], &e.macroSliders2[3] })
            EXPECT_TRUE (shown->isVisible());
        editor.reset();
    }
}

TEST_F (EditorTest, ContentScalesUniformlyFromTheTopLeft)
{
    auto& e = open();
    struct Case
    {
        int width, height;
        float scale;
    };
    // The scale is the smaller of width / 1396 and height / 756. 1500 x 756 gives min(1.07, 1) =
    // 1; 1778 x 700 gives min(1.27, 0.926) = 700 / 756; 1237 x 670 gives 1237 / 1396.
    for (const auto& c : { Case { 1396, 800, 1.0f }, Case { 1500, 756, 1.0f }, Case { 1237, 670, 1237.0f / 1396.0f },
                           Case { 1778, 700, 700.0f / 756.0f } })
    {
        e.setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (e.contentScale(), c.scale);
        // The content keeps its unscaled 1396 x 756 bounds at the origin; only its transform
        // scales, with no offset, so it grows from the top left.
        EXPECT_EQ (e.content.getBounds(), Rect (0, 0, 1396, 756));
        EXPECT_EQ (e.content.getTransform(), juce::AffineTransform::scale (c.scale));
    }
}

TEST_F (EditorTest, BaysStayOnTheirControlsWhenTheHostIgnoresTheAspectRatio)
{
    for (bool dark : { false, true })
    {
        state().setProperty ("uiDarkMode", dark, nullptr);
        auto& e = open();
        // 1500 x 756 gives scale 1, so the content covers x 0..1396 and a strip from 1396 to 1500
        // is left uncovered.
        e.setSize (1500, 756);
        const auto image = e.createComponentSnapshot (e.getLocalBounds(), false);
        const auto chassis = dark ? vx::theme::chassisDark : vx::theme::chassisLight;
        const auto bay = dark ? vx::theme::bayDark : vx::theme::bayLight;

        // Inside the MODULES bay (937..1376 at scale 1), in the uncovered strip right of it, and under the
        // output bay's right end.
        EXPECT_EQ (image.getPixelAt (1370, 600), bay);
        // The uncovered strip must show the chassis colour, not a bay stretched into it.
        EXPECT_EQ (image.getPixelAt (1450, 600), chassis);
        EXPECT_EQ (image.getPixelAt (1450, 720), chassis);
        EXPECT_EQ (image.getPixelAt (1370, 720), bay);
        editor.reset();
    }
}

TEST_F (EditorTest, LiteAndSpectrumSwitchesKeepEachViewsStoredWidth)
{
    // 1300 x 670 / 1237 ≈ 704 is the full-view height for a stored width of 1300.
    state().setProperty ("uiWidth", 1300, nullptr);
    auto& e = open();
    ASSERT_EQ (e.getWidth(), 1300);
    ASSERT_EQ (e.getHeight(), 704);

    clickToggle (e.liteToggle, true);
    EXPECT_EQ (state().getProperty ("uiLiteMode"), juce::var (true));
    // With no lite width stored, the compact view opens at its default 412 x 824.
    EXPECT_EQ (e.getWidth(), 412);
    EXPECT_EQ (e.getHeight(), 824);
    EXPECT_EQ (state().getProperty ("uiWidth"), juce::var (1300));
    EXPECT_FALSE (state().hasProperty ("uiLiteWidth"));

    // A resize by the user in the compact view is stored for that view only.
    e.setSize (450, 900);
    EXPECT_EQ (state().getProperty ("uiLiteWidth"), juce::var (450));

    clickToggle (e.spectrumToggle, false);
    EXPECT_EQ (state().getProperty ("uiLiteSpectrum"), juce::var (false));
    EXPECT_EQ (e.getWidth(), 450);
    // Without the spectrum the ratio is 747 / 412, so 450 gives 815.9, rounded to 816, and that
    // height is stored.
    EXPECT_EQ (e.getHeight(), 816);
    EXPECT_EQ (state().getProperty ("uiLiteHeight"), juce::var (816));
    EXPECT_FALSE (e.visualizer.isVisible());
    // Child positions are in the content's own coordinates, before its scale transform, so they
    // can exceed the window's height.
    EXPECT_EQ (e.bankButtons[0].getY(), 346);
    EXPECT_EQ (e.dryWetSlider.getY(), 924);

    clickToggle (e.liteToggle, false);
    // Returning to the full view restores its own stored 1300 x 704, untouched by the compact-view
    // resizes.
    EXPECT_EQ (e.getWidth(), 1300);
    EXPECT_EQ (e.getHeight(), 704);
    EXPECT_EQ (state().getProperty ("uiLiteWidth"), juce::var (450));
    EXPECT_TRUE (e.visualizer.isVisible());
    EXPECT_TRUE (e.modulePanel.isVisible());

    clickToggle (e.motionToggle, true);
    EXPECT_EQ (state().getProperty ("uiMotionEnabled"), juce::var (true));
    // Turning motion on shortens the module panel to make room for the motion panel.
    EXPECT_EQ (e.modulePanel.getHeight(), 304);
    EXPECT_TRUE (e.motionPanel.isVisible());
}

// A host may hand the window a size off the view's proportions (one keeps the full view's width when the
// compact view asks for its own); what is stored is the part the content fills, so the view comes back at
// its own size and not at the host's.
TEST_F (EditorTest, ASizeAHostForcesIsNotStoredAsTheViewsSize)
{
    struct Case
    {
        bool lite, spectrum;
        int hostWidth, hostHeight;
        int width, height;
    };
    // The first case: a full view at 1237 x 670 forced to 1237 x 824 still stores 1237 x 670. In
    // the third, the compact view forced to the full view's 1237 width still stores 412 x 824.
    for (const auto& c : { Case { false, true, 1237, 824, 1237, 670 }, Case { false, true, 1500, 670, 1237, 670 },
                           Case { true, true, 1237, 824, 412, 824 }, Case { true, false, 600, 747, 412, 747 },
                           Case { true, true, 412, 1000, 412, 824 } })
    {
        const auto* widthKey = c.lite ? "uiLiteWidth" : "uiWidth";
        const auto* heightKey = c.lite ? "uiLiteHeight" : "uiHeight";
        state().setProperty ("uiLiteMode", c.lite, nullptr);
        state().setProperty ("uiLiteSpectrum", c.spectrum, nullptr);
        state().setProperty (widthKey, c.width, nullptr);
        auto& e = open();
        ASSERT_EQ (e.getWidth(), c.width);
        ASSERT_EQ (e.getHeight(), c.height);

        e.setSize (c.hostWidth, c.hostHeight);
        EXPECT_EQ (state().getProperty (widthKey), juce::var (c.width)) << c.hostWidth << " x " << c.hostHeight;
        EXPECT_EQ (state().getProperty (heightKey), juce::var (c.height)) << c.hostWidth << " x " << c.hostHeight;

        // Switching away and back reopens the view from what was stored, so it must come back at
        // the view's own size.
        clickToggle (e.liteToggle, ! c.lite);
        clickToggle (e.liteToggle, c.lite);
        EXPECT_EQ (e.getWidth(), c.width) << c.hostWidth << " x " << c.hostHeight;
        EXPECT_EQ (e.getHeight(), c.height) << c.hostWidth << " x " << c.hostHeight;
        editor.reset();
        // Clears the stored sizes so the next case opens from only its own width.
        for (const auto* key : { "uiWidth", "uiHeight", "uiLiteWidth", "uiLiteHeight" })
            state().removeProperty (key, nullptr);
    }

    // A size on the view's proportions is its own, to the pixel, at every width.
    auto& e = open();
    for (const auto& [lite, spectrum] :
         { std::pair { false, true }, std::pair { true, true }, std::pair { true, false } })
    {
        clickToggle (e.liteToggle, lite);
        if (lite)
            clickToggle (e.spectrumToggle, spectrum);
        // Steps through every width from the view's minimum to its maximum, 1108..1778 for the
        // full view and 350..700 for the compact one.
        for (int width = lite ? 350 : 1108; width <= (lite ? 700 : 1778); ++width)
        {
            const auto size =
                lite ? vx::layout::clampedLiteEditorSize (width, spectrum) : vx::layout::clampedEditorSize (width);
            e.setSize (size.width, size.height);
            // ASSERT rather than EXPECT, so one bad width ends the loop instead of reporting
            // hundreds of failures.
            ASSERT_EQ (state().getProperty (lite ? "uiLiteWidth" : "uiWidth"), juce::var (width));
            ASSERT_EQ (state().getProperty (lite ? "uiLiteHeight" : "uiHeight"), juce::var (size.height));
        }
    }
    // Puts the editor back into the full view with the spectrum on, at its default size, before
    // the host sequence below.
    clickToggle (e.spectrumToggle, true);
    clickToggle (e.liteToggle, false);
    e.setSize (1237, 670);

    // As one host does it: the compact view asks for 412 x 824 and is given the full view's width.
    clickToggle (e.liteToggle, true);
    e.setSize (1237, 824);
    // Runs the message loop so the size request the lite switch left pending is delivered, after
    // which the host forces its size again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the switch asks once more
    e.setSize (1237, 824);
    // The host's forced width does not replace the compact view's 412.
    EXPECT_EQ (state().getProperty ("uiLiteWidth"), juce::var (412));
    clickToggle (e.liteToggle, false);
    EXPECT_EQ (e.getWidth(), 1237);
    clickToggle (e.liteToggle, true);
    EXPECT_EQ (e.getWidth(), 412);
    EXPECT_EQ (e.getHeight(), 824);
}

// The lite switch leaves a deferred size call; the editor is destroyed before the message loop
// runs it. The test passes if running the loop afterwards does not touch the freed editor.
TEST_F (EditorTest, PendingSizeCallOfTheLiteSwitchOutlivesNoEditor)
{
    auto& e = open();
    clickToggle (e.liteToggle, true);
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    SUCCEED();
}

//==============================================================================
TEST_F (EditorTest, TimerSelectsANewlyPlayingSlotOnceAndNotDuringADrag)
{
    auto& e = open();
    auto& bank = processor.bank;

    // The timer copies the engine's playing slot into the bank's selection when that slot changes.
    processor.engine.publishedActiveSlot = 5;
    e.timerCallback();
    EXPECT_EQ (bank.selectedSlot.load(), 5);

    // The user picks another pad while 5 keeps playing: the timer leaves it alone.
    bank.selectSlot (2);
    // Slot 5 is still playing but did not change, so the user's pick of 2 stands.
    e.timerCallback();
    EXPECT_EQ (bank.selectedSlot.load(), 2);

    // While any slider drag is active the timer selects nothing, over as many ticks as the drag
    // lasts.
    vx::ui::activeSliderDrags = 1;
    processor.engine.publishedActiveSlot = 7;
    e.timerCallback();
    e.timerCallback();
    EXPECT_EQ (bank.selectedSlot.load(), 2);

    vx::ui::activeSliderDrags = 0;
    // Once the drag ends the change is still pending, and the next tick selects 7.
    e.timerCallback();
    EXPECT_EQ (bank.selectedSlot.load(), 7);
}

TEST_F (EditorTest, TimerShowsBanksUndoAndTheTempoOfEachClockSource)
{
    auto& e = open();
    struct Case
    {
        int source;
        const char* text;
        const char* tooltipStart;
    };
    // The tempo is shown with one decimal, so 98.46 reads 98.5, followed by a tag for the source.
    // Source 9 is not a known source and is shown like the internal clock.
    const Case cases[] = {
        { 0, "98.5 BPM", "Tempo comes from the host" }, { 1, "98.5 SYN", "Tempo follows the incoming MIDI clock" },
        { 2, "98.5 TAP", "Internal clock." },           { 3, "98.5 LNK", "Ableton Link: Enabled." },
        { 9, "98.5 TAP", "Internal clock." },
    };
    processor.displayBpm = 98.46;
    for (const auto& c : cases)
    {
        processor.clockSource = c.source;
        e.timerCallback();
        EXPECT_EQ (e.tempoLabel.getText(), c.text);
        EXPECT_TRUE (e.tempoLabel.getTooltip().startsWith (c.tooltipStart)) << e.tempoLabel.getTooltip();
    }

    // While a MIDI learn target is set, the label shows the learn notice instead of the tempo, and
    // the tempo returns once the target is -1.
    processor.midiLearnTarget = 14; // a pad note being learned
    e.timerCallback();
    EXPECT_EQ (e.tempoLabel.getText(), "MIDI LEARN");
    processor.midiLearnTarget = -1;
    e.timerCallback();
    EXPECT_EQ (e.tempoLabel.getText(), "98.5 TAP");

    processor.switchBank (2);
    // With no snapshot captured, there is nothing to undo.
    EXPECT_FALSE (e.undoButton.isEnabled());
    processor.captureUndoSnapshot();
    // The bank buttons and the undo button follow the processor only on the next tick.
    e.timerCallback();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (e.bankButtons[(size_t) k].getToggleState(), k == 2);
    EXPECT_TRUE (e.undoButton.isEnabled());
    EXPECT_FALSE (e.redoButton.isEnabled());
}

TEST_F (EditorTest, RejectedNoteNamesThePadHoldingItForTwoSeconds)
{
    auto& e = open();
    const auto hint = e.keysHintLabel.getText();
    // Pad index 2 is shown as pad 3, and note 60 is named C3.
    processor.padNotes[2] = 60;
    processor.learnRejectedNote = 60;
    e.timerCallback();
    EXPECT_EQ (e.keysHintLabel.getText(), "Note C3 already assigned to pad 3");
    EXPECT_EQ (e.keysHintLabel.findColour (juce::Label::textColourId), vx::theme::accent);
    // The timer consumes the rejection by resetting it to -1, so each rejection is shown once.
    EXPECT_EQ (processor.learnRejectedNote.load(), -1);

    for (int tick = 0; tick < 20; ++tick)
        e.timerCallback();
    // After 20 ticks the message is refreshed; the count starts again from this tick.
    processor.learnRejectedNote = 60; // a second rejection restarts the count
    e.timerCallback();
    // The tick above and 39 more still show the message; the next, the 40th after the refresh,
    // restores the hint and its colour.
    for (int tick = 0; tick < 39; ++tick)
        e.timerCallback();
    EXPECT_NE (e.keysHintLabel.getText(), hint);
    e.timerCallback();
    EXPECT_EQ (e.keysHintLabel.getText(), hint);
    EXPECT_EQ (e.keysHintLabel.findColour (juce::Label::textColourId), kKeysHintColour);
}

TEST_F (EditorTest, GestureLabelsFollowTheRepeatMacroOnlyInDivisionMode)
{
    auto& e = open();
    auto& bank = processor.bank;
    auto* repeatDiv = processor.apvts.getParameter ("macro.repeatDiv");
    auto* repeat = processor.apvts.getParameter ("macro.repeat");

    struct Case
    {
        bool div;
        float repeat;
        int step;
    };
    // In division mode the repeat macro's 0..100 maps onto steps -2..2: 0 gives -2, 25 gives -1,
    // 62.5 gives 1 and 100 gives 2. Outside division mode the step is 0 whatever the macro is set
    // to.
    for (const auto& c : { Case { false, 100.0f, 0 }, Case { true, 0.0f, -2 }, Case { true, 25.0f, -1 },
                           Case { true, 62.5f, 1 }, Case { true, 100.0f, 2 } })
    {
        repeatDiv->setValueNotifyingHost (c.div ? 1.0f : 0.0f);
        repeat->setValueNotifyingHost (repeat->convertTo0to1 (c.repeat));
        e.timerCallback();
        const int slot = bank.selectedSlot.load();
        EXPECT_EQ (e.bigNameLabel.getText(), bank.getName (slot) + " " + bank.getDivisionText (slot, c.step))
            << c.repeat;
    }
    EXPECT_TRUE (e.selectedLabel.getText().startsWith (bank.getName (bank.selectedSlot.load())));
    // The smaller name label never carries a bracketed division.
    EXPECT_FALSE (e.selectedLabel.getText().contains ("["));
}

//==============================================================================
TEST_F (EditorTest, MacroKnobsAndBankButtonsOpenMenusOnAPopupClickWithoutActing)
{
    auto& e = open();
    // At 1396 x 756 the content scale is 1, so the knob's local centre is the point that is
    // pressed.
    e.setSize (1396, 756);
    int opened = -1;
    auto& knob = e.macroSliders2[1];
    knob.onRightClick = [&opened] { opened = 5; };
    const float before = parameter ("pitch.semitones");

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    // Builds a mouse-down at the component's centre with the given modifiers, without a real
    // window or mouse.
    auto press = [&] (juce::Component& c, juce::ModifierKeys mods)
    {
        return juce::MouseEvent (source, centre, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                 juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false);
    };

    knob.mouseDown (press (knob, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (opened, 5);
    opened = -1;
    // Ctrl with a left click counts as a popup click too, and the parameter read before must be
    // unchanged afterwards.
    knob.mouseDown (press (knob, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (opened, 5);
    EXPECT_EQ (parameter ("pitch.semitones"), before);

    auto& bankButton = e.bankButtons[2];
    bankButton.onRightClick = [&opened] { opened = 10; };
    bankButton.mouseDown (press (bankButton, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (opened, 10);
    // A right click on a bank button opens its menu and leaves the active bank at 0.
    EXPECT_EQ (processor.bank.activeBank.load(), 0);

    // Double-click values.
    EXPECT_EQ (e.macroSliders2[1].getDoubleClickReturnValue(), -12.0);
    EXPECT_EQ (e.macroSliders[2].getDoubleClickReturnValue(), 50.0);
    EXPECT_EQ (e.outputSlider.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (e.dryWetSlider.getDoubleClickReturnValue(), 100.0);
    EXPECT_TRUE (e.bankButtons[2].getTooltip().contains ("Key accented e "));
    EXPECT_TRUE (e.bankButtons[0].getTooltip().contains ("Key @ "));

    // The trigger is held like a pad: down on press, up on release.
    std::vector<bool> presses;
    e.triggerButton.onPress = [&presses] (bool down) { presses.push_back (down); };
    e.triggerButton.mouseDown (press (e.triggerButton, juce::ModifierKeys::leftButtonModifier));
    e.triggerButton.mouseUp (press (e.triggerButton, {}));
    // The trigger reports true on press and false on release, once each.
    EXPECT_EQ (presses, (std::vector<bool> { true, false }));
}

//==============================================================================
TEST_F (EditorTest, TempoScreenDragsAndTapsOnlyOnItsOwnClocks)
{
    auto& e = open();
    auto* bpm = processor.apvts.getParameter ("clock.bpm");
    // Counts gesture begins and ends on the BPM parameter, so a drag is checked to open and close
    // exactly one gesture.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        int begun = 0, ended = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }
    } gestures;
    bpm->addListener (&gestures);

    auto drag = [&] (int steps, bool shift)
    {
        e.tempoLabel.onDragStart();
        e.tempoLabel.onDrag (steps, shift);
        e.tempoLabel.onRelease (false);
    };
    auto bpmNow = [&] { return (double) parameter ("clock.bpm"); };

    // Drags start from the displayed tempo, not the parameter: that is why each case below starts
    // again from 120.
    processor.displayBpm = 120.0;
    // Host clock (0) and MIDI clock (1): neither a drag nor a tap may change the tempo or start a
    // gesture.
    for (int source : { 0, 1 })
    {
        processor.clockSource = source;
        drag (50, false);
        e.tempoLabel.onDragStart();
        e.tempoLabel.onRelease (true);
        EXPECT_NEAR (bpmNow(), 120.0, 1e-4);
    }
    EXPECT_EQ (gestures.begun, 0);

    processor.clockSource = 2;
    struct Case
    {
        int steps;
        bool shift;
        double expected;
    };
    // A drag step is 0.2 BPM, or 0.01 with shift: 50 steps give 130 or 120.5. 700 steps would
    // reach 260 and clamp to 240, and -700 would reach -20 and clamp to 40.
    for (const auto& c : { Case { 50, false, 130.0 }, Case { 50, true, 120.5 }, Case { 700, false, 240.0 },
                           Case { -700, false, 40.0 } })
    {
        drag (c.steps, c.shift);
        EXPECT_NEAR (bpmNow(), c.expected, 1e-3) << c.steps;
    }
    // One gesture per drag, each begun and ended.
    EXPECT_EQ (gestures.begun, 4);
    EXPECT_EQ (gestures.ended, 4);

    // Through the label's own mouse handling: a press that wobbles by two pixels, however long it is
    // held, is a tap and nudges nothing; one that moves three pixels up is a drag.
    {
        auto& label = e.tempoLabel;
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        // Events are positioned relative to a press at (10, 10), so dy is the vertical movement
        // since the press.
        const auto at = [&] (float dy, juce::Time time, int clicks)
        {
            const juce::Point<float> position (10.0f, 10.0f + dy);
            return juce::MouseEvent (mouse, position, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, &label, &label, time, { 10.0f, 10.0f }, juce::Time(), clicks, false);
        };
        const auto pressAt = juce::Time::getCurrentTime();
        const auto later = pressAt + juce::RelativeTime::seconds (0.8);

        processor.apvts.getParameter ("clock.bpm")->setValueNotifyingHost (bpm->convertTo0to1 (120.0f));
        e.lastTapTime = 0.0;
        label.mouseDown (at (0.0f, pressAt, 1));
        // Moving 2 pixels, even after 0.8 seconds held, stays a tap: the tempo is unchanged and a
        // tap time is recorded.
        label.mouseDrag (at (-2.0f, later, 1));
        label.mouseUp (at (-2.0f, later, 1));
        EXPECT_NEAR (bpmNow(), 120.0, 1e-3);
        EXPECT_GT (e.lastTapTime, 0.0) << "the wobbly click was not taken as a tap";

        e.lastTapTime = 0.0;
        label.mouseDown (at (0.0f, pressAt, 1));
        // Moving 3 pixels up counts as three 0.2 steps, so 120 becomes 120.6, and no tap is
        // recorded.
        label.mouseDrag (at (-3.0f, later, 1));
        label.mouseUp (at (-3.0f, later, 1));
        EXPECT_NEAR (bpmNow(), 120.6, 1e-3);
        EXPECT_EQ (e.lastTapTime, 0.0);
    }

    // Taps: a series starts, then each interval counts; only the last four are averaged.
    auto tapAfter = [&] (double seconds)
    {
        // Back-dates the previous tap so the next one comes the given number of seconds after it.
        e.lastTapTime = juce::Time::getMillisecondCounterHiRes() * 0.001 - seconds;
        e.registerTempoTap();
    };
    processor.apvts.getParameter ("clock.bpm")->setValueNotifyingHost (bpm->convertTo0to1 (100.0f));
    e.lastTapTime = 0.0;
    // With no previous tap, the first one only starts a series and leaves 100 unchanged.
    e.registerTempoTap();
    EXPECT_NEAR (bpmNow(), 100.0, 1e-3);
    // An interval of 0.5 s is 60 / 0.5 = 120 BPM.
    tapAfter (0.5);
    EXPECT_NEAR (bpmNow(), 120.0, 0.5);
    tapAfter (2.5); // a pause starts a new series and changes nothing
    EXPECT_NEAR (bpmNow(), 120.0, 0.5);
    EXPECT_EQ (e.tapCount, 0);
    tapAfter (1.9); // 31.6 BPM: stored, not applied
    EXPECT_NEAR (bpmNow(), 120.0, 0.5);
    EXPECT_EQ (e.tapCount, 1);
    // If the 1.9 s interval were still among the last four, the average with three 0.4 s intervals
    // would be 0.775 s, about 77 BPM. After four 0.4 s intervals only those remain, and 60 / 0.4 =
    // 150.
    for (double interval : { 0.4, 0.4, 0.4, 0.4 })
        tapAfter (interval);
    EXPECT_NEAR (bpmNow(), 150.0, 0.5);

    // With Link as the source the proposal goes to the session, not to the parameter.
    processor.clockSource = 3;
    // A drag of 50 steps from the displayed 120 proposes 130 to the Link session, while the
    // parameter keeps 150.
    drag (50, false);
    EXPECT_NEAR (processor.link.capture().bpm, 130.0, 1e-6);
    EXPECT_NEAR (bpmNow(), 150.0, 0.5);

    bpm->removeListener (&gestures);
}

//==============================================================================
TEST_F (EditorTest, TimerTakesTheFocusOnlyFromItsOwnWindow)
{
    // Needs a real display, since focus is only given to windows on the desktop.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";

    auto& e = open();
    e.setTopLeftPosition (100, 100);
    e.addToDesktop (0);
    e.setVisible (true);

    juce::Component otherWindow;
    juce::TextEditor hostField;
    otherWindow.setBounds (400, 300, 200, 200);
    hostField.setBounds (0, 0, 200, 30);
    otherWindow.addAndMakeVisible (hostField);
    otherWindow.addToDesktop (0);
    otherWindow.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const juce::Point<int> overEditor { 200, 200 }, overOther { 450, 350 }, outside { 1500, 900 };
    // A window that already holds the focus has nothing to take.
    e.grabKeyboardFocus();
    // The editor already holds the focus, so there is nothing to take.
    EXPECT_FALSE (e.mayTakeKeyboardFocus (overEditor));
    e.giveAwayKeyboardFocus();
    EXPECT_TRUE (e.mayTakeKeyboardFocus (overEditor));
    EXPECT_FALSE (e.mayTakeKeyboardFocus (overOther));
    // The mouse must be over the editor's own window; over the other window or off both, it takes
    // nothing.
    EXPECT_FALSE (e.mayTakeKeyboardFocus (outside));

    e.keysToggle.setToggleState (false, juce::dontSendNotification);
    // With the keys switch off the window never takes the focus.
    EXPECT_FALSE (e.mayTakeKeyboardFocus (overEditor));
    e.keysToggle.setToggleState (true, juce::dontSendNotification);

    hostField.grabKeyboardFocus();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), &hostField);
    // A text field in another window holds the focus, so the editor must not take it.
    EXPECT_FALSE (e.mayTakeKeyboardFocus (overEditor));

    // The tick itself takes the focus once the mouse is over the window and no text field is focused.
    // The other window goes first: while it is on screen the server may hand its field the focus back.
    otherWindow.removeFromDesktop();
    juce::Desktop::setMousePosition (overEditor);
    // Lets the mouse move and the window change reach the message loop before the focus is
    // cleared.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    e.timerCallback();
    // With nothing focused and the mouse over it, one tick gives the editor the focus.
    EXPECT_TRUE (e.hasKeyboardFocus (true));

    e.removeFromDesktop();
}

// While a dialog, a menu or the preset browser is open, the keys are theirs: the window's hover focus takes
// nothing, wherever the focus is at that moment (a new dialog's window takes the focus only a moment after
// it shows, and in between no component has it).
TEST_F (EditorTest, TimerTakesNoFocusWhileADialogAMenuOrTheBrowserIsOpen)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";

    auto& e = open();
    e.setTopLeftPosition (100, 100);
    e.addToDesktop (0);
    e.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const juce::Point<int> overEditor { 200, 200 };
    const auto focusNowhere = []
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
    };
    const auto closeModals = []
    {
        // Closes at most four modal components in turn, running the loop after each so the next
        // one can surface.
        for (int i = 0; i < 4 && juce::Component::getCurrentlyModalComponent() != nullptr; ++i)
        {
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }
    };

    focusNowhere();
    ASSERT_TRUE (e.mayTakeKeyboardFocus (overEditor));

    struct Case
    {
        const char* what;
        std::function<void()> open, close;
    };

    juce::PopupMenu menu;
    menu.addItem (1, "One");
    juce::AlertWindow dialog ("Dialog", "A message", juce::MessageBoxIconType::NoIcon);
    dialog.addButton ("OK", 1);

    // The save prompt, any modal dialog, a popup menu and the preset browser must each block the
    // hover focus. Each opens, the focus is cleared, and the check is repeated after it closes.
    for (const auto& c :
         { Case { "save dialog", [&] { e.promptSavePreset(); }, closeModals },
           Case { "another dialog", [&] { dialog.enterModalState (false); }, closeModals },
           Case { "menu",
                  [&] {
                      menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 300, 300, 1, 1 }));
                  },
                  closeModals },
           Case { "preset browser", [&] { e.browseButton.triggerClick(); },
                  [&] { e.presetBrowser.setVisible (false); } } })
    {
        c.open();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        // The focus is cleared in both phases, so only the open dialog, menu or browser can cause
        // the refusal.
        focusNowhere();
        EXPECT_FALSE (e.mayTakeKeyboardFocus (overEditor)) << c.what;
        c.close();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        focusNowhere();
        EXPECT_TRUE (e.mayTakeKeyboardFocus (overEditor)) << "after the " << c.what;
    }

    e.removeFromDesktop();
}

//==============================================================================
// The window opens and closes again and again while the audio thread runs and a host restores the state
// from a thread of its own; nothing may call into an editor that is gone.
TEST_F (EditorTest, OpensAndClosesWhileAudioRunsAndAHostRestoresState)
{
    // The processor is prepared and its state is captured once, so the host thread can restore the
    // same state each round.
    processor.prepareToPlay (48000.0, 256);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    std::atomic<bool> running { true };
    // The audio thread feeds low-level noise and, every 40 blocks, a note-on that cycles through
    // notes 36..51, until running is cleared.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (7);
            int block = 0;
            while (running)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);
                midi.clear();
                if (block++ % 40 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (block / 40) % 16, (juce::uint8) 100), 0);
                processor.processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

    // Fifty rounds, switching the compact view every third round and motion every fifth, so both
    // views are opened and closed many times.
    for (int round = 0; round < 50; ++round)
    {
        auto& e = open();
        e.setVisible (true);
        e.timerCallback();
        if (round % 3 == 0)
            clickToggle (e.liteToggle, ! e.liteToggle.getToggleState());
        if (round % 5 == 0)
            clickToggle (e.motionToggle, ! e.motionToggle.getToggleState());

        // The restore runs on its own thread and is joined before the editor is ticked, so
        // whatever it posts to the message loop runs while the editor is still open.
        std::thread host ([&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); });
        host.join();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        e.timerCallback();
        editor.reset();
        // Runs the loop once more after the editor is gone, so any call still pending for it is
        // run now.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // The audio thread is stopped and joined before resources are released, so processBlock never
    // runs on a released processor.
    running = false;
    audio.join();
    processor.releaseResources();
}

//==============================================================================
TEST (EditorStandalone, RestylesTheWrappersWindowOnceAndShowsTheLinkSwitch)
{
    // The wrapper type is set before the processor is built and reset straight after, so only this
    // processor counts as standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    KelpwickProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    const bool onScreen = std::getenv ("DISPLAY") != nullptr;
    // The window goes on the desktop only when a display exists; otherwise it is built off screen.
    juce::DocumentWindow window ("Kelpwick", juce::Colours::grey, juce::DocumentWindow::allButtons, onScreen);
    juce::TextButton options ("Options");
    window.Component::addAndMakeVisible (options);
    window.setResizable (true, false);
    if (onScreen)
    {
        window.setBounds (50, 50, 800, 600);
        window.setVisible (true);
    }

    {
        std::unique_ptr<KelpwickEditor> editor (dynamic_cast<KelpwickEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (editor->linkToggle.isVisible());
        // The editor restyles the window only once it is placed in one.
        EXPECT_FALSE (editor->frameConfigured);

        window.setContentNonOwned (editor.get(), true);
        EXPECT_TRUE (editor->frameConfigured);
        // Restyling the window on screen neither shrinks the window nor stores a size.
        EXPECT_EQ (editor->getWidth(), 1237);
        EXPECT_EQ (editor->getHeight(), 670);
        EXPECT_FALSE (processor.apvts.state.hasProperty ("uiWidth"));
        // The restyle upper-cases header buttons and tags them with a property.
        EXPECT_EQ (options.getButtonText(), "OPTIONS");
        EXPECT_TRUE ((bool) options.getProperties()["drovakHeaderButton"]);
        EXPECT_EQ (window.getTitleBarHeight(), 26);
        EXPECT_FALSE (editor->isOpaque());
        // The window turns see-through only where the desktop can show it so.
        EXPECT_EQ (window.isOpaque(), ! juce::Desktop::canUseSemiTransparentWindows());

        // Later hierarchy changes leave the window alone.
        options.setButtonText ("Options");
        // Removing the content and placing it again does not restyle: the button text changed
        // above stays as it is.
        window.clearContentComponent();
        window.setContentNonOwned (editor.get(), true);
        EXPECT_EQ (options.getButtonText(), "Options");

        // The lite view hides the switch even here.
        editor->liteToggle.setToggleState (true, juce::dontSendNotification);
        // Switching to the compact view hides the link switch, even though the editor runs as the
        // standalone application.
        editor->liteToggle.onClick();
        EXPECT_FALSE (editor->linkToggle.isVisible());
        // The window does not own the editor, so the content is detached before the editor's scope
        // ends.
        window.clearContentComponent();
    }
    if (onScreen)
        window.removeFromDesktop();
}
